// Whole-ledger validation and repair, and the stored form kept in local storage and
// in JSON backups. Every ledger that comes from outside the app's own record
// actions passes through `validateLedger`.

import { platform } from "./platform";
import {
  adoptOwnedLedger,
  createEmptyLedger,
  LedgerSchema,
  maxCategories,
  newId,
  type Category,
  type EntryType,
  type Ledger,
  type LedgerSettings,
  type Schedule,
  type Transaction,
} from "./records";
import { applyRules, issuePathText } from "./rules";

/** Local-storage key of the working ledger. */
export const LEDGER_STORAGE_KEY = "plumobudget.ledger.v1";

/** Older keys, each holding one part of a ledger; read only while the current key is absent. */
export const LEGACY_STORAGE_KEYS = [
  ["budget-transactions", "transactions"],
  ["budget-recurring", "recurringTransactions"],
  ["budget-categories", "categories"],
  ["budget-settings", "settings"],
] as const;

export const RECOVERY_CATEGORY_COLOR = "#0D7C7B";

/** Ids are at most this long; a recovery id must stay within it. */
const MAX_CATEGORY_ID_LENGTH = 256;

export interface StoredLedger {
  version: 1;
  transactions: Transaction[];
  recurringTransactions: Schedule[];
  categories: Category[];
  settings: LedgerSettings;
}

/**
 * Checks any value against the ledger rules, refuses repeated category or schedule
 * ids, gives repeated transaction ids fresh ids and moves entries whose category is
 * missing or of another type into a recovery category. Returns a new ledger; the
 * value given is never changed.
 */
export function validateLedger(value: unknown): Ledger {
  return validate(value, false);
}

/**
 * `validateLedger` for a ledger tree that its caller built and holds alone, with
 * each record's members in the order of the rules and none they do not know (the
 * CSV reader's). Gives the same ledger, but may reuse and change the records given.
 */
export function validateOwnedLedger(tree: unknown): Ledger {
  return validate(tree, true);
}

function validate(value: unknown, owned: boolean): Ledger {
  const adopted = owned ? adoptOwnedLedger(value) : undefined;
  const result = adopted !== undefined ? ({ ok: true, value: adopted } as const) : applyRules(LedgerSchema, value);
  if (!result.ok) {
    const issue = result.issues[0];
    const where = issue.path.length > 0 ? issuePathText(issue.path) : "the backup";
    throw new Error("Check " + where + " \u2014 " + issue.message);
  }
  // The rules built new records, so the repairs below may change them.
  const { transactions, recurringTransactions, categories, settings } = result.value;

  const byId = new Map<string, Category>();
  for (const category of categories) {
    if (byId.has(category.id)) throw new Error("Two categories have the same ID. Resolve that in the backup first.");
    byId.set(category.id, category);
  }
  const scheduleIds = new Set<string>();
  for (const schedule of recurringTransactions) {
    if (scheduleIds.has(schedule.id)) throw new Error("Two schedules have the same ID. Resolve that in the backup first.");
    scheduleIds.add(schedule.id);
  }
  const transactionIds = new Set<string>();
  for (const transaction of transactions) {
    const size = transactionIds.size;
    if (transactionIds.add(transaction.id).size === size) {
      transaction.id = newId();
      transactionIds.add(transaction.id);
    }
  }

  const repairCategory = (entry: Transaction | Schedule) => {
    const current = byId.get(entry.category);
    if (current !== undefined && current.type === entry.type) return;
    entry.category = recoveryCategoryFor(entry.type, byId, categories);
  };
  for (const transaction of transactions) repairCategory(transaction);
  for (const schedule of recurringTransactions) repairCategory(schedule);

  return { transactions, recurringTransactions, categories, settings };
}

/** The id of the recovery category for `type`, appending that category when needed. */
function recoveryCategoryFor(type: EntryType, byId: Map<string, Category>, categories: Category[]): string {
  let id = "recovered-" + type;
  for (;;) {
    const existing = byId.get(id);
    if (existing === undefined) break;
    if (existing.type === type) return id;
    id += "-";
    // Each clash with a category of another type lengthens the id; past the id limit
    // the category would break the ledger's own rules.
    if (id.length > MAX_CATEGORY_ID_LENGTH) {
      throw new Error("Rename the categories whose IDs begin with \u201crecovered-\u201d to leave space for recovery.");
    }
  }
  if (categories.length >= maxCategories) throw new Error("Remove unused categories to leave space for recovery.");
  const recovery: Category = { id, name: "Recovered " + type, type, color: RECOVERY_CATEGORY_COLOR };
  categories.push(recovery);
  byId.set(id, recovery);
  return id;
}

/** The stored form: `version` 1 first; the record lists are the ledger's own. */
export function toStoredLedger(ledger: Ledger): StoredLedger {
  const { currency, startOfWeek, defaultCategories } = ledger.settings;
  return {
    version: 1,
    transactions: ledger.transactions,
    recurringTransactions: ledger.recurringTransactions,
    categories: ledger.categories,
    settings: { currency, startOfWeek, defaultCategories },
  };
}

/**
 * Reads the working ledger from the text stored under `LEDGER_STORAGE_KEY` (null or
 * undefined when the entry is absent). Without a stored text the older keys are
 * adopted, part by part, over the empty ledger. Reads storage, writes nothing.
 */
export function loadStoredLedger(stored: string | null | undefined): Ledger {
  if (stored !== null && stored !== undefined) return validateLedger(JSON.parse(stored));
  const ledger: Record<string, unknown> = { ...createEmptyLedger() };
  const storage = platform().storage;
  if (storage) {
    for (const [key, part] of LEGACY_STORAGE_KEYS) {
      const text = storage.getItem(key);
      if (text !== null) ledger[part] = JSON.parse(text);
    }
  }
  return validateLedger(ledger);
}
