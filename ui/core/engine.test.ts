import { describe, expect, it } from "vitest";
import type { Category, Ledger, Schedule, Transaction } from "./records";
import { computeBudgets, computeTotals, expenseBreakdown, monthIndex, rolloverCarry, signedAmount, summarizeMonth } from "./engine";

let seq = 0;
function tx(date: string, type: Transaction["type"], amount: number, category = "food", extra: Partial<Transaction> = {}): Transaction {
  return { id: `t${seq++}`, amount, type, category, description: "", date, isRecurring: false, ...extra };
}

function cat(id: string, fields: Partial<Category> = {}): Category {
  return { id, name: id, type: "expense", color: "#0F4C3A", ...fields };
}

describe("computeTotals", () => {
  const cases: [string, Transaction[], Partial<ReturnType<typeof computeTotals>>][] = [
    ["nothing", [], { income: 0, expense: 0, savings: 0, net: 0, available: 0, savingsRate: null }],
    ["savings without income", [tx("2025-01-01", "savings", 5)], { savings: 5, net: 0, available: -5, savingsRate: null }],
    ["exact cents", [tx("2025-01-01", "income", 0.1), tx("2025-01-02", "income", 0.2)], { income: 0.3, net: 0.3 }],
    ["a refund counts against spending", [tx("2025-01-01", "expense", 100), tx("2025-01-02", "expense", 30, "food", { refund: true })], { expense: 70, net: -70 }],
    ["a third saved", [tx("2025-01-01", "income", 30), tx("2025-01-01", "savings", 10)], { net: 30, available: 20, savingsRate: 33.3 }],
    ["halves round up", [tx("2025-01-01", "income", 100), tx("2025-01-01", "savings", 6.25)], { savingsRate: 6.3 }],
  ];
  it.each(cases)("%s", (_name, entries, expected) => {
    expect(computeTotals(entries)).toMatchObject(expected);
  });

  it("negates only expense refunds", () => {
    expect(signedAmount(tx("2025-01-01", "expense", 4, "x", { refund: true }))).toBe(-4);
    expect(signedAmount(tx("2025-01-01", "expense", 4, "x", { refund: false }))).toBe(4);
    expect(signedAmount(tx("2025-01-01", "income", 4))).toBe(4);
  });
});

describe("expenseBreakdown", () => {
  const categories = [cat("a", { name: "Banana" }), cat("b", { name: "apple" }), cat("c", { name: "Cherry" })];
  const cases: [string, Transaction[], [string, string, number][]][] = [
    ["refunds offset spending", [tx("2025-01-01", "expense", 100, "c"), tx("2025-01-02", "expense", 30, "c", { refund: true })], [["c", "Cherry", 70]]],
    ["a refund alone is negative", [tx("2025-01-01", "expense", 130, "c", { refund: true })], [["c", "Cherry", -130]]],
    ["ties by name in dictionary order", [tx("2025-01-01", "expense", 5, "a"), tx("2025-01-01", "expense", 5, "b"), tx("2025-01-01", "expense", 9, "c")],
      [["c", "Cherry", 9], ["b", "apple", 5], ["a", "Banana", 5]]],
    ["unknown ids and other types", [tx("2025-01-01", "expense", 2, "zz"), tx("2025-01-01", "income", 50, "a")], [["zz", "Uncategorized", 2]]],
  ];
  it.each(cases)("%s", (_name, entries, expected) => {
    expect(expenseBreakdown(entries, categories).map((b) => [b.id, b.name, b.amount])).toEqual(expected);
  });
});

