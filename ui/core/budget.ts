// The budget store's logic without the store library: the working ledger, its
// one stored copy in local storage, the check against other windows' writes,
// due posting and the record operations. The Pinia store in ui/shell wraps it.
import { errorText } from "./errorText";
import { platform } from "./platform";
import { todayIso } from "./dates";
import { createEmptyLedger, maxCategories, maxSchedules, maxTransactions, newId, ScheduleSchema, TransactionSchema } from "./records";
import type { Category, Ledger, LedgerSettings, Schedule, Transaction } from "./records";
import { LEDGER_STORAGE_KEY, loadStoredLedger, toStoredLedger } from "./ledger";
import { postDueEntries } from "./posting";
import { requireRules } from "./rules";

export const LEDGER_KEY = LEDGER_STORAGE_KEY;

// The same limits as the ledger schema, so a committed ledger always validates.
export const recordLimits = { transactions: maxTransactions, schedules: maxSchedules, categories: maxCategories } as const;

export const budgetMessages = {
  limit: "This budget exceeds the local record limit. Export a backup before continuing.",
  otherWindow: "This budget changed in another window. Reload before editing.",
  save: "Could not save this change. Check available device storage and export your budget.",
  open: "Could not open the saved budget. Nothing was overwritten. Download the original file for recovery.",
  changedElsewhere: "This entry was changed or removed elsewhere. Reopen it and try again.",
} as const;

export interface BudgetState {
  data: Ledger;
  error: string;
  todayISO: string;
  demo: boolean;
  lastStoredText: string | null;
  needsReload: boolean;
}

export function createBudgetState(): BudgetState {
  return {
    data: createEmptyLedger(),
    error: "",
    todayISO: todayIso(),
    demo: false,
    lastStoredText: null,
    needsReload: false,
  };
}

function readStored(): string | null {
  const storage = platform().storage;
  if (!storage) throw new Error("Local storage is unavailable.");
  return storage.getItem(LEDGER_KEY);
}

/**
 * The saved text could not be read. Nothing writes over it by accident; only a
 * confirmed replace (restoring a backup, clearing) may, once the original was
 * offered for download.
 */
export function savedUnreadable(s: BudgetState): boolean {
  return s.needsReload && s.error === budgetMessages.open;
}

/** Commits the ledger; `replace` is a confirmed replace, which may write over an unreadable saved text. */
export function commitLedger(s: BudgetState, ledger: Ledger, replace = false): void {
  if (
    ledger.transactions.length > recordLimits.transactions ||
    ledger.recurringTransactions.length > recordLimits.schedules ||
    ledger.categories.length > recordLimits.categories
  ) {
    throw new Error(budgetMessages.limit);
  }
  if (!s.demo) {
    const unreadable = savedUnreadable(s);
    if (s.needsReload && !(replace && unreadable)) throw new Error(s.error);
    let text: string;
    try {
      const stored = readStored();
      if (stored !== s.lastStoredText) {
        s.needsReload = true;
        s.error = budgetMessages.otherWindow;
        throw new Error(budgetMessages.otherWindow);
      }
      text = JSON.stringify(toStoredLedger(ledger));
      platform().storage!.setItem(LEDGER_KEY, text);
    } catch (e) {
      if (s.error === budgetMessages.otherWindow) throw e;
      // A replace that could not be stored leaves the unreadable text guarded as before.
      if (!unreadable) s.error = budgetMessages.save;
      throw new Error(budgetMessages.save);
    }
    s.lastStoredText = text;
    s.needsReload = false;
  }
  s.data = ledger;
  s.error = "";
}

/** Posts what schedules owe through `through`; commits only when something moved. */
export function generateRecurring(s: BudgetState, through: string = todayIso()): number {
  const old = s.data;
  if (old.recurringTransactions.length === 0 || s.needsReload) return 0;
  const next = postDueEntries(old, through);
  const added = next.transactions.length - old.transactions.length;
  const moved = next.recurringTransactions.some((r, i) => r !== old.recurringTransactions[i]);
  if (added > 0 || moved) commitLedger(s, next);
  return added;
}

