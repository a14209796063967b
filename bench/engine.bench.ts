// The budget engine at the record limits, on the ledger as the app holds it
// (stored JSON read back through whole-ledger validation): the month summary
// against a floor that only sums the month's amounts, due posting with nothing
// due and with a year of missed entries, and a year of schedule expansion.

import { addDays, weekdayOf } from "../ui/core/dates";
import { summarizeMonth } from "../ui/core/engine";
import { toStoredLedger, validateLedger } from "../ui/core/ledger";
import { postDueEntries } from "../ui/core/posting";
import type { Ledger, Schedule } from "../ui/core/records";
import { expandSchedules } from "../ui/core/schedules";
import { buildLedger, FULL_LEDGER } from "./fixtures";
import { formatMs, printTable, timeMedian } from "./timing";

const ledger: Ledger = validateLedger(JSON.parse(JSON.stringify(toStoredLedger(buildLedger(FULL_LEDGER)))));
const month = "2025-03";
// A Wednesday, so no weekend rule reaches back over it from the next two days.
const today = "2025-03-12";
if (weekdayOf(today) !== 3) throw new Error("today must be a Wednesday");
const runs = Number(process.env.BENCH_RUNS ?? 41);

const prefix = month + "-";
const floor = await timeMedian(() => {
  let cents = 0;
  for (const t of ledger.transactions) if (t.date.startsWith(prefix)) cents += Math.round(t.amount * 100);
  return cents;
}, runs * 2, 10);
const summary = await timeMedian(() => summarizeMonth(ledger, month, today), runs, 10);

// Every schedule caught up to today: the walk covers only the next two days.
const caughtUp: Ledger = {
  ...ledger,
  recurringTransactions: ledger.recurringTransactions.map((s) => ({ ...s, lastGenerated: today })),
};
if (postDueEntries(caughtUp, today).transactions !== caughtUp.transactions) throw new Error("something was due");
const nothingDue = await timeMedian(() => postDueEntries(caughtUp, today), runs, 10);

// Every schedule monthly and a year behind: 12 entries each, 6,000 in all, on
// a ledger with room for exactly that many.
const behind: Ledger = {
  ...ledger,
  transactions: ledger.transactions.slice(0, 44_000),
  recurringTransactions: ledger.recurringTransactions.map(
    (s): Schedule => ({ id: s.id, amount: s.amount, type: s.type, category: s.category, description: s.description,
      startDate: s.startDate, lastGenerated: addDays(today, -365), frequency: "monthly" }),
  ),
};
const posted = postDueEntries(behind, today).transactions.length - behind.transactions.length;
const yearBehind = await timeMedian(() => postDueEntries(behind, today), Math.ceil(runs / 2));

const from = addDays(today, 1);
const to = addDays(today, 365);
const expanded = expandSchedules(ledger.recurringTransactions, from, to).length;
const expansion = await timeMedian(() => expandSchedules(ledger.recurringTransactions, from, to), Math.ceil(runs / 2));

console.log(
  `ledger: ${ledger.transactions.length.toLocaleString("en-US")} transactions, ${ledger.recurringTransactions.length} schedules, ` +
    `${ledger.categories.length.toLocaleString("en-US")} categories; month ${month}, today ${today}; medians`,
);
printTable(
  ["operation", "median ms", "note"],
  [
    ["floor: sum the month's amounts in cents", formatMs(floor.medianMs), ""],
    ["summarizeMonth, one month", formatMs(summary.medianMs), `${(summary.medianMs / floor.medianMs).toFixed(1)}x floor`],
    ["postDueEntries, nothing due", formatMs(nothingDue.medianMs), ""],
    ["postDueEntries, a year behind", formatMs(yearBehind.medianMs), `${posted.toLocaleString("en-US")} entries`],
    ["expandSchedules, one year", formatMs(expansion.medianMs), `${expanded.toLocaleString("en-US")} entries`],
  ],
);
