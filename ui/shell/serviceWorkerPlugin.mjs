// Emits sw.js beside the page with the list of built files to keep offline.
// The desktop build (PLUMO_BUILD_TARGET=desktop) carries no service worker.
import { createHash } from "node:crypto";
import { readFileSync, readdirSync } from "node:fs";

/** @returns {import("vite").Plugin} */
export function serviceWorker() {
  let publicDir = "";
  return {
    name: "plumo-service-worker",
    apply: "build",
    configResolved(config) {
      publicDir = config.publicDir;
    },
    generateBundle(_options, bundle) {
      if (process.env.PLUMO_BUILD_TARGET === "desktop") return;
      const publicFiles = publicDir ? readdirSync(publicDir) : [];
      const built = [...Object.keys(bundle), ...publicFiles].filter((f) => !f.endsWith(".map")).sort();
      const files = ["./", ...built.map((f) => "./" + f)];
      const version = createHash("sha256").update(files.join("\n")).digest("hex").slice(0, 12);
      const template = readFileSync(new URL("./sw.js", import.meta.url), "utf8");
      this.emitFile({
        type: "asset",
        fileName: "sw.js",
        source: template
          .replace("self.__PRECACHE__", JSON.stringify(files))
          .replace("self.__VERSION__", JSON.stringify(version)),
      });
    },
  };
}
