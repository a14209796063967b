import { describe, expect, it } from "vitest";
import type { Schedule, Transaction } from "../core/records";
import {
  bandWidths,
  breakdownShare,
  entryDetail,
  entryIcon,
  entryNote,
  entrySign,
  entryValueClass,
  isEmptyLedger,
  trendBarHeight,
  trendScale,
  upcomingAmount,
  upcomingClass,
  upcomingEntries,
  upcomingHeading,
} from "./overview";

const tx = (id: string, date: string, more: Partial<Transaction> = {}) =>
  ({ id, date, type: "expense", amount: 10, category: "7", description: id, isRecurring: false, ...more }) as Transaction;

const monthly = (id: string, startDate: string): Schedule =>
  ({ id, type: "expense", amount: 50, category: "5", description: "Rule " + id, startDate, frequency: "monthly" }) as Schedule;

describe("upcoming list", () => {
  const today = "2026-03-10";

  it("takes the next 31 days: day 31 in, day 32 out, into the next month", () => {
    const ledger = {
      transactions: [tx("today", today), tx("d31", "2026-04-10"), tx("d32", "2026-04-11"), tx("d1", "2026-03-11")],
      recurringTransactions: [],
    };
    expect(upcomingEntries(ledger, today, "2026-03", []).map((t) => t.id)).toEqual(["d1", "d31"]);
  });

  it("adds schedule occurrences after ledger entries of the same date and keeps four", () => {
    const ledger = {
      transactions: [tx("b", "2026-04-05"), tx("a", "2026-03-20"), tx("c", "2026-04-05")],
      recurringTransactions: [monthly("rent", "2026-01-05"), monthly("gym", "2026-01-20")],
    };
    const list = upcomingEntries(ledger, today, "2026-03", []);
    expect(list.map((t) => t.id)).toEqual(["a", "due:gym:2026-03-20", "b", "c"]);
  });

  it("for another month shows the first four of the summary's future", () => {
    const future = [1, 2, 3, 4, 5].map((d) => tx("f" + d, "2026-05-0" + d));
    const ledger = { transactions: [tx("x", "2026-03-11")], recurringTransactions: [] };
    expect(upcomingEntries(ledger, today, "2026-05", future).map((t) => t.id)).toEqual(["f1", "f2", "f3", "f4"]);
    expect(upcomingEntries(ledger, today, "2026-01", [])).toEqual([]);
    expect(upcomingHeading("2026-03", today)).toBe("Next 31 days");
    expect(upcomingHeading("2026-05", today)).toBe("Coming up");
  });

  it("signs income and refunds with +, everything else with the minus sign", () => {
    const money = (v: number) => "$" + v.toFixed(2);
    expect(upcomingAmount(tx("i", today, { type: "income" }), money)).toBe("+$10.00");
    expect(upcomingAmount(tx("r", today, { refund: true }), money)).toBe("+$10.00");
    expect(upcomingAmount(tx("s", today, { type: "savings" }), money)).toBe("\u2212$10.00");
    expect(upcomingAmount(tx("e", today), money)).toBe("\u2212$10.00");
    expect([tx("i", today, { type: "income" }), tx("s", today, { type: "savings" }), tx("r", today, { refund: true })].map(upcomingClass)).toEqual([
      "positive",
      "saved",
      "",
    ]);
  });
});

describe("breakdown", () => {
  it.each([
    [30, 90, "33%"],
    [1, 8, "13%"], // 12.5 rounds up
    [0.145, 1, "15%"], // 14.5 exactly, not 14.499…
    [-20, 100, "Credit"],
    [0, 0, "0%"],
    [5, 0, "500%"], // zero positive spending counts as 1
  ])("share of %d in %d is %s", (amount, positive, share) => {
    expect(breakdownShare(amount, positive)).toBe(share);
  });

  it("gives no band width to credits", () => {
    expect(bandWidths([75, -20, 25])).toEqual([75, 0, 25]);
    expect(bandWidths([-5])).toEqual([0]);
  });
});

describe("trend and empty ledger", () => {
  it("scales bars to the largest month, at least 2 %", () => {
    expect(trendScale([0, 0, 0])).toBe(1);
    expect(trendBarHeight(0, 1)).toBe(2);
    expect(trendBarHeight(-50, 1)).toBe(2);
    expect(trendBarHeight(100, trendScale([50, 100]))).toBe(76);
    expect(trendBarHeight(50, 100)).toBe(38);
  });

  it("is empty only with neither transactions nor schedules", () => {
    expect(isEmptyLedger({ transactions: [], recurringTransactions: [] })).toBe(true);
    expect(isEmptyLedger({ transactions: [], recurringTransactions: [monthly("r", "2026-01-01")] })).toBe(false);
  });
});

describe("entry row rules", () => {
  it.each([
    ["income", tx("i", "2026-03-01", { type: "income", category: "1" }), "+", "positive", "bank", ""],
    ["expense", tx("e", "2026-03-01", { category: "6" }), "\u2212", "", "car", ""],
    ["refund", tx("r", "2026-03-01", { refund: true, category: "99" }), "+", "positive", "tag", ""],
    ["savings", tx("s", "2026-03-01", { type: "savings", category: "13" }), "", "saved", "piggy", "Saved"],
    ["other income", tx("o", "2026-03-01", { type: "income", category: "4" }), "+", "positive", "tag", ""],
  ])("%s", (_label, row, sign, cls, icon, note) => {
    expect(entrySign(row)).toBe(sign);
    expect(entryValueClass(row)).toBe(cls);
    expect(entryIcon(row)).toBe(icon);
    expect(entryNote(row, false)).toBe(note);
    expect(entryNote(row, true)).toBe("Planned");
  });

  it("builds the small line, leaving tags out when compact", () => {
    const row = tx("e", "2026-03-01", { refund: true, person: "Kim", tags: ["a", "b"] });
    expect(entryDetail(row, "Food & Dining", false)).toBe("Refund · Kim · Food & Dining · a · b");
    expect(entryDetail(row, "Food & Dining", true)).toBe("Refund · Kim · Food & Dining");
  });
});
