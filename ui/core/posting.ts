// Ledger operations that add many records at once. Neither changes the ledger
// it is given: each builds a new one that shares every unchanged record.

import { maxTransactions, type Ledger, type Schedule, type Transaction } from "./records";
import { dueEntry, scheduleOccurrences } from "./schedules";

export const tooManyRecurringMessage = "Too many recurring entries. Use a later first date.";

/**
 * Posts every entry the schedules owe through `through` and moves their
 * cursors. A schedule whose cursor does not move keeps its identity, so the
 * caller tells "nothing to do" by an unchanged count and unchanged schedules.
 */
export function postDueEntries(ledger: Ledger, through: string): Ledger {
  // Built on the first occurrence only: most calls find nothing due.
  let ids: Set<string> | null = null;
  const added: Transaction[] = [];
  let moved = false;
  const schedules = ledger.recurringTransactions.map((schedule): Schedule => {
    let cursor = schedule.lastGenerated;
    for (const occurrence of scheduleOccurrences(schedule, through)) {
      const entry = dueEntry(occurrence);
      ids ??= new Set(ledger.transactions.map((t) => t.id));
      if (!ids.has(entry.id)) {
        if (ledger.transactions.length + added.length >= maxTransactions) throw new Error(tooManyRecurringMessage);
        added.push(entry);
        ids.add(entry.id);
      }
      cursor = occurrence.scheduled;
    }
    if (cursor === schedule.lastGenerated) return schedule;
    moved = true;
    return { ...schedule, lastGenerated: cursor };
  });
  if (!moved && added.length === 0) return { ...ledger };
  return {
    ...ledger,
    transactions: added.length === 0 ? ledger.transactions : ledger.transactions.concat(added),
    recurringTransactions: schedules,
  };
}
