import { describe, expect, it } from "vitest";
import { createEmptyLedger, type Ledger, type Schedule, type Transaction } from "./records";
import { postDueEntries } from "./posting";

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
