import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { parseLedgerCsv } from "../ui/core/ledgerCsv";
import { costcoDraft } from "../ui/receipts/testdata/drafts";
import { connect, ledgerWith, tempFolder, tx, writeLedgerFile, type Session } from "./testdata/harness";

const FALLBACK =
  "Unable to validate the CSV or the requested entries. Check file access, dates, categories, totals and duplicate receipts.";
const COSTCO = ["Costco", "2025-01-15", "Milk 6.99", "Boys jeans 19.99", "Bananas 2.99", "Coupon -2.00", "Tax 1.60", "Total 29.57"].join("\n");

const folder = tempFolder();
const path = join(folder.path, "Budget.csv");
let session: Session;
beforeAll(async () => {
  writeLedgerFile(
    path,
    ledgerWith([
      tx("2025-01-16", 29.57, { id: "card", description: "COSTCO 123", category: "11" }),
      tx("2025-01-16", 58, { id: "rest", description: "CARD", category: "11" }),
    ]),
  );
  session = await connect(["--ledger", path, "--write"]);
});
afterAll(async () => {
  await session.close();
  folder.remove();
});

async function preview(changes: unknown[]) {
  const { version } = await session.json("list_budget_categories", { limit: 1 });
  return session.call("preview_budget_changes", { version, changes });
}

describe("review_budget_receipt", () => {
  it("returns the parsed draft and the payments it matches, with no remaining matches without a prepaid part", async () => {
    const review = await session.json("review_budget_receipt", { text: COSTCO });
    expect(Object.keys(review)).toEqual(["draft", "matches", "version"]);
    expect(review.draft).toMatchObject({ merchant: "Costco", date: "2025-01-15", total: "29.57", discount: "2.00", tax: "1.60" });
    expect(review.draft.lines).toHaveLength(3);
    expect(review.matches).toEqual([{ id: "card", date: "2025-01-16", description: "COSTCO 123", amount: 29.57 }]);
  });

  it("adds the matches of the remaining charge for a receipt with a prepaid part", async () => {
    const text = ["Shop", "2025-01-15", "Milk 60.00", "Eggs 40.00", "SUBTOTAL 100.00", "TAX 8.00", "SHOP CARD APPLIED 50.00", "TOTAL 58.00"].join("\n");
    const review = await session.json("review_budget_receipt", { text });
    expect(Object.keys(review)).toEqual(["draft", "remainingPaymentMatches", "matches", "version"]);
    expect(review.remainingPaymentMatches.map((m: { id: string }) => m.id)).toEqual(["rest"]);
    expect(review.matches).toEqual([]);
  });

  it("answers text the parser refuses with the fallback message", async () => {
    const text = Array.from({ length: 501 }, (_, i) => `Item ${i} 1.00`).join("\n");
    expect(await session.call("review_budget_receipt", { text })).toEqual({ text: FALLBACK, isError: true });
  });
});

describe("record_receipt", () => {
  // The example receipt as the owner reviewed it; its total matches the card payment.
  const receipt = (fields: object = {}) => ({ ...costcoDraft(), ...fields });

  it("refuses a receipt that a payment matches unless paymentId names it, then splits that payment", async () => {
    expect(await preview([{ action: "record_receipt", values: receipt() }])).toEqual({
      text: "Possible payment already exists. Check matching transactions and supply paymentId to split it.",
      isError: true,
    });
    const { text, isError } = await preview([{ action: "record_receipt", values: receipt(), paymentId: "card" }]);
    expect(isError).toBe(false);
    const p = JSON.parse(text);
    const entries = p.changes.filter((c: { table: string }) => c.table === "transactions").map((c: { after: any }) => c.after);
    expect(entries.map((e: { amount: number }) => e.amount).reduce((a: number, b: number) => a + b, 0)).toBeCloseTo(29.57, 10);
    expect(entries[0].id).toBe("card");
    expect(p.changes.filter((c: { table: string }) => c.table === "categories").map((c: { after: any }) => c.after.name)).toEqual(["Groceries", "Boys\u2019 clothing"]);
  });

  it("records a receipt no payment matches as new item entries, and refuses it a second time", async () => {
    const values = receipt({ date: "2025-03-01" });
    const { text } = await preview([{ action: "record_receipt", values }]);
    const applied = await session.json("apply_budget_changes", { previewId: JSON.parse(text).previewId });
    expect(applied.saved).toBe(true);
    const entries = parseLedgerCsv(readFileSync(path, "utf8")).transactions.filter((t) => t.date === "2025-03-01");
    expect(entries).toHaveLength(3);
    expect(new Set(entries.map((e) => e.receiptId)).size).toBe(1);
    expect(await preview([{ action: "record_receipt", values }])).toEqual({ text: FALLBACK, isError: true });
  });

  it("gives the fallback message for a receipt whose amounts do not add up", async () => {
    expect(await preview([{ action: "record_receipt", values: receipt({ date: "2025-05-01", total: "99.00" }) }])).toEqual({
      text: FALLBACK,
      isError: true,
    });
  });
});
