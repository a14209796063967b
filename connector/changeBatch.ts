// Change batches: applying a batch that passed its input rules (changeForms) to a
// copy of the ledger, and the list of records that would change. A batch applies
// whole or not at all; every record it builds passes the ledger's own record rules.

import { categoriesOfType, categoryInUse, categoryNameTaken } from "../ui/core/categoryEdits";
import { checkLedgerEntries, ledgerDigest } from "../ui/core/ledgerCsv";
import { postDueEntries } from "../ui/core/posting";
import {
  CategorySchema,
  newId,
  ScheduleSchema,
  TransactionSchema,
  type Category,
  type EntryType,
  type Ledger,
  type Schedule,
  type Transaction,
} from "../ui/core/records";
import { requireRules } from "../ui/core/rules";
import type { Change } from "./changeForms";
import { ConnectorError, connectorMessages } from "./errors";
import { recordReceipt } from "./receipts";

const MAX_DIFF = 150;

/** The id of the one category of `type` that the reference names: its id, else its name in any case. */
export function resolveCategory(ledger: Ledger, reference: string, type: EntryType): string {
  const candidates = categoriesOfType(ledger, type);
  const byId = candidates.find((c) => c.id === reference);
  if (byId) return byId.id;
  const name = reference.toLowerCase();
  const named = candidates.filter((c) => c.name.toLowerCase() === name);
  if (named.length !== 1) throw new ConnectorError(connectorMessages.categoryReference);
  return named[0].id;
}

type Table = "transactions" | "recurringTransactions";
type Entry = Transaction | Schedule;

/** The position of the record with that id; an unknown id fails the batch. */
function indexOf(list: readonly { id: string }[], id: string): number {
  for (let i = 0; i < list.length; i++) if (list[i].id === id) return i;
  throw new ConnectorError(connectorMessages.unknownId);
}

/** A copy of the list without the record at `at` (if given), with `record` appended. */
function put<T>(list: readonly T[], record: T | null, at: number | null): T[] {
  const next = list.slice();
  if (at !== null) next.splice(at, 1);
  if (record !== null) next.push(record);
  return next;
}

function changeCategory(ledger: Ledger, change: Extract<Change, { action: `${string}_category` }>): Ledger {
  const at = change.action === "create_category" ? null : indexOf(ledger.categories, change.id);
  if (change.action === "delete_category") {
    if (categoryInUse(ledger, change.id)) throw new ConnectorError(connectorMessages.categoryInUse);
    return { ...ledger, categories: put(ledger.categories, null, at) };
  }
  const existing = at === null ? null : ledger.categories[at];
  const fields = existing ? { ...existing, ...change.values, id: existing.id } : { ...change.values, id: newId() };
  const category = requireRules(CategorySchema, fields) as Category;
  if (category.type !== "expense" && (category.budgetLimit !== undefined || category.rollover === true)) {
    throw new ConnectorError(connectorMessages.limitOnExpenseOnly);
  }
  if (categoryNameTaken(ledger, category)) throw new ConnectorError(connectorMessages.categoryExists);
  return { ...ledger, categories: put(ledger.categories, category, at) };
}

async function changeEntry(ledger: Ledger, change: Exclude<Change, { action: `${string}_category` | "record_receipt" }>): Promise<Ledger> {
  const table: Table = change.action.endsWith("_schedule") ? "recurringTransactions" : "transactions";
  const list: Entry[] = ledger[table];
  const at = change.action === "add_transaction" || change.action === "create_schedule" ? null : indexOf(list, change.id);
  if (change.action === "delete_transaction" || change.action === "delete_schedule") {
    return { ...ledger, [table]: put(list, null, at) };
  }
  const existing = at === null ? null : list[at];
  const fields: Record<string, unknown> = existing ? { ...existing, ...change.values, id: existing.id } : { ...change.values, id: newId() };
  fields.category = resolveCategory(ledger, String(fields.category), fields.type as EntryType);
  if (table === "recurringTransactions") {
    if (fields.endDate === null) delete fields.endDate;
    if (fields.frequency !== "custom") delete fields.customFrequency;
  }
  if (change.action === "add_transaction" && change.rowKey !== undefined) {
    const id = "import-" + (await ledgerDigest(change.rowKey));
    if (ledger.transactions.some((t) => t.id === id || t.sourceId === id)) throw new ConnectorError(connectorMessages.rowPresent);
    fields.id = id;
    fields.sourceId = id;
  }
  const record: Entry = table === "transactions" ? requireRules(TransactionSchema, fields) : requireRules(ScheduleSchema, fields);
  return { ...ledger, [table]: put(list, record, at) };
}

/**
 * The ledger with the batch applied in order, each change seeing the ones before
 * it; `today` bounds the posting of due schedule entries. The given ledger stays
 * as it was; the first broken rule fails the whole batch.
 */
export async function applyChanges(ledger: Ledger, batch: readonly Change[], today: string): Promise<Ledger> {
  let copy: Ledger = { ...ledger };
  for (const change of batch) {
    if (change.action === "record_receipt") copy = recordReceipt(copy, change.values, change.paymentId);
    else if (change.action.endsWith("_category")) copy = changeCategory(copy, change as Extract<Change, { action: `${string}_category` }>);
    else copy = await changeEntry(copy, change as Parameters<typeof changeEntry>[1]);
  }
  if (batch.some((c) => c.action.endsWith("_schedule"))) copy = postDueEntries(copy, today);
  return checkLedgerEntries(copy);
}

export interface DiffEntry {
  table: "categories" | "transactions" | "recurringTransactions";
  before: unknown;
  after: unknown;
}

/**
 * Whether two records hold the same content. Most records of a batch are
 * untouched: the same members with the same plain values, decided without
 * serialising; anything else is settled by comparing their JSON.
 */
function sameRecord(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  let members = 0;
  for (const key in a) {
    const value = a[key];
    if (value !== b[key] || (typeof value === "object" && value !== null)) return JSON.stringify(a) === JSON.stringify(b);
    members++;
  }
  for (const _ in b) members--;
  return members === 0 || JSON.stringify(a) === JSON.stringify(b);
}

function byId(list: readonly { id: string }[]): Map<string, { id: string }> {
  const map = new Map<string, { id: string }>();
  for (const record of list) map.set(record.id, record);
  return map;
}

/** The records whose content differs between the two ledgers; a record that only moved is no change. */
export function diffLedgers(before: Ledger, after: Ledger): DiffEntry[] {
  const diff: DiffEntry[] = [];
  for (const table of ["categories", "transactions", "recurringTransactions"] as const) {
    const old = byId(before[table]) as Map<string, Record<string, unknown> & { id: string }>;
    const next = byId(after[table]) as Map<string, Record<string, unknown> & { id: string }>;
    const visit = (id: string) => {
      const a = old.get(id) ?? null;
      const b = next.get(id) ?? null;
      if (a === b || (a && b && sameRecord(a, b))) return;
      if (diff.length === MAX_DIFF) throw new ConnectorError(connectorMessages.tooManyChanges);
      diff.push({ table, before: a, after: b });
    };
    for (const id of old.keys()) visit(id);
    for (const id of next.keys()) if (!old.has(id)) visit(id);
  }
  if (diff.length === 0) throw new ConnectorError(connectorMessages.noChanges);
  return diff;
}
