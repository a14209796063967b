// The Receipts screen in Chromium, where the offline engine reads photos: a new
// user drops a receipt photo, reviews the draft and saves it; the entries show in
// Transactions and Overview, and undo takes them out again.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { openApp, startHarness, storeCall, type Harness } from "../harness";

const receipt = readFileSync(new URL("../testdata/receipt.png", import.meta.url)).toString("base64");
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** axe's findings on the page as it is now, by rule. */
async function audit(page: Page): Promise<string[]> {
  // Evaluated through the debugger, which the page's script policy does not govern.
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run(context: Document, options: object): Promise<any> } }).axe;
    const result = await axe.run(document, { resultTypes: ["violations"] });
    return result.violations.map((v: any) => v.id + " " + v.nodes.map((n: any) => n.target.join(" ")).join(", "));
  });
}

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

/** Drops a file on the drop zone as a user dragging it from the desktop would. */
async function dropPhoto(page: Page, name: string, type: string, base64: string) {
  await page.getByTestId("receipt-drop").evaluate(
    (zone, [name, type, base64]) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], name, { type }));
      for (const kind of ["dragenter", "dragover", "drop"]) {
        zone.dispatchEvent(new DragEvent(kind, { bubbles: true, cancelable: true, dataTransfer: transfer }));
      }
    },
    [name, type, base64] as const,
  );
}

const ITEMS = ["Bread", "Milk", "Apples", "Coffee"];
/** The start of a HEIC file: it passes the type check, and neither engine here decodes HEIC. */
const HEIC = "AAAAGGZ0eXBoZWljAAAAAG1pZjFoZWljAAAACG1ldGE=";

