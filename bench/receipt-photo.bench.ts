// Photo to draft in Chromium with the offline engine: the page script
// bench/receipt-photo.js on the Receipts screen of the browser build. The desktop
// program's native path is measured by bench/receipt-photo-window.bench.sh.
// Builds the interface first, into a folder of its own.
import { readFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";

const dir = join(process.cwd(), "build", "bench-ui");
process.env.PLUMO_UI_DIR = dir;
execFileSync(process.execPath, ["node_modules/vite/bin/vite.js", "build", "--config", "ui/vite.config.ts", "--outDir", dir, "--emptyOutDir", "--logLevel", "warn"], {
  stdio: "inherit",
});
const { startHarness } = await import("../e2e/harness");

const script = readFileSync(new URL("./receipt-photo.js", import.meta.url), "utf8");
const h = await startHarness();
try {
  const context = await h.browser.newContext({ viewport: { width: 1330, height: 890 } });
  const page = await context.newPage();
  await page.goto(h.server.url + "#/receipts");
  await page.getByRole("heading", { name: "Scan a receipt" }).waitFor();
  const result = (await page.evaluate(`(async () => { const EXPECTED = { runs: 3 }; ${script} })()`)) as {
    failures: string[];
    runs: { prepareMs: number; readMs: number; parseMs: number; totalMs: number; items: number }[];
  };
  if (result.failures.length) throw new Error(result.failures.join("; "));
  const median = (key: keyof (typeof result.runs)[number]) => result.runs.map((r) => r[key]).sort((a, b) => a - b)[result.runs.length >> 1];
  const f = (x: number) => x.toFixed(0).padStart(9);
  console.log("photo to draft, 1,300 × 3,000, 60 items (Chromium, offline engine)   median ms");
  console.log("preparation (decode, flatten, enlarge)                            " + f(median("prepareMs")));
  console.log("recognition (engine start, reading, re-check)                     " + f(median("readMs")));
  console.log("parsing and opening the draft                                     " + f(median("parseMs")));
  console.log("total                                                             " + f(median("totalMs")));
  console.log("items in the draft                                                " + f(median("items")) + "  of 60");
  await context.close();
} finally {
  await h.close();
}
