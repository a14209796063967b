import { describe, expect, it } from "vitest";
import { computeTotals } from "../core/engine";
import { postDueEntries } from "../core/posting";
import type { Ledger, Schedule } from "../core/records";
import type { ReceiptDraft } from "./draft";
import { saveReceipt } from "./saveReceipt";
import { costcoDraft, draft, line } from "./testdata/drafts";
import { entry, expenseCategory, ledgerWith } from "./testdata/ledgers";

const added = (before: Ledger, after: Ledger) => after.transactions.filter((t) => !before.transactions.includes(t));

describe("saveReceipt", () => {
  it("records the example receipt as item entries in new categories", () => {
    const ledger = ledgerWith();
    const saved = saveReceipt(ledger, costcoDraft());
    const entries = added(ledger, saved);
    expect(entries.map((t) => [t.amount, t.description, t.date, t.merchant])).toEqual([
      [6.9, "Costco \u00b7 Milk", "2025-01-15", "Costco"],
      [19.72, "Costco \u00b7 Boys jeans", "2025-01-15", "Costco"],
      [2.95, "Costco \u00b7 Bananas", "2025-01-15", "Costco"],
    ]);
    expect(new Set(entries.map((t) => t.receiptId)).size).toBe(1);
    expect(entries[0].receiptId).toMatch(/^[0-9a-f-]{36}$/);
    expect(entries[1]).toMatchObject({ person: "Boys", tags: ["clothing"], type: "expense", isRecurring: false });
    expect(entries[0].person).toBeUndefined();
    const created = saved.categories.slice(ledger.categories.length);
    expect(created.map((c) => [c.name, c.type, c.color])).toEqual([
      ["Groceries", "expense", "#A55431"],
      ["Boys\u2019 clothing", "expense", "#6845C9"],
    ]);
    expect(entries.map((t) => t.category)).toEqual([created[0].id, created[1].id, created[0].id]);
    // The ledger given is untouched.
    expect(ledger.transactions).toHaveLength(0);
    expect(ledger.categories).toHaveLength(17);
  });

  it("guards against saving the same receipt twice unless confirmed", () => {
    const once = saveReceipt(ledgerWith(), costcoDraft());
    const message = "A similar receipt is already saved. Check the ledger before recording another.";
    expect(() => saveReceipt(once, costcoDraft())).toThrow(message);
    // Merchant folding and the −3…+7 day window.
    // The saved receipt (2025-01-15) counts from three days before a new one to seven after it.
    expect(() => saveReceipt(once, { ...costcoDraft(), merchant: " COSTCO! ", date: "2025-01-08" })).toThrow(message);
    expect(() => saveReceipt(once, { ...costcoDraft(), date: "2025-01-18" })).toThrow(message);
    expect(() => saveReceipt(once, { ...costcoDraft(), date: "2025-01-19" })).not.toThrow();
    expect(() => saveReceipt(once, { ...costcoDraft(), date: "2025-01-07" })).not.toThrow();
    expect(() => saveReceipt(once, { ...costcoDraft(), merchant: "Costco Gas" })).not.toThrow();
    const twice = saveReceipt(once, costcoDraft(), "", true);
    expect(new Set(twice.transactions.map((t) => t.receiptId)).size).toBe(2);
  });

  it("guards against a saved receipt of the remaining charge", () => {
    const remainingOnly = draft({ lines: [line("58.00")], total: "58.00" });
    const ledger = saveReceipt(ledgerWith(), remainingOnly);
    const full = draft({ lines: [line("108.00")], total: "108.00", prepaid: { label: "Shop Card", amount: "50.00" } });
    expect(() => saveReceipt(ledger, full)).toThrow("A similar receipt is already saved.");
  });

  it("reuses an expense category of the same name in any case", () => {
    const ledger = ledgerWith([], [{ id: "inc", name: "Groceries", type: "income", color: "#000000" }, expenseCategory("g", "GROCERIES")]);
    const saved = saveReceipt(ledger, draft({ lines: [line("1.00", { category: " groceries " })], total: "1.00" }));
    expect(saved.categories).toHaveLength(ledger.categories.length);
    expect(saved.transactions[0].category).toBe("g");
  });

  describe("splitting a payment", () => {
    const payment = entry({
      id: "card-1",
      amount: 29.57,
      date: "2025-01-17",
      category: "11",
      description: "CARD PURCHASE",
      tags: ["card", "clothing"],
      sourceId: "bank-9",
    });
    const other = entry({ amount: 10, date: "2025-01-01" });

    it("replaces the payment by the items, keeping its id, date, source and tags", () => {
      const ledger = ledgerWith([payment, other]);
      const saved = saveReceipt(ledger, costcoDraft(), "card-1");
      expect(saved.transactions[0]).toEqual(other);
      const entries = saved.transactions.slice(1);
      expect(entries.map((t) => [t.id === "card-1", t.date, t.sourceId, t.tags])).toEqual([
        [true, "2025-01-17", "bank-9", ["card", "clothing", "groceries"]],
        [false, "2025-01-17", "bank-9", ["card", "clothing"]],
        [false, "2025-01-17", "bank-9", ["card", "clothing", "groceries"]],
      ]);
      expect(entries[0].description).toBe("Costco \u00b7 Milk");
      const spent = (l: Ledger) => computeTotals(l.transactions).expense;
      expect(spent(saved)).toBe(spent(ledger));
    });

    it("uses the payment's id as source when it has none", () => {
      const { sourceId: _, ...plain } = payment;
      const saved = saveReceipt(ledgerWith([plain]), costcoDraft(), "card-1");
      expect(saved.transactions.map((t) => t.sourceId)).toEqual(["card-1", "card-1", "card-1"]);
    });

    it("keeps a posted occurrence's schedule link, so it is not posted again", () => {
      const schedule: Schedule = {
        id: "s1",
        amount: 29.57,
        type: "expense",
        category: "11",
        description: "Club",
        startDate: "2025-01-17",
        frequency: "monthly",
      };
      const posted = postDueEntries({ ...ledgerWith(), recurringTransactions: [schedule] }, "2025-01-17");
      const occurrence = posted.transactions[0];
      expect(occurrence).toMatchObject({ isRecurring: true, recurringId: "s1", scheduledDate: "2025-01-17" });
      const saved = saveReceipt(posted, costcoDraft(), occurrence.id);
      expect(saved.transactions[0]).toMatchObject({ id: occurrence.id, isRecurring: true, recurringId: "s1", scheduledDate: "2025-01-17" });
      expect(saved.transactions[1].isRecurring).toBe(false);
      expect(saved.transactions[1].recurringId).toBeUndefined();
      const again = postDueEntries({ ...saved, recurringTransactions: [schedule] }, "2025-01-17");
      expect(again.transactions).toHaveLength(3);
    });

    it("refuses a payment that no longer matches", () => {
      const edited = { ...payment, amount: 29.58 };
      expect(() => saveReceipt(ledgerWith([edited]), costcoDraft(), "card-1")).toThrow(
        "The selected payment no longer matches the amount and date.",
      );
      expect(() => saveReceipt(ledgerWith([payment]), costcoDraft(), "missing")).toThrow("The selected payment no longer matches");
    });

    it("refuses a split whose tags pass the limit", () => {
      const many = { ...payment, tags: Array.from({ length: 64 }, (_, i) => "t" + i) };
      expect(() => saveReceipt(ledgerWith([many]), costcoDraft(), "card-1")).toThrow(/tags/);
    });
  });

  it("keeps the line's checked codes and drops an invalid barcode", () => {
    const codes = draft({
      lines: [line("1.00", { itemCode: "1234567", barcode: "4006381333931" }), line("1.00", { barcode: "4006381333932" })],
      total: "2.00",
    });
    const [a, b] = saveReceipt(ledgerWith(), codes).transactions;
    expect([a.itemCode, a.barcode, b.itemCode, b.barcode]).toEqual(["1234567", "4006381333931", undefined, undefined]);
  });

  const fails: [string, Partial<ReceiptDraft>, string][] = [
    ["a blank merchant", { merchant: "  " }, "Enter a merchant and a valid receipt date."],
    ["a merchant of 161 characters", { merchant: "M".repeat(161) }, "Enter a merchant and a valid receipt date."],
    ["an invalid date", { date: "2025-13-01" }, "Enter a merchant and a valid receipt date."],
    ["no lines", { lines: [] }, "Use between 1 and 500 items."],
    ["501 lines", { lines: Array.from({ length: 501 }, () => line("1.00")), total: "501.00" }, "Use between 1 and 500 items."],
    ["a bad amount", { tax: "1.600" }, "Use a number with up to two decimal places."],
    ["a total off by one cent", { total: "29.58" }, "The item amounts, tax and discount must match the receipt total."],
    ["a zero total", { lines: [line("1.00")], discount: "1.00", total: "" }, "The item amounts, tax and discount must match the receipt total."],
    [
      "a printed balance that disagrees",
      { prepaid: { label: "Gift card", amount: "10.00", remaining: "20.00" } },
      "Check the prepaid amount against the printed balance.",
    ],
    ["a prepaid amount above the total", { prepaid: { label: "Gift card", amount: "30.00" } }, "Check the item discounts and prepaid amount."],
    ["a line without category", { lines: [line("29.57", { category: " " })], discount: "", tax: "" }, "Check the description and category for every item."],
    ["a line without description", { lines: [line("29.57", { description: "" })], discount: "", tax: "" }, "Check the description and category for every item."],
    [
      "an item worth nothing after discounts",
      { lines: [line("0.01"), line("100.00")], discount: "60.00", tax: "", total: "40.01" },
      "Each item must be at least one cent after discounts. Combine zero-value items.",
    ],
  ];
  it.each(fails)("refuses %s", (_, fields, message) => {
    const ledger = ledgerWith();
    expect(() => saveReceipt(ledger, { ...costcoDraft(), ...fields })).toThrow(message);
    expect(ledger.transactions).toHaveLength(0);
    expect(ledger.categories).toHaveLength(17);
  });
});
