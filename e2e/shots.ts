// Screenshots of the frame at the widths that matter, for looking at by eye:
//   npx tsx e2e/shots.ts [path ...]   (after building the interface)
// They go to build/shots/<width>-<name>.png.
import { mkdirSync } from "node:fs";
import { startHarness } from "./harness";

const widths = [1330, 900, 600, 390];
const paths = process.argv.slice(2).length ? process.argv.slice(2) : ["#/"];
const out = "build/shots";
mkdirSync(out, { recursive: true });

const h = await startHarness();
try {
  for (const width of widths) {
    const context = await h.browser.newContext({ viewport: { width, height: width > 600 ? 860 : 780 } });
    const page = await context.newPage();
    for (const path of paths) {
      await page.goto(h.server.url + path);
      await page.getByRole("heading", { level: 1 }).waitFor();
      await page.waitForTimeout(250);
      const name = path.replace(/[^a-z0-9]+/gi, "_").replace(/^_+|_+$/g, "") || "overview";
      await page.screenshot({ path: `${out}/${width}-${name}.png` });
    }
    await context.close();
  }
} finally {
  await h.close();
}
