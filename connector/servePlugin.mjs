// Serves the connector bundle with the interface at "/plumobudget-mcp.cjs", as
// JavaScript: the Personal AI screen fetches it to save a copy, and refuses an
// answer that is HTML (an unknown path in the dev server answers with the page).
// The build emits it beside the page; the dev server bundles it on request; the
// preview server sends the built file. Vite's own type table would say
// "application/node" for ".cjs".
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { buildConnector, CONNECTOR_FILE_NAME } from "./build.mjs";

export const CONNECTOR_URL_PATH = "/" + CONNECTOR_FILE_NAME;
export const CONNECTOR_CONTENT_TYPE = "text/javascript; charset=utf-8";

/** Middleware answering the connector's path with the text `load` gives. */
function serveConnector(load) {
  return async (req, res, next) => {
    const path = (req.url ?? "").split("?")[0];
    if (path !== CONNECTOR_URL_PATH || (req.method !== "GET" && req.method !== "HEAD")) return next();
    try {
      const text = await load();
      res.statusCode = 200;
      res.setHeader("Content-Type", CONNECTOR_CONTENT_TYPE);
      res.setHeader("Cache-Control", "no-cache");
      res.end(req.method === "HEAD" ? undefined : text);
    } catch (error) {
      next(error);
    }
  };
}

/** @returns {import("vite").Plugin} */
export function connectorAsset() {
  let outDir = "";
  return {
    name: "plumo-connector-asset",
    configResolved(config) {
      outDir = config.build.outDir;
    },
    async generateBundle() {
      this.emitFile({ type: "asset", fileName: CONNECTOR_FILE_NAME, source: await buildConnector(null) });
    },
    configureServer(server) {
      server.middlewares.use(serveConnector(() => buildConnector(null)));
    },
    configurePreviewServer(server) {
      server.middlewares.use(serveConnector(() => readFile(join(outDir, CONNECTOR_FILE_NAME), "utf8")));
    },
  };
}
