import { describe, expect, it } from "vitest";
import { summarizeMonth } from "../core/engine";
import { createEmptyLedger, type Ledger, type Transaction } from "../core/records";
import { buildSummarySnapshot, readSummarySnapshot, summarySnapshotText } from "./summarySnapshot";

let seq = 0;
function tx(date: string, type: Transaction["type"], amount: number, category: string, extra: Partial<Transaction> = {}): Transaction {
  return { id: `t${seq++}`, amount, type, category, description: "", date, isRecurring: false, ...extra };
}

// Default categories: 1 Salary (income), 7 Food & Dining, 10 Entertainment, 11 Shopping (expense), 13 Emergency Fund (savings).
function ledger(transactions: Transaction[]): Ledger {
  return { ...createEmptyLedger(), transactions };
}

const march = ledger([
  tx("2025-03-01", "income", 1000, "1"),
  tx("2025-03-02", "expense", 0.1, "7"),
  tx("2025-03-03", "expense", 0.2, "7"),
  tx("2025-03-04", "expense", 50, "11"),
  tx("2025-03-05", "expense", 80, "10", { refund: true }),
  tx("2025-03-06", "expense", 20, "10"),
  tx("2025-03-07", "savings", 100, "13"),
  tx("2025-03-08", "expense", 5, "6"),
  tx("2025-03-08", "expense", 5, "6", { refund: true }),
  tx("2025-03-20", "expense", 999, "11"), // after the as-of date
  tx("2025-01-10", "income", 10, "1"),
]);

describe("buildSummarySnapshot", () => {
  it("reports posted totals and signed spending, largest first, numbered without names", () => {
    const snapshot = buildSummarySnapshot(summarizeMonth(march, "2025-03", "2025-03-10"), "EUR", false, false);
    expect(snapshot).toEqual({
      format: "plumobudget.summary.v1",
      currency: "EUR",
      month: "2025-03",
      asOf: "2025-03-10",
      posted: { income: 1000, spent: -9.7, setAside: 100, available: 909.7 },
      spending: [
        { category: "Category 1", amount: 50 },
        { category: "Category 2", amount: 0.3 },
        { category: "Category 3", amount: 0 },
        { category: "Category 4", amount: -60 },
      ],
    });
    expect(Object.keys(snapshot)).toEqual(["format", "currency", "month", "asOf", "posted", "spending"]);
  });

  it("uses the category names in the same order, and six months of history oldest first", () => {
    const snapshot = buildSummarySnapshot(summarizeMonth(march, "2025-03", "2025-03-10"), "USD", true, true);
    expect(snapshot.spending.map((s) => s.category)).toEqual(["Shopping", "Food & Dining", "Transportation", "Entertainment"]);
    expect(snapshot.history).toEqual([
      { month: "2024-10", income: 0, spent: 0, setAside: 0 },
      { month: "2024-11", income: 0, spent: 0, setAside: 0 },
      { month: "2024-12", income: 0, spent: 0, setAside: 0 },
      { month: "2025-01", income: 10, spent: 0, setAside: 0 },
      { month: "2025-02", income: 0, spent: 0, setAside: 0 },
      { month: "2025-03", income: 1000, spent: -9.7, setAside: 100 },
    ]);
  });

  it("gives zero totals for a month after the as-of date", () => {
    const snapshot = buildSummarySnapshot(summarizeMonth(march, "2025-04", "2025-03-10"), "USD", true, false);
    expect(snapshot.posted).toEqual({ income: 0, spent: 0, setAside: 0, available: 0 });
    expect(snapshot.spending).toEqual([]);
  });

  it("writes two-space JSON without a final newline, and reads it back", () => {
    const snapshot = buildSummarySnapshot(summarizeMonth(march, "2025-03", "2025-03-10"), "USD", true, true);
    const text = summarySnapshotText(snapshot);
    expect(text.startsWith('{\n  "format": "plumobudget.summary.v1",\n  "currency": "USD",')).toBe(true);
    expect(text.endsWith("}")).toBe(true);
    expect(readSummarySnapshot(text)).toEqual(snapshot);
  });
});

describe("readSummarySnapshot", () => {
  const good = () =>
    ({
      format: "plumobudget.summary.v1",
      currency: "USD",
      month: "2025-02",
      asOf: "2025-02-30",
      posted: { income: 1, spent: 2, setAside: 3, available: -4 },
      spending: [{ category: "Food", amount: 2 }],
    }) as Record<string, any>;

  it("accepts a calendar-free asOf and a missing history", () => {
    expect(readSummarySnapshot(JSON.stringify(good()))).toEqual(good());
  });

  const refusals: [string, (s: Record<string, any>) => unknown][] = [
    ["an extra top member", (s) => ({ ...s, forecast: {} })],
    ["an extra member in posted", (s) => ({ ...s, posted: { ...s.posted, net: 1 } })],
    ["an extra member in a spending row", (s) => ({ ...s, spending: [{ category: "a", amount: 1, id: "x" }] })],
    ["posted without available", (s) => ({ ...s, posted: { income: 1, spent: 2, setAside: 3 } })],
    ["a lower-case currency", (s) => ({ ...s, currency: "usd" })],
    ["month 13", (s) => ({ ...s, month: "2025-13" })],
    ["another format", (s) => ({ ...s, format: "plumobudget.summary.v2" })],
    ["a category name of 101 characters", (s) => ({ ...s, spending: [{ category: "x".repeat(101), amount: 1 }] })],
    ["an amount as text", (s) => ({ ...s, spending: [{ category: "a", amount: "1" }] })],
    ["seven history months", (s) => ({ ...s, history: Array.from({ length: 7 }, () => ({ month: "2025-01", income: 0, spent: 0, setAside: 0 })) })],
    ["a history month with an extra member", (s) => ({ ...s, history: [{ month: "2025-01", income: 0, spent: 0, setAside: 0, net: 0 }] })],
    ["a list", () => []],
  ];
  it.each(refusals)("refuses %s", (_name, change) => {
    expect(() => readSummarySnapshot(JSON.stringify(change(good())))).toThrow();
  });

  it("refuses text that is not JSON", () => {
    expect(() => readSummarySnapshot("{")).toThrow();
  });
});
