// Bundles the connector into the one script "plumobudget-mcp.cjs": the connector,
// the ledger core it shares with the interface, the protocol library and zod.
// Used by scripts/build-connector and by the interface build, which serves it.
import { build } from "esbuild";
import { fileURLToPath } from "node:url";

export const CONNECTOR_FILE_NAME = "plumobudget-mcp.cjs";
export const connectorEntry = fileURLToPath(new URL("./main.ts", import.meta.url));
export const connectorOutfile = fileURLToPath(new URL("../build/connector/" + CONNECTOR_FILE_NAME, import.meta.url));

/** Builds the bundle; writes it to `outfile`, or returns its text when `outfile` is null. */
export async function buildConnector(outfile = connectorOutfile) {
  const result = await build({
    entryPoints: [connectorEntry],
    bundle: true,
    platform: "node",
    target: "node22",
    format: "cjs",
    minify: true,
    legalComments: "eof",
    charset: "utf8",
    logLevel: "warning",
    write: outfile !== null,
    ...(outfile === null ? { outdir: "out" } : { outfile }),
  });
  return outfile === null ? result.outputFiles[0].text : outfile;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = await buildConnector(process.argv[2] ?? connectorOutfile);
  console.log(out);
}