describe("Receipts", () => {
  test("a new user's dropped photo is read on the page, reviewed, saved and undone", async () => {
    const { page, context, watch } = await openApp(h, { path: "#/receipts" });
    const requests: string[] = [];
    page.on("request", (r) => requests.push(r.url()));
    // With the offline worker in charge of the page, so its store is in play.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await dropPhoto(page, "receipt.png", "image/png", receipt);
    await page.getByText("Reading this photo on your device…").waitFor();
    await page.getByRole("heading", { name: "Review items" }).waitFor({ timeout: 90_000 });
    await page.getByRole("img", { name: "Receipt being reviewed" }).waitFor();
    // The engine kept nothing in browser storage: no database, no stored copy of its files.
    const kept = await page.evaluate(async () => ({
      databases: (await indexedDB.databases()).map((d) => d.name),
      files: (await Promise.all((await caches.keys()).map(async (k) => (await (await caches.open(k)).keys()).map((r) => r.url))))
        .flat()
        .filter((url) => url.includes("/ocr/")),
    }));
    expect(kept).toEqual({ databases: [], files: [] });
    // The photo, the editor and an open barcode panel pass axe.
    await page.getByRole("button", { name: "Add barcode" }).click();
    await page.getByRole("textbox", { name: "Product barcode" }).waitFor();
    await page.waitForTimeout(200);
    await expect(audit(page)).resolves.toEqual([]);
    await page.getByRole("button", { name: "Close barcode" }).click();
    // Item by item: each line came with its name, price and a category.
    for (const [i, item] of ITEMS.entries()) {
      await page.getByText(`Item ${i + 1} of 4`).waitFor();
      await expect(page.getByLabel("Description").inputValue()).resolves.toBe(item);
      await page.getByRole("button", { name: i === 3 ? "Review totals" : "Next item" }).click();
    }
    await page.getByRole("heading", { name: "Check receipt" }).waitFor();
    await page.getByText("Total matches").first().waitFor();
    await page.getByRole("button", { name: "Save receipt" }).click();
    await page.getByText("Receipt saved.").waitFor();
    await page.getByRole("button", { name: "Undo last receipt" }).waitFor();

    const saved = (await storeCall<{ description: string; amount: number; date: string; receiptId?: string }[]>(page, "budget", "transactions"))
      .filter((t) => t.receiptId);
    expect(saved.map((t) => [t.description, t.date])).toEqual(ITEMS.map((item) => [expect.stringMatching(new RegExp(` · ${item}$`)), "2026-11-14"]));
    // The tax is shared out over the items: the entries add up to the total paid.
    expect(saved.reduce((sum, t) => sum + Math.round(t.amount * 100), 0)).toBe(1939);

    // Recent receipts leads to the receipt's entries in Transactions.
    await page.getByRole("button", { name: /Nov 14, 2026 · 4 items/ }).click();
    await page.getByText("Items from").waitFor();
    for (const item of ITEMS) await page.getByText(new RegExp(`· ${item}\\b`)).first().waitFor();
    // The Overview shows the receipt's month, which saving selected.
    await page.getByRole("link", { name: "Overview" }).first().click();
    await page.getByRole("heading", { name: "Recent transactions" }).waitFor();
    await page.getByText(/· Coffee/).first().waitFor();

    await page.getByRole("link", { name: "Receipts" }).first().click();
    await page.getByRole("button", { name: "Undo last receipt" }).click();
    await page.getByText("Receipt undone.").waitFor();
    const left = await storeCall<{ receiptId?: string }[]>(page, "budget", "transactions");
    expect(left.filter((t) => t.receiptId)).toEqual([]);
    await expect(page.getByRole("button", { name: "Undo last receipt" }).count()).resolves.toBe(0);

    // Everything came from the page's own origin: the photo never left it.
    expect(requests.filter((u) => !u.startsWith(h.server.url) && !/^(data|blob):/.test(u))).toEqual([]);
    expect(requests.some((u) => u.endsWith("/ocr/eng.traineddata"))).toBe(true);
    expect(watch.violations).toEqual([]);
    expect(watch.errors).toEqual([]);
    await context.close();
  });

  test("a HEIC photo, pasted or dropped, fails as unreadable; no Scan without a barcode detector; leaving asks", async () => {
    const { page, context } = await openApp(h, { path: "#/help" });
    // Help leads to the working screen.
    await page.getByRole("main").getByRole("link", { name: "Receipts" }).click();
    await page.getByRole("heading", { name: "Scan a receipt" }).waitFor();
    // A pasted photo is read like a dropped one.
    await page.evaluate((base64) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], "IMG_0001.HEIC", { type: "image/heic" }));
      document.body.dispatchEvent(new ClipboardEvent("paste", { bubbles: true, cancelable: true, clipboardData: transfer }));
    }, HEIC);
    await page.getByRole("alert").filter({ hasText: "This device could not read that image. Try JPEG or PNG." }).waitFor();
    await dropPhoto(page, "notes.txt", "text/plain", "aGk=");
    await page.getByRole("alert").filter({ hasText: "Choose a receipt photo, such as a JPEG or PNG." }).waitFor();
    await dropPhoto(page, "IMG_0001.HEIC", "image/heic", HEIC);
    await page.getByRole("alert").filter({ hasText: "This device could not read that image. Try JPEG or PNG." }).waitFor();
    await page.getByRole("button", { name: "Paste receipt text or enter manually" }).click();
    await page.getByLabel("Receipt text").fill("Corner Market\nBread 3.50\nTotal 3.50");
    await page.getByRole("button", { name: "Review items" }).click();
    // A photo dropped on the editor does nothing: the browser must not open it in place of the page.
    const swallowed = await page.getByRole("form", { name: "Receipt review" }).evaluate((editor, base64) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], "IMG_0001.HEIC", { type: "image/heic" }));
      return ["dragover", "drop"].map((kind) => {
        const event = new DragEvent(kind, { bubbles: true, cancelable: true, dataTransfer: transfer });
        editor.dispatchEvent(event);
        return kind + " " + event.defaultPrevented;
      });
    }, HEIC);
    expect(swallowed).toEqual(["dragover true", "drop true"]);
    await page.getByRole("heading", { name: "Review items" }).waitFor();
    await page.getByRole("button", { name: "Add barcode" }).click();
    await page.getByRole("textbox", { name: "Product barcode" }).waitFor();
    await expect(page.getByRole("button", { name: "Scan" }).count()).resolves.toBe(0);
    // Leaving with a draft open asks first.
    await page.getByRole("link", { name: "Overview" }).first().click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Leave without saving this receipt?").waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("heading", { name: "Original receipt" }).waitFor();
    await page.getByRole("link", { name: "Overview" }).first().click();
    await dialog.getByRole("button", { name: "Leave" }).click();
    await page.getByRole("heading", { level: 1, name: "Overview" }).waitFor();
    await context.close();
  });
});
