import { describe, expect, it } from "vitest";
import { createEmptyLedger, type Ledger, type Schedule, type Transaction } from "./records";
import { appendImportedRows, postDueEntries } from "./posting";

function schedule(fields: Partial<Schedule>): Schedule {
  return { id: "s", amount: 20, type: "expense", category: "5", description: "Rent", startDate: "2025-01-01", frequency: "monthly", ...fields };
}

function ledgerWith(schedules: Schedule[], transactions: Transaction[] = []): Ledger {
  return { ...createEmptyLedger(), transactions, recurringTransactions: schedules };
}

function filler(n: number): Transaction[] {
  return Array.from({ length: n }, (_, i) => ({ id: `f${i}`, amount: 1, type: "expense", category: "5", description: "", date: "2024-01-01", isRecurring: false }));
}

describe("postDueEntries", () => {
  // [case, schedule, through, posted entries as "scheduled>date" or "scheduled", cursor afterwards]
  const cases: [string, Partial<Schedule>, string, string[], string | undefined][] = [
    ["three missed months post once each", {}, "2025-03-15", ["2025-01-01", "2025-02-01", "2025-03-01"], "2025-03-01"],
    ["a Saturday moved to Monday waits over the weekend", { startDate: "2025-03-01", weekendAdjustment: "next" }, "2025-03-02", [], undefined],
    ["and posts on Monday", { startDate: "2025-03-01", weekendAdjustment: "next" }, "2025-03-03", ["2025-03-01>2025-03-03"], "2025-03-01"],
    ["a Sunday moved to Friday posts early", { startDate: "2025-06-15", weekendAdjustment: "previous" }, "2025-06-13", ["2025-06-15>2025-06-13"], "2025-06-15"],
    ["paused posts nothing", { paused: true }, "2025-06-01", [], undefined],
    ["a start after the day posts nothing", { startDate: "2025-07-01" }, "2025-06-01", [], undefined],
    ["an end date stops it", { endDate: "2025-02-10", lastGenerated: "2025-01-01" }, "2025-06-01", ["2025-02-01"], "2025-02-01"],
  ];
  it.each(cases)("%s", (_name, fields, through, posted, cursor) => {
    const before = ledgerWith([schedule(fields)]);
    const snapshot = JSON.stringify(before);
    const after = postDueEntries(before, through);
    expect(after.transactions.map((t) => (t.scheduledDate === t.date ? t.scheduledDate : `${t.scheduledDate}>${t.date}`))).toEqual(posted);
    expect(after.recurringTransactions[0].lastGenerated).toBe(cursor);
    expect(JSON.stringify(before)).toBe(snapshot);
    if (posted.length === 0) expect(after.recurringTransactions[0]).toBe(before.recurringTransactions[0]);
    for (const entry of after.transactions) {
      expect(entry).toMatchObject({ id: `due:s:${entry.scheduledDate}`, isRecurring: true, recurringId: "s", amount: 20, category: "5" });
    }
  });

  it("posts nothing new the second time and keeps every record", () => {
    const untouched = schedule({ id: "later", startDate: "2026-01-01" });
    const input = ledgerWith([schedule({}), untouched], filler(2));
    const once = postDueEntries(input, "2025-03-15");
    expect(once.transactions).toHaveLength(5);
    expect(once.transactions[0]).toBe(input.transactions[0]);
    expect(once.recurringTransactions[1]).toBe(untouched);
    expect(once.categories).toBe(input.categories);
    expect(once.settings).toBe(input.settings);
    const twice = postDueEntries(once, "2025-03-15");
    expect(twice).not.toBe(once);
    expect(twice.transactions).toBe(once.transactions);
    twice.recurringTransactions.forEach((s, i) => expect(s).toBe(once.recurringTransactions[i]));
  });

  it("advances past an entry that already exists without posting it again", () => {
    const kept: Transaction = { id: "due:s:2025-02-01", amount: 20, type: "expense", category: "5", description: "edited", date: "2025-02-03", isRecurring: true, recurringId: "s", scheduledDate: "2025-02-01" };
    const after = postDueEntries(ledgerWith([schedule({ lastGenerated: "2025-01-01" })], [kept]), "2025-03-15");
    expect(after.transactions.map((t) => t.id)).toEqual(["due:s:2025-02-01", "due:s:2025-03-01"]);
    expect(after.transactions[0]).toBe(kept);
    expect(after.recurringTransactions[0].lastGenerated).toBe("2025-03-01");
  });

  it("groups new entries by schedule in schedule order", () => {
    const after = postDueEntries(ledgerWith([schedule({ id: "b", startDate: "2025-01-02" }), schedule({ id: "a" })]), "2025-02-15");
    expect(after.transactions.map((t) => t.id)).toEqual(["due:b:2025-01-02", "due:b:2025-02-02", "due:a:2025-01-01", "due:a:2025-02-01"]);
  });

  it("stops at the transaction limit and posts nothing", () => {
    const due = schedule({ startDate: "2025-01-01", lastGenerated: "2025-01-01" });
    expect(() => postDueEntries(ledgerWith([due], filler(49_999)), "2025-03-01")).toThrow("Too many recurring entries. Use a later first date.");
    expect(postDueEntries(ledgerWith([due], filler(49_999)), "2025-02-01").transactions).toHaveLength(50_000);
  });
});

