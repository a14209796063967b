// How fast the receipt review editor answers, in Chromium on a built page of its
// own (bench/receipt-editor): a 60-line receipt over a ledger at the 50,000-entry
// limit (less the 60 entries that saving adds), with the payment matches
// recomputed on every edit as the Receipts screen does. Each time runs from the
// DOM event to the patched and laid-out page (the next task after Vue's update,
// plus a forced layout). Target: every interaction under 100 ms.
//   npx tsx bench/receiptEditor.bench.ts
import { cpus, loadavg } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import vue from "@vitejs/plugin-vue";
import { build } from "vite";
import { launchChromium } from "../e2e/harness";
import { startServer } from "../e2e/server";
import { formatMs, printTable } from "./timing";

const repo = resolve(fileURLToPath(new URL("..", import.meta.url)));
const pageDir = join(repo, "bench", "receipt-editor");
const outDir = join(repo, "build", "bench-receipt-editor");
const runs = Number(process.env.BENCH_RUNS ?? 15);
const target = 100;

// In-page driver, given as text so that no bundler helper leaks into the page.
const driver = `
window.__bench = (() => {
  const settle = () => new Promise((ok) => { const c = new MessageChannel(); c.port1.onmessage = () => ok(); c.port2.postMessage(0); });
  const time = async (act) => { const t0 = performance.now(); act(); await settle(); document.body.getBoundingClientRect(); return performance.now() - t0; };
  const form = () => document.querySelector(".receipt-editor");
  const button = (text) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text || b.getAttribute("aria-label") === text);
  const type = (input, value) => { input.value = value; input.dispatchEvent(new Event("input", { bubbles: true })); };
  const touch = (kind, x, fingers) => {
    const e = new Event(kind, { bubbles: true, cancelable: true });
    const p = [{ clientX: x, clientY: 300 }];
    Object.defineProperty(e, "touches", { value: fingers ? p : [] });
    Object.defineProperty(e, "changedTouches", { value: p });
    return e;
  };
  const swipe = (dx) => { form().dispatchEvent(touch("touchstart", 300, true)); form().dispatchEvent(touch("touchend", 300 + dx, false)); };
  return {
    async run(n) {
      const out = { text: [], amount: [], swipe: [], remove: [], undo: [], category: [], panel: [], save: [] };
      for (let k = 0; k < n; k++) {
        out.text.push(await time(() => type(form().querySelector("input[data-description]"), "Bench item " + k)));
        const price = form().querySelector("details.edit input[inputmode=decimal]");
        const was = price.value;
        out.amount.push(await time(() => type(price, "9.99")));
        type(price, was);
        await settle();
        out.swipe.push(await time(() => swipe(k % 2 === 0 ? -80 : 80)));
        out.remove.push(await time(() => button(form().querySelector("button[aria-label^='Remove item']").getAttribute("aria-label")).click()));
        out.undo.push(await time(() => button("Undo removal").click()));
        const chip = form().querySelector("[aria-label=Category] .chip[aria-pressed=false]");
        out.category.push(await time(() => chip.click()));
        const open = await time(() => button("Add barcode").click());
        const close = await time(() => button("Close barcode").click());
        out.panel.push(open, close);
        button(button("All items (60)") ? "All items (60)" : "All items (59)").click();
        await settle();
        const save = button("Save receipt");
        if (!save || save.disabled) throw new Error("save is not enabled: " + (form()?.innerText ?? "").slice(0, 400));
        out.save.push(await time(() => save.click()));
        if (window.__editorHost.problem()) throw new Error(window.__editorHost.problem());
        window.__editorHost.reopen();
        await settle();
      }
      return out;
    },
  };
})();
`;

await build({ root: pageDir, base: "./", plugins: [vue()], logLevel: "warn", build: { outDir, emptyOutDir: true } });
const server = await startServer(outDir);
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1330, height: 890 } });
  page.on("pageerror", (e: Error) => console.error("page error:", String(e)));
  await page.goto(server.url);
  await page.locator(".receipt-editor").waitFor({ timeout: 60_000 });
  await page.evaluate(driver);
  await page.evaluate("__bench.run(2)"); // warm-up
  const ledgerSize = (await page.evaluate("__editorHost.reopen()")) as string;
  await page.evaluate(driver);
  const out = (await page.evaluate(`__bench.run(${runs})`)) as Record<string, number[]>;

  const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const labels: Record<string, string> = {
    text: "edit a line's name",
    amount: "edit a line's price",
    swipe: "swipe to the next or previous line",
    remove: "remove a line",
    undo: "undo the removal",
    category: "change the category",
    panel: "open or close the product panel",
    save: "save (saveReceipt and commit)",
  };
  console.log(`machine load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores (figures are only meaningful near idle)`);
  console.log(`60-line receipt, ledger of ${ledgerSize} before saving; ${runs} runs each; target ${target} ms\n`);
  printTable(
    ["interaction", "median ms", "max ms", "median / target", "verdict"],
    Object.entries(labels).map(([key, label]) => [
      label,
      formatMs(median(out[key])),
      formatMs(Math.max(...out[key])),
      (median(out[key]) / target).toFixed(2),
      Math.max(...out[key]) <= target ? "within" : "over",
    ]),
  );
} finally {
  await browser.close();
  await server.close();
}