export function loadLedger(s: BudgetState, postDue = true): void {
  if (s.demo) s.data = createEmptyLedger();
  s.demo = false;
  s.needsReload = false;
  s.error = "";
  try {
    const stored = readStored();
    s.lastStoredText = stored;
    s.data = loadStoredLedger(stored);
  } catch {
    s.needsReload = true;
    s.error = budgetMessages.open;
    return;
  }
  if (postDue) {
    try {
      generateRecurring(s, todayIso());
    } catch (e) {
      s.error = errorText(e);
    }
  }
}

export function syncBudget(s: BudgetState): void {
  s.todayISO = todayIso();
  if (s.demo || s.needsReload) return;
  try {
    if (readStored() !== s.lastStoredText) {
      s.needsReload = true;
      s.error = budgetMessages.otherWindow;
      return;
    }
    generateRecurring(s, s.todayISO);
  } catch (e) {
    s.error = errorText(e);
  }
}

export function useSampleLedger(s: BudgetState, ledger: Ledger): void {
  s.demo = true;
  s.error = "";
  s.needsReload = false;
  s.data = ledger;
}

/** Copies the named fields over the record; a field named without a value is removed. */
export function overlay(record: object, changes: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = { ...(record as Record<string, unknown>) };
  for (const key of Object.keys(changes)) {
    if (changes[key] === undefined) delete out[key];
    else out[key] = changes[key];
  }
  return out;
}

// Record operations. Each builds the next ledger (sharing what it does not
// change) and commits it; a schema failure throws before anything is committed.

export function addTransaction(s: BudgetState, fields: Record<string, unknown>): Transaction {
  const tx = requireRules(TransactionSchema, { ...fields, id: newId() }) as Transaction;
  commitLedger(s, { ...s.data, transactions: [...s.data.transactions, tx] });
  return tx;
}

export function updateTransaction(s: BudgetState, id: string, changes: Record<string, unknown>): void {
  const list = s.data.transactions;
  const at = list.findIndex((t) => t.id === id);
  // Reporting success for a record that is gone would lose the user's edit.
  if (at < 0) throw new Error(budgetMessages.changedElsewhere);
  const tx = requireRules(TransactionSchema, { ...overlay(list[at], changes), id: list[at].id }) as Transaction;
  const transactions = list.slice();
  transactions[at] = tx;
  commitLedger(s, { ...s.data, transactions });
}

export function deleteTransactions(s: BudgetState, ids: ReadonlySet<string>): void {
  commitLedger(s, { ...s.data, transactions: s.data.transactions.filter((t) => !ids.has(t.id)) });
}

export function addSchedule(s: BudgetState, fields: Record<string, unknown>, postNow = false): Schedule {
  const input: Record<string, unknown> = { ...fields, id: newId() };
  if (input.type === "savings" && typeof input.amount === "number") input.amount = Math.abs(input.amount);
  const rule = requireRules(ScheduleSchema, input) as Schedule;
  let next: Ledger = { ...s.data, recurringTransactions: [...s.data.recurringTransactions, rule] };
  if (postNow) next = postDueEntries(next, s.todayISO);
  commitLedger(s, next);
  return rule;
}

export function updateSchedule(s: BudgetState, id: string, changes: Record<string, unknown>, postNow = false): void {
  const list = s.data.recurringTransactions;
  const at = list.findIndex((r) => r.id === id);
  if (at < 0) throw new Error(budgetMessages.changedElsewhere);
  const rule = requireRules(ScheduleSchema, { ...overlay(list[at], changes), id: list[at].id }) as Schedule;
  const recurringTransactions = list.slice();
  recurringTransactions[at] = rule;
  let next: Ledger = { ...s.data, recurringTransactions };
  if (postNow) next = postDueEntries(next, s.todayISO);
  commitLedger(s, next);
}

export function deleteSchedule(s: BudgetState, id: string): void {
  commitLedger(s, { ...s.data, recurringTransactions: s.data.recurringTransactions.filter((r) => r.id !== id) });
}

export function updateSettings(s: BudgetState, changes: Partial<Record<keyof LedgerSettings, unknown>>): void {
  commitLedger(s, { ...s.data, settings: overlay(s.data.settings, changes) as unknown as LedgerSettings });
}

export function clearAll(s: BudgetState, replace = false): void {
  commitLedger(s, { ...s.data, transactions: [], recurringTransactions: [] }, replace);
}

export function withCategories(ledger: Ledger, categories: Category[]): Ledger {
  return { ...ledger, categories };
}