describe("appendImportedRows", () => {
  const row = (id: string, category: string, type: Transaction["type"] = "expense"): Transaction => ({
    id, amount: 3, type, category, description: "", date: "2025-01-02", isRecurring: false,
  });
  const base = (): Ledger => ({
    ...createEmptyLedger(),
    categories: [...createEmptyLedger().categories, { id: "x", name: "5", type: "expense", color: "#0F4C3A" }],
    transactions: [row("a", "5")],
  });

  // [case, rows, expected category per kept row (id, or "new:<name>"), duplicates]
  const cases: [string, Transaction[], string[], number][] = [
    ["ids taken in the ledger or earlier in the batch are duplicates", [row("a", "5"), row("b", "5"), row("b", "5")], ["5"], 2],
    ["an id match wins over a name", [row("b", " 5 ")], ["5"], 0],
    ["names match in any letter case", [row("b", "housing"), row("c", "FOOD & DINING ")], ["5", "7"], 0],
    ["one new category for names differing in case and spaces", [row("b", "groceries "), row("c", "Groceries")], ["new:groceries", "new:groceries"], 0],
    ["a name of another type makes a category of the row's type", [row("b", "Salary")], ["new:Salary"], 0],
    ["an id of another type is matched by name instead", [row("b", "1")], ["new:1"], 0],
  ];
  it.each(cases)("%s", (_name, rows, expected, duplicates) => {
    const ledger = base();
    const snapshot = JSON.stringify(ledger);
    const result = appendImportedRows(ledger, rows, false);
    expect(result.duplicates).toBe(duplicates);
    expect(result.added).toBe(expected.length);
    const appended = result.data.transactions.slice(1);
    const created = result.data.categories.slice(ledger.categories.length);
    expect(appended.map((t) => {
      const fresh = created.find((c) => c.id === t.category);
      return fresh ? `new:${fresh.name}` : t.category;
    })).toEqual(expected);
    expect(new Set(created.map((c) => c.name)).size).toBe(created.length);
    for (const c of created) expect(c).toMatchObject({ type: "expense", color: "#0F4C3A" });
    expect(JSON.stringify(ledger)).toBe(snapshot);
  });

  it("appends schedules to the schedules and gives a validated copy when everything is a duplicate", () => {
    const rent: Schedule = schedule({ id: "a", category: "Housing" });
    const withSchedules = appendImportedRows(base(), [rent, { ...rent, id: "s2", category: "Rent" }], true);
    expect(withSchedules.added).toBe(2);
    expect(withSchedules.data.recurringTransactions.map((s) => [s.id, s.category])).toEqual([["a", "5"], ["s2", withSchedules.data.categories.at(-1)!.id]]);
    expect(withSchedules.data.transactions).toHaveLength(1);

    const again = appendImportedRows(withSchedules.data, [rent], true);
    expect(again).toMatchObject({ added: 0, duplicates: 1 });
    expect(again.data).toEqual(withSchedules.data);
    expect(again.data).not.toBe(withSchedules.data);
  });

  it("fails whole on a name the category rules refuse or a ledger past its limits", () => {
    expect(() => appendImportedRows(base(), [row("b", "n".repeat(101))], false)).toThrow("Too big: expected string to have <=100 characters");
    const many = Array.from({ length: 50_000 }, (_, i) => row(`m${i}`, "5"));
    expect(() => appendImportedRows(base(), many, false)).toThrow("Check transactions — Too big: expected array to have <=50000 items");
  });
});
