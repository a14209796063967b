// The interface's servers give the connector bundle as JavaScript, never the page.
import { afterAll, describe, expect, it } from "vitest";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { createServer, preview } from "vite";
import { tempFolder } from "./testdata/harness";

const configFile = fileURLToPath(new URL("../ui/vite.config.ts", import.meta.url));
const folder = tempFolder();
afterAll(() => folder.remove());

async function fetchConnector(base: string) {
  const response = await fetch(new URL("plumobudget-mcp.cjs", base));
  return { status: response.status, type: response.headers.get("content-type"), text: await response.text() };
}

describe("serving the connector with the interface", () => {
  it("bundles it on request in the dev server", async () => {
    const server = await createServer({ configFile, logLevel: "silent", server: { port: 0, hmr: false, watch: null } });
    await server.listen();
    try {
      const answer = await fetchConnector(server.resolvedUrls!.local[0]);
      expect(answer.status).toBe(200);
      expect(answer.type).toBe("text/javascript; charset=utf-8");
      expect(answer.text).toContain("plumobudget.summary.v1");
      expect(answer.text).not.toMatch(/^\s*</);
    } finally {
      await server.close();
    }
  });

  it("sends the built file in the preview server", async () => {
    const outDir = join(folder.path, "ui");
    mkdirSync(outDir);
    writeFileSync(join(outDir, "index.html"), "<!doctype html><title>x</title>");
    writeFileSync(join(outDir, "plumobudget-mcp.cjs"), '"use strict";');
    const server = await preview({ configFile, logLevel: "silent", build: { outDir }, preview: { port: 0 } });
    try {
      expect(await fetchConnector(server.resolvedUrls!.local[0])).toEqual({ status: 200, type: "text/javascript; charset=utf-8", text: '"use strict";' });
    } finally {
      await new Promise<void>((done) => server.httpServer.close(() => done()));
    }
  });
});
