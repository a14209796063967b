// The budget engine at the record limits: the month summary (with a floor that
// only sums the month's amounts), due posting with nothing due and with a year
// of missed entries, and a year of schedule expansion.

import { addDays, weekdayOf } from "../ui/core/dates";
import { summarizeMonth } from "../ui/core/engine";
import { postDueEntries } from "../ui/core/posting";
import type { Ledger, Schedule } from "../ui/core/records";
import { expandSchedules } from "../ui/core/schedules";
import { buildLedger, FULL_LEDGER } from "./fixtures";

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** Median milliseconds of `runs` timed calls after a few untimed ones. */
function measure(fn: () => unknown, runs: number, warmup = 5): number {
  const keep: unknown[] = [];
  for (let i = 0; i < warmup; i++) keep[0] = fn();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    keep[0] = fn();
    times.push(performance.now() - start);
  }
  return median(times);
}

const ledger = buildLedger(FULL_LEDGER);
const month = "2025-03";
// A Wednesday, so no weekend rule reaches back over it from the next two days.
const today = "2025-03-12";
if (weekdayOf(today) !== 3) throw new Error("today must be a Wednesday");

const floor = measure(() => {
  let cents = 0;
  const prefix = month + "-";
  for (const t of ledger.transactions) if (t.date.startsWith(prefix)) cents += Math.round(t.amount * 100);
  return cents;
}, 200);
const summary = measure(() => summarizeMonth(ledger, month, today), 100);

const caughtUp: Ledger = {
  ...ledger,
  recurringTransactions: ledger.recurringTransactions.map((s) => ({ ...s, lastGenerated: today })),
};
const nothingDue = measure(() => {
  const result = postDueEntries(caughtUp, today);
  if (result.transactions !== caughtUp.transactions) throw new Error("something was due");
  return result;
}, 100);

// Monthly schedules a year behind: 12 entries each, 6,000 in all, on a ledger
// with room for exactly that many.
const yearAgo = addDays(today, -365);
const behindSchedules: Schedule[] = ledger.recurringTransactions.map((s) => ({
  id: s.id,
  amount: s.amount,
  type: s.type,
  category: s.category,
  description: s.description,
  startDate: s.startDate,
  lastGenerated: yearAgo,
  frequency: "monthly",
}));
const behind: Ledger = { ...ledger, transactions: ledger.transactions.slice(0, 44_000), recurringTransactions: behindSchedules };
let posted = 0;
const yearBehind = measure(() => {
  const result = postDueEntries(behind, today);
  posted = result.transactions.length - behind.transactions.length;
  return result;
}, 20, 2);

let expanded = 0;
const expansion = measure(() => {
  const entries = expandSchedules(ledger.recurringTransactions, addDays(today, 1), addDays(today, 365));
  expanded = entries.length;
  return entries;
}, 20, 2);

const rows: [string, number, string][] = [
  ["floor: sum the month's amounts in cents", floor, ""],
  ["summarizeMonth, one month", summary, `${(summary / floor).toFixed(1)}x floor`],
  ["postDueEntries, nothing due", nothingDue, ""],
  ["postDueEntries, a year behind", yearBehind, `${posted} entries`],
  ["expandSchedules, one year", expansion, `${expanded} entries`],
];
console.log(
  `ledger: ${ledger.transactions.length} transactions, ${ledger.recurringTransactions.length} schedules, ${ledger.categories.length} categories (median ms)`,
);
for (const [name, ms, note] of rows) console.log(`${name.padEnd(42)} ${ms.toFixed(3).padStart(9)} ms  ${note}`);
