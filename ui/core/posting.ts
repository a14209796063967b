// Ledger operations that add many records at once. Neither changes the ledger
// it is given: each builds a new one that shares every unchanged record.

import { validateLedger } from "./ledger";
import { CategorySchema, maxTransactions, newId, type Category, type Ledger, type Schedule, type Transaction } from "./records";
import { requireRules } from "./rules";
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

export interface AppendResult {
  data: Ledger;
  added: number;
  duplicates: number;
}

/**
 * Appends rows read from a transactions or schedules file. A row whose id is
 * taken is a duplicate; every other row's `category` (an id or a name) is
 * matched to a category of the row's type by id, then by name in any letter
 * case, or gets a new category of that name. The result is validated whole.
 */
export function appendImportedRows(ledger: Ledger, rows: readonly (Transaction | Schedule)[], schedules: boolean): AppendResult {
  const target: readonly { id: string }[] = schedules ? ledger.recurringTransactions : ledger.transactions;
  const ids = new Set(target.map((r) => r.id));
  const categories = ledger.categories.slice();
  const byId = new Map<string, Category>();
  const byName = new Map<string, Category>();
  const remember = (category: Category) => {
    const idKey = category.type + "\u0000" + category.id;
    const nameKey = category.type + "\u0000" + category.name.toLowerCase();
    if (!byId.has(idKey)) byId.set(idKey, category);
    if (!byName.has(nameKey)) byName.set(nameKey, category);
  };
  categories.forEach(remember);

  let duplicates = 0;
  const kept: (Transaction | Schedule)[] = [];
  for (const row of rows) {
    if (ids.has(row.id)) {
      duplicates++;
      continue;
    }
    ids.add(row.id);
    const key = row.category.trim();
    let category = byId.get(row.type + "\u0000" + key) ?? byName.get(row.type + "\u0000" + key.toLowerCase());
    if (!category) {
      category = requireRules(CategorySchema, { id: newId(), name: key, type: row.type });
      categories.push(category);
      remember(category);
    }
    kept.push({ ...row, category: category.id });
  }

  const next: Ledger = schedules
    ? { ...ledger, categories, recurringTransactions: ledger.recurringTransactions.concat(kept as Schedule[]) }
    : { ...ledger, categories, transactions: ledger.transactions.concat(kept as Transaction[]) };
  return { data: validateLedger(next), added: kept.length, duplicates };
}