describe("budgets and rollover", () => {
  const spend = (pairs: [string, number][]) => pairs.map(([date, amount]) => tx(date, "expense", amount, "food"));
  // [case, category fields, spending, month, carry, limit, spent, remaining, fraction]
  const cases: [string, Partial<Category>, [string, number][], string, number, number | null, number, number | null, number | null][] = [
    ["overspending lowers the next limit", { budgetLimit: 100, rollover: true }, [["2025-01-10", 80], ["2025-02-10", 130]], "2025-03", -10, 90, 0, 90, 0],
    ["an empty month adds the whole limit", { budgetLimit: 100, rollover: true }, [["2025-01-10", 80]], "2025-03", 120, 220, 0, 220, 0],
    ["across a year end", { budgetLimit: 100, rollover: true }, [["2024-11-03", 50], ["2025-01-04", 30]], "2025-01", 150, 250, 30, 220, 0.12],
    ["a changed limit applies to the whole history", { budgetLimit: 200, rollover: true }, [["2025-01-10", 80], ["2025-02-10", 130]], "2025-03", 190, 390, 0, 390, 0],
    ["rolloverFrom before the first spending", { budgetLimit: 100, rollover: true, rolloverFrom: "2024-11" }, [["2025-01-10", 40]], "2025-01", 200, 300, 40, 260, 40 / 300],
    ["rolloverFrom after the month carries nothing", { budgetLimit: 100, rollover: true, rolloverFrom: "2025-06" }, [["2025-01-10", 40]], "2025-03", 0, 100, 0, 100, 0],
    ["rollover without a limit", { rollover: true }, [["2025-01-10", 40]], "2025-02", 0, null, 0, null, null],
    ["no rollover: over the limit", { budgetLimit: 100 }, [["2025-01-10", 80], ["2025-02-10", 150]], "2025-02", 0, 100, 150, -50, 1.5],
    ["limit worn to 0 without spending", { budgetLimit: 100, rollover: true }, [["2025-01-10", 200]], "2025-02", -100, 0, 0, 0, 0],
    ["limit worn to 0 with spending", { budgetLimit: 100, rollover: true }, [["2025-01-10", 200], ["2025-02-01", 1]], "2025-02", -100, 0, 1, -1, 1],
    ["a negative limit is used up", { budgetLimit: 100, rollover: true }, [["2025-01-10", 250]], "2025-02", -150, -50, 0, -50, 1],
    ["a refund month can leave more than the limit", { budgetLimit: 100, rollover: true }, [["2025-01-10", -20]], "2025-02", 120, 220, 0, 220, 0],
    ["later spending changes nothing", { budgetLimit: 100, rollover: true }, [["2025-01-10", 50], ["2025-04-10", 500]], "2025-02", 50, 150, 0, 150, 0],
  ];
  it.each(cases)("%s", (_name, fields, pairs, month, carry, limit, spent, remaining, fraction) => {
    const entries = pairs.map(([date, amount]) =>
      amount < 0 ? tx(date, "expense", -amount, "food", { refund: true }) : spend([[date, amount]])[0],
    );
    const food = cat("food", fields);
    const [budget] = computeBudgets([food, cat("pay", { type: "income", budgetLimit: 5 })], entries, month);
    expect(budget.category).toBe(food);
    expect({ carry: budget.carry, limit: budget.limit, spent: budget.spent, remaining: budget.remaining }).toEqual({ carry, limit, spent, remaining });
    if (fraction === null) expect(budget.fraction).toBeNull();
    else expect(budget.fraction).toBeCloseTo(fraction, 12);
  });

  it("gives one budget per expense category in list order and carries in exact cents", () => {
    const budgets = computeBudgets([cat("x"), cat("in", { type: "income" }), cat("y", { budgetLimit: 0.3, rollover: true })],
      [tx("2025-01-01", "expense", 0.1, "y"), tx("2025-02-01", "expense", 0.2, "y")], "2025-03");
    expect(budgets.map((b) => b.category.id)).toEqual(["x", "y"]);
    expect(budgets[1].carry).toBe(0.3);
    expect(rolloverCarry(0.3, monthIndex("2025-03"), monthIndex("2025-01"), (i) => (i === monthIndex("2025-01") ? 0.1 : 0.2))).toBe(0.3);
    expect(rolloverCarry(100, 5, null, () => 0)).toBe(0);
    expect(monthIndex("2025-12") + 1).toBe(monthIndex("2026-01-31"));
  });
});

