import { defineConfig } from "vitest/config";
import vue from "@vitejs/plugin-vue";

export default defineConfig({
  plugins: [vue()],
  test: {
    // The connector has a suite of its own (connector/vitest.config.ts).
    include: ["ui/**/*.test.ts", "scripts/**/*.test.ts"],
    environment: "node",
    pool: "threads",
    // The suites run beside the browser and window tests; under that load a
    // thorough table can take longer than the default five seconds.
    testTimeout: 60_000,
  },
});
