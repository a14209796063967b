// Screenshots of the Receipts screen, light and dark, at the two widths where its
// layout differs: idle with the example ticket, the text area, reviewing the
// example receipt item by item and in the overview, and the recent receipts
// after saving it.
//   npx tsx e2e/receipts-shots.ts   (after building the interface)
// They go to build/shots/receipts-<scheme>-<width>-<name>.png.
import { mkdirSync, readFileSync } from "node:fs";
import { startHarness } from "./harness";

const out = "build/shots";
const photo = readFileSync(new URL("./testdata/receipt.png", import.meta.url)).toString("base64");
mkdirSync(out, { recursive: true });

const h = await startHarness();
try {
  for (const colorScheme of ["light", "dark"] as const) {
    for (const width of [1330, 390]) {
      const context = await h.browser.newContext({ viewport: { width, height: width > 600 ? 860 : 800 }, colorScheme });
      const page = await context.newPage();
      page.on("pageerror", (e: Error) => console.error(String(e)));
      const shot = async (name: string) => {
        await page.waitForTimeout(250);
        await page.screenshot({ path: `${out}/receipts-${colorScheme}-${width}-${name}.png`, fullPage: true });
      };
      await page.goto(h.server.url + "?open=example#/receipts");
      await page.getByRole("heading", { name: "Scan a receipt" }).waitFor();
      await shot("idle");
      await page.getByRole("button", { name: "Paste receipt text or enter manually" }).click();
      await shot("text");
      await page.getByRole("button", { name: "Try this receipt" }).click();
      await page.getByRole("heading", { name: "Original receipt" }).waitFor();
      await shot("review");
      await page.getByRole("button", { name: /^All items/ }).click();
      await shot("overview");
      await page.getByLabel("Possible payment matches").selectOption("new").catch(() => {});
      await page.getByRole("button", { name: "Save receipt" }).click();
      await page.getByRole("heading", { name: "Recent receipts" }).waitFor();
      await shot("saved");
      await page.getByTestId("receipt-drop").evaluate((zone, base64) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], "receipt.png", { type: "image/png" }));
        zone.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }));
      }, photo);
      await page.getByRole("img", { name: "Receipt being read" }).waitFor();
      await page.screenshot({ path: `${out}/receipts-${colorScheme}-${width}-reading.png` });
      await page.getByRole("heading", { name: "Review items" }).waitFor({ timeout: 90_000 });
      await shot("photo-review");
      await context.close();
    }
  }
} finally {
  await h.close();
}
