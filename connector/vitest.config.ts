// The connector's suite runs against the bundled script, built once before the
// tests start; it runs beside the interface's suite.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["connector/**/*.test.ts"],
    environment: "node",
    globalSetup: ["connector/testdata/buildBundle.ts"],
    testTimeout: 60_000,
  },
});
