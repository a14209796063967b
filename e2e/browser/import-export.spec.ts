// The Import & export screen's file input, preview and confirmation in Chromium.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, storeCall, type Harness } from "../harness";

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

describe("Import & export", () => {
  test("a transactions CSV is previewed, confirmed and appended; bad rows are listed", async () => {
    const { page, context, watch } = await openApp(h, { path: "#/data" });
    await page.getByLabel("File type").selectOption("transactions");
    const csv = [
      "id,date,type,amount,category,description",
      "a,2025-01-02,expense,5,Food & Dining,Tea",
      "b,2025-01-03,expense,1.234,Food & Dining,Bad",
      "c,2025-01-04,income,100,Salary,Pay",
    ].join("\n");
    await page.getByTestId("import-file").setInputFiles({ name: "rows.csv", mimeType: "text/csv", buffer: Buffer.from(csv) });
    const preview = page.getByTestId("import-preview");
    await preview.getByText("2 rows · 0 duplicate IDs · 0 due now").waitFor();
    await preview.getByText("USD · Income 100.00 · Spent 5.00 · Set aside 0.00").waitFor();
    await page.getByText("1 invalid row will be skipped.").waitFor();
    await page.getByText("Row 3 — Use a number with up to two decimal places.").waitFor();
    await preview.getByRole("button", { name: "Import rows" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Add 2 valid rows. 0 existing IDs and 1 invalid rows will be skipped.").waitFor();
    await dialog.getByRole("button", { name: "Import rows" }).click();
    await page.getByText("Import complete").waitFor();
    const txs = await storeCall<{ id: string }[]>(page, "budget", "transactions");
    expect(txs.map((t) => t.id)).toEqual(["a", "c"]);
    await expect(preview.count()).resolves.toBe(0);
    expect(watch.errors).toEqual([]);
    await context.close();
  });

  test("a bank export through the household kind, and a file that is too large", async () => {
    const { page, context } = await openApp(h, { path: "#/data" });
    await page.getByLabel("File type").selectOption("household");
    const bank = [
      "\uFEFFDate,Merchant,Currency,Amount,Transaction ID,Pending,Linked Transfer ID,Source Category",
      "3/1/2025,Cafe,USD,4.50,t1,false,,Dining",
      "3/1/2025,Card,USD,300,t2,false,,Credit Card Payment",
    ].join("\r\n");
    await page.getByTestId("import-file").setInputFiles({ name: "bank.csv", mimeType: "text/csv", buffer: Buffer.from(bank) });
    await page.getByText("1 rows · 0 duplicate IDs · 0 due now").waitFor();
    await page.getByText("1 unposted or unclassified rows left out").waitFor();

    await page.getByLabel("File type").selectOption("ledger");
    await expect(page.getByTestId("import-preview").count()).resolves.toBe(0);
    const big = Buffer.alloc(15 * 1024 * 1024 + 1, 0x61);
    await page.getByTestId("import-file").setInputFiles({ name: "big.csv", mimeType: "text/csv", buffer: big });
    await page.getByRole("alert").filter({ hasText: "Choose a backup smaller than 15 MB." }).waitFor();
    await context.close();
  });

  test("a damaged saved budget is offered for download, then replaced by a confirmed restore", async () => {
    const { page, context, watch } = await openApp(h, { path: "#/data" });
    const damaged = '{"transactions": [tru';
    await page.evaluate((text) => localStorage.setItem("plumobudget.ledger.v1", text), damaged);
    await page.reload();
    await page.getByText("Could not open the saved budget.").first().waitFor();
    const backup = { version: 1, transactions: [{ id: "r1", date: "2025-02-01", type: "expense", amount: 9, category: "7", description: "Restored" }], categories: [{ id: "7", name: "Food & Dining", type: "expense" }] };
    await page.getByTestId("import-file").setInputFiles({ name: "backup.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(backup)) });
    await page.getByTestId("import-preview").getByRole("button", { name: "Restore backup" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("its original file is offered for download first.", { exact: false }).waitFor();
    const download = page.waitForEvent("download");
    await dialog.getByRole("button", { name: "Restore backup" }).click();
    const original = await download;
    expect(original.suggestedFilename()).toBe("plumo-recovery.json");
    await page.getByText("Backup restored").waitFor();
    const txs = await storeCall<{ description: string }[]>(page, "budget", "transactions");
    expect(txs.map((t) => t.description)).toEqual(["Restored"]);
    expect(await page.evaluate(() => localStorage.getItem("plumobudget.ledger.v1"))).toContain("Restored");
    expect(watch.errors).toEqual([]);
    await context.close();
  });
});
