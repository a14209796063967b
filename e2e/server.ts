// A small static server for a built interface (PLUMO_UI_DIR) on 127.0.0.1 with a
// random free port. Every response carries the page's content security policy,
// taken from the build-time configuration, so tests see what the desktop
// window enforces (less the per-script hashes, which only the native side adds).
import { createServer, type Server } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { existsSync } from "node:fs";
import { cspText } from "../config/csp.mjs";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const repo = resolve(fileURLToPath(new URL("..", import.meta.url)));
export const buildDir = process.env.PLUMO_UI_DIR ?? join(repo, "build", "ui");

const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".cjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".woff2": "font/woff2",
  ".txt": "text/plain; charset=utf-8",
  ".wasm": "application/wasm",
};

/** The page's policy as the desktop window serves it, less the script hashes. */
export function contentSecurityPolicy(): string {
  return cspText();
}

export interface StaticServer {
  url: string;
  policy: string;
  close(): Promise<void>;
}

export async function startServer(root = buildDir): Promise<StaticServer> {
  if (!existsSync(join(root, "index.html"))) throw new Error(`no built interface in ${root}; run the UI build first`);
  const policy = contentSecurityPolicy();
  const server: Server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
      let file = normalize(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) throw new Error("outside");
      if ((await stat(file).catch(() => null))?.isDirectory()) file = join(file, "index.html");
      const body = await readFile(file);
      res.writeHead(200, {
        "Content-Type": types[extname(file)] ?? "application/octet-stream",
        "Content-Security-Policy": policy,
        "Cache-Control": "no-store",
      });
      res.end(req.method === "HEAD" ? undefined : body);
    } catch {
      res.writeHead(404, { "Content-Type": "text/plain", "Content-Security-Policy": policy });
      res.end("not found");
    }
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  const address = server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  return {
    url: `http://127.0.0.1:${port}/`,
    policy,
    close: () => new Promise<void>((ok) => server.close(() => ok())),
  };
}
