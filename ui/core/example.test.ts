import { describe, expect, it } from "vitest";
import { createExampleLedger } from "./example";
import { postDueEntries } from "./posting";
import { LedgerSchema } from "./records";

describe("createExampleLedger", () => {
  // [today, transactions, first month, schedules with this month's cursor]
  const cases: [string, number, string, string[]][] = [
    ["2025-03-01", 153, "2024-10", ["example-rule-0", "example-rule-1"]],
    ["2025-03-10", 163, "2024-10", ["example-rule-0", "example-rule-1", "example-rule-2"]],
    ["2025-03-15", 169, "2024-10", ["example-rule-0", "example-rule-1", "example-rule-2", "example-rule-3", "example-rule-4"]],
    ["2025-04-28", 181, "2024-11", ["example-rule-0", "example-rule-1", "example-rule-2", "example-rule-3", "example-rule-4", "example-rule-5", "example-rule-6"]],
    ["2025-03-31", 180, "2024-10", ["example-rule-0", "example-rule-1", "example-rule-2", "example-rule-3", "example-rule-4", "example-rule-5", "example-rule-6"]],
    ["2026-01-10", 163, "2025-08", ["example-rule-0", "example-rule-1", "example-rule-2"]],
    ["2024-02-29", 180, "2023-09", ["example-rule-0", "example-rule-1", "example-rule-2", "example-rule-3", "example-rule-4", "example-rule-5", "example-rule-6"]],
  ];
  it.each(cases)("on %s", (today, count, firstMonth, current) => {
    const ledger = createExampleLedger(today);
    const month = today.slice(0, 7);
    expect(ledger.transactions).toHaveLength(count);
    expect(ledger.transactions.every((t) => t.date <= today || t.id === "sample-end")).toBe(true);
    expect(ledger.transactions[0]).toMatchObject({ id: "sample-0", date: firstMonth + "-01", description: "Studio payroll" });
    expect(ledger.transactions.filter((t) => t.id !== "sample-end").map((t) => t.id)).toEqual(
      ledger.transactions.filter((t) => t.id !== "sample-end").map((_, i) => `sample-${i}`),
    );
    expect(ledger.recurringTransactions.filter((s) => s.lastGenerated!.startsWith(month)).map((s) => s.id)).toEqual(current);
    expect(ledger.recurringTransactions.every((s) => s.startDate.startsWith(firstMonth))).toBe(true);
    // Built caught up: nothing is due, and it meets every record rule.
    const posted = postDueEntries(ledger, today);
    expect(posted.transactions).toBe(ledger.transactions);
    posted.recurringTransactions.forEach((s, i) => expect(s).toBe(ledger.recurringTransactions[i]));
    expect(LedgerSchema.safeParse(ledger).success).toBe(true);
    expect(createExampleLedger(today)).toEqual(ledger);
  });

  it("scales the variable expenses by month and keeps fixed rows", () => {
    const ledger = createExampleLedger("2025-06-27");
    const amounts = (description: string, day: string) =>
      ledger.transactions.filter((t) => t.description === description && t.date.endsWith(day)).map((t) => t.amount);
    expect(amounts("Corner coffee", "-02")).toEqual([7.49, 5.91, 7.62, 5.21, 6.92, 6.35]);
    expect(amounts("Cedar Street Market", "-26")).toEqual([152.5, 120.19, 155.09, 105.98, 140.87, 129.24]);
    for (const [description, amount] of [["Apartment rent", 1650], ["Fiber internet", 65], ["Power bill", 92.16], ["Phone plan", 48], ["Studio payroll", 3324.5], ["Home deposit", 525]] as const) {
      expect(new Set(amounts(description, ""))).toEqual(new Set([amount]));
    }
  });

  it("links the schedules' entries, tags food and plans a concert", () => {
    const ledger = createExampleLedger("2025-06-27");
    const linked = ledger.transactions.filter((t) => t.recurringId === "example-rule-6");
    expect(linked.map((t) => t.date)).toEqual(["2025-01-26", "2025-02-26", "2025-03-26", "2025-04-26", "2025-05-26", "2025-06-26"]);
    expect(linked.every((t) => t.isRecurring && t.scheduledDate === t.date)).toBe(true);
    expect(ledger.transactions.filter((t) => t.description === "Cedar Street Market" && !t.date.endsWith("-26")).every((t) => !t.isRecurring && t.recurringId === undefined)).toBe(true);
    expect(ledger.transactions.filter((t) => t.recurringId === "example-rule-4").every((t) => t.date.endsWith("-15"))).toBe(true);
    expect(ledger.transactions.filter((t) => t.id !== "sample-end").every((t) => (t.category === "7" ? t.tags!.join() === "food" : t.tags!.length === 0))).toBe(true);
    expect(ledger.transactions.at(-1)).toEqual({ id: "sample-end", amount: 35, type: "expense", category: "10", description: "Concert tickets", date: "2025-06-30", isRecurring: false });
    expect(ledger.recurringTransactions[0]).toEqual({
      id: "example-rule-0", amount: 3324.5, type: "income", category: "1", description: "Studio payroll",
      startDate: "2025-01-01", lastGenerated: "2025-06-01", frequency: "monthly",
    });
    expect(ledger.categories.filter((c) => c.budgetLimit !== undefined).map((c) => [c.id, c.budgetLimit])).toEqual([
      ["5", 1800], ["6", 320], ["7", 650], ["8", 260], ["9", 170], ["10", 140], ["11", 315],
    ]);
    expect(ledger.settings).toEqual({ currency: "USD", startOfWeek: 0, defaultCategories: true });
  });
});