describe("summarizeMonth", () => {
  const categories = [cat("food", { budgetLimit: 100, rollover: true }), cat("home"), cat("pay", { type: "income" }), cat("save", { type: "savings" })];
  const rent: Schedule = {
    id: "rent", amount: 50, type: "expense", category: "home", description: "Rent", startDate: "2024-01-20",
    frequency: "monthly", lastGenerated: "2025-02-20",
  };
  const weekly: Schedule = { ...rent, id: "wk", amount: 5, frequency: "weekly", startDate: "2025-03-07", lastGenerated: "2025-03-07" };
  const transactions = [
    tx("2024-10-05", "income", 1000, "pay"),
    tx("2025-03-02", "expense", 20, "food", { id: "a" }),
    tx("2025-03-10", "income", 500, "pay", { id: "b" }),
    tx("2025-03-02", "expense", 5, "food", { id: "c" }),
    tx("2025-03-25", "expense", 7, "food", { id: "later" }),
    tx("2025-03-14", "savings", 100, "save", { id: "d" }),
    tx("2025-02-11", "expense", 60, "food"),
    tx("2025-04-02", "expense", 9, "food", { id: "april" }),
  ];
  const ledger: Ledger = { transactions, recurringTransactions: [rent, weekly], categories, settings: { currency: "USD", startOfWeek: 0, defaultCategories: true } };

  it("splits the month at asOf and forecasts the rest with schedules", () => {
    const s = summarizeMonth(ledger, "2025-03", "2025-03-14");
    expect(Object.keys(s)).toEqual(["month", "asOf", "rows", "future", "actual", "forecast", "breakdown", "positiveSpending", "budgets", "trend"]);
    expect(s.rows.map((t) => t.id)).toEqual(["d", "b", "a", "c"]);
    expect(s.rows[0]).toBe(transactions[5]);
    expect(s.future.map((t) => `${t.date} ${t.id}`)).toEqual([
      "2025-03-20 due:rent:2025-03-20", "2025-03-21 due:wk:2025-03-21", "2025-03-25 later", "2025-03-28 due:wk:2025-03-28",
    ]);
    expect(s.actual).toMatchObject({ income: 500, expense: 25, savings: 100, net: 475, available: 375, savingsRate: 20 });
    expect(s.forecast).toMatchObject({ expense: 92, net: 408 });
    expect(s.breakdown).toEqual([{ id: "food", name: "food", amount: 25 }]);
    expect(s.positiveSpending).toBe(25);
    // February spent 60 of 100; March so far 25; April's entry is after asOf.
    expect(s.budgets[0]).toMatchObject({ carry: 40, limit: 140, spent: 25, remaining: 115 });
    expect(s.trend.map((p) => [p.period, p.income, p.expense])).toEqual([
      ["2024-10", 1000, 0], ["2024-11", 0, 0], ["2024-12", 0, 0], ["2025-01", 0, 0], ["2025-02", 0, 60], ["2025-03", 500, 25],
    ]);
    expect(s.trend[1].savingsRate).toBeNull();
  });

  const cases: [string, string, string, string[], string[]][] = [
    ["a past month has no future", "2025-02", "2025-03-14", ["2025-02-11"], []],
    ["asOf on the last day adds no schedule entries", "2025-03", "2025-03-31", ["2025-03-25", "2025-03-14", "2025-03-10", "2025-03-02", "2025-03-02"], []],
    ["a month after asOf is all future", "2025-04", "2025-03-14", [],
      ["2025-04-02 april", "2025-04-04 due:wk:2025-04-04", "2025-04-11 due:wk:2025-04-11", "2025-04-18 due:wk:2025-04-18", "2025-04-20 due:rent:2025-04-20", "2025-04-25 due:wk:2025-04-25"]],
  ];
  it.each(cases)("%s", (_name, month, asOf, rowDates, future) => {
    const s = summarizeMonth(ledger, month, asOf);
    expect(s.rows.map((t) => t.date)).toEqual(rowDates);
    expect(s.future.map((t) => `${t.date} ${t.id}`)).toEqual(future);
  });

  it("counts the months between asOf and a later month as empty in the carry", () => {
    const s = summarizeMonth(ledger, "2025-05", "2025-03-14");
    expect(s.actual).toMatchObject({ income: 0, expense: 0, savingsRate: null });
    // Feb +40, Mar +75 (25 spent so far), Apr +100: April's spending is after asOf.
    expect(s.budgets[0]).toMatchObject({ carry: 215, limit: 315, spent: 0 });
  });

  it("gives a January trend reaching into the year before and never changes the ledger", () => {
    const before = JSON.stringify(ledger);
    const s = summarizeMonth(ledger, "2025-01", "2025-03-14");
    expect(s.trend.map((p) => p.period)).toEqual(["2024-08", "2024-09", "2024-10", "2024-11", "2024-12", "2025-01"]);
    expect(JSON.stringify(ledger)).toBe(before);
  });
});

describe("summarizeMonth against the plain definitions", () => {
  // A deterministic mix: rollover categories with and without a start month,
  // refunds, entries before, inside and after the trend months.
  let state = 7;
  const random = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
  const categories: Category[] = [
    cat("r1", { budgetLimit: 120, rollover: true }),
    cat("r2", { budgetLimit: 80, rollover: true, rolloverFrom: "2024-09" }),
    cat("plain", { budgetLimit: 50 }),
    cat("none"),
    cat("pay", { type: "income" }),
    cat("save", { type: "savings" }),
  ];
  const expenseIds = ["r1", "r2", "plain", "none", "gone"];
  const transactions: Transaction[] = Array.from({ length: 600 }, (_, i) => {
    const day = Math.floor(random() * 900);
    const date = new Date(Date.UTC(2023, 6, 1) + day * 86_400_000).toISOString().slice(0, 10);
    const kind = random();
    const type = kind < 0.7 ? "expense" : kind < 0.85 ? "income" : "savings";
    const category = type === "expense" ? expenseIds[Math.floor(random() * expenseIds.length)] : type === "income" ? "pay" : "save";
    return tx(date, type, Math.round(random() * 20000) / 100 + 0.01, category, type === "expense" && random() < 0.1 ? { refund: true } : {});
  });
  const ledger: Ledger = { transactions, recurringTransactions: [], categories, settings: { currency: "USD", startOfWeek: 0, defaultCategories: true } };

  it.each([["2025-01", "2025-01-15"], ["2024-03", "2025-01-15"], ["2025-06", "2025-01-15"], ["2024-12", "2024-12-31"], ["2023-07", "2023-07-01"]])(
    "%s as of %s", (month, asOf) => {
      const s = summarizeMonth(ledger, month, asOf);
      const posted = transactions.filter((t) => t.date <= asOf);
      expect(s.budgets).toEqual(computeBudgets(categories, posted, month));
      expect(s.rows).toEqual(posted.filter((t) => t.date.startsWith(month + "-")).sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0)));
      expect(s.actual).toEqual(computeTotals(s.rows));
      for (const point of s.trend) {
        const { period, ...totals } = point;
        expect(totals).toEqual(computeTotals(posted.filter((t) => t.date.startsWith(period + "-"))));
      }
      expect(s.future).toEqual(transactions.filter((t) => t.date > asOf && t.date.startsWith(month + "-")).sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0)));
    },
  );
});
