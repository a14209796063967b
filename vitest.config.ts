import { defineConfig } from "vitest/config";
import vue from "@vitejs/plugin-vue";

export default defineConfig({
  plugins: [vue()],
  test: {
    include: ["ui/**/*.test.ts", "connector/**/*.test.ts"],
    environment: "node",
    pool: "threads",
  },
});
