// The page's content security policy, built from plumo.json exactly as the
// native asset server builds it: directives in order, "; "-joined, with one
// "'sha256-<base64>'" source per script file appended to script-src.
import { createHash } from "node:crypto";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

const config = JSON.parse(readFileSync(new URL("./plumo.json", import.meta.url), "utf8"));

export function cspText(scriptHashes = []) {
  return config.security.csp
    .map(([name, sources]) => [name, ...sources, ...(name === "script-src" ? scriptHashes : [])].join(" "))
    .join("; ");
}

// Hash sources of every ".js" file under a built interface folder, sorted.
export function scriptHashes(distDir) {
  const out = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.name.endsWith(".js"))
        out.push(`'sha256-${createHash("sha256").update(readFileSync(path)).digest("base64")}'`);
    }
  };
  walk(distDir);
  return out.sort();
}
