// The Transactions screen's filters, sort and paging as plain functions, so the
// component only holds state and the logic can be timed on large ledgers.
import { newestFirst, oldestFirst } from "../core/dateOrder";
import type { Transaction } from "../core/records";

export type Period = "month" | "all" | "range";
export type SortOrder = "newest" | "oldest" | "amount";

export interface TransactionFilters {
  search: string;
  type: string;
  category: string;
  status: string;
  period: Period;
  from: string;
  through: string;
  /** Route `receipt` value, or null when the query has none. */
  receipt: string | null;
  month: string;
  todayISO: string;
}

export const pageSize = 30;

// Search texts are kept per record object and per name map: ledger records are
// never changed in place, so an entry's text only changes with the names.
const searchCache = new WeakMap<Transaction, { names: ReadonlyMap<string, string>; text: string }>();

export function searchTextOf(t: Transaction, names: ReadonlyMap<string, string>): string {
  const hit = searchCache.get(t);
  if (hit && hit.names === names) return hit.text;
  // Plain concatenation: this runs for every entry on the first search of a large ledger.
  let text =
    (t.description ?? "") +
    " " +
    (t.person ?? "") +
    " " +
    (t.merchant ?? "") +
    " " +
    (t.sourceId ?? "") +
    " " +
    (t.itemCode ?? "") +
    " " +
    (t.barcode ?? "") +
    " " +
    (t.refund === true ? "refund" : "") +
    " " +
    (names.get(t.category) ?? "") +
    " " +
    t.date +
    " " +
    String(t.amount);
  if (t.tags) for (const tag of t.tags) text += " " + tag;
  text = text.toLowerCase();
  searchCache.set(t, { names, text });
  return text;
}

// The search texts of a whole list, position by position, so that a keystroke
// reads an array instead of looking every entry up. Kept per list object.
const listTexts = new WeakMap<readonly Transaction[], { names: ReadonlyMap<string, string>; texts: string[] }>();

function textsOf(list: readonly Transaction[], names: ReadonlyMap<string, string>, upTo = list.length): string[] {
  let entry = listTexts.get(list);
  if (!entry || entry.names !== names) {
    entry = { names, texts: [] };
    listTexts.set(list, entry);
  }
  const texts = entry.texts;
  for (let i = texts.length; i < upTo; i++) texts.push(searchTextOf(list[i], names));
  return texts;
}

/**
 * Works out the search texts of a list in small slices between other tasks, so
 * that the first keystroke of a search finds them ready. The result stops it.
 */
export function warmSearchTexts(list: readonly Transaction[], names: ReadonlyMap<string, string>, slice = 2000): () => void {
  let done = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const step = () => {
    done = Math.min(list.length, done + slice);
    textsOf(list, names, done);
    timer = done < list.length ? setTimeout(step, 0) : undefined;
  };
  timer = setTimeout(step, 0);
  return () => clearTimeout(timer);
}

export function categoryNames(categories: readonly { id: string; name: string }[]): Map<string, string> {
  const names = new Map<string, string>();
  for (const c of categories) names.set(c.id, c.name);
  return names;
}

export function filterTransactions(
  transactions: readonly Transaction[],
  f: TransactionFilters,
  names: ReadonlyMap<string, string>,
): Transaction[] {
  const query = f.search.trim().toLowerCase();
  const texts = query === "" ? null : textsOf(transactions, names);
  const monthPrefix = f.month + "-";
  const out: Transaction[] = [];
  for (let i = 0; i < transactions.length; i++) {
    const t = transactions[i];
    if (f.receipt !== null && t.receiptId !== f.receipt) continue;
    if (f.period === "month" && !t.date.startsWith(monthPrefix)) continue;
    if (f.period === "range" && ((f.from !== "" && t.date < f.from) || (f.through !== "" && t.date > f.through))) continue;
    if (f.type !== "" && t.type !== f.type) continue;
    if (f.category !== "" && t.category !== f.category) continue;
    if (f.status === "posted" && t.date > f.todayISO) continue;
    if (f.status === "future" && t.date <= f.todayISO) continue;
    if (f.status === "recurring" && !t.isRecurring) continue;
    if (texts !== null && !texts[i].includes(query)) continue;
    out.push(t);
  }
  return out;
}

/** Sorts in place, stably: equal entries keep ledger order. */
export function sortTransactions(list: Transaction[], order: SortOrder): Transaction[] {
  if (order === "newest") list.sort(newestFirst);
  else if (order === "oldest") list.sort(oldestFirst);
  else list.sort((a, b) => b.amount - a.amount);
  return list;
}

/**
 * Reverses the order of the runs of equal dates and keeps the order inside
 * each run: newest first with ledger order on a date becomes oldest first with
 * ledger order on a date, without comparing anything.
 */
export function reverseDateRuns(newestFirst: readonly Transaction[]): Transaction[] {
  const out: Transaction[] = [];
  let end = newestFirst.length;
  while (end > 0) {
    let start = end - 1;
    const date = newestFirst[start].date;
    while (start > 0 && newestFirst[start - 1].date === date) start--;
    for (let i = start; i < end; i++) out.push(newestFirst[i]);
    end = start;
  }
  return out;
}

export interface LedgerLists {
  /** The ledger's transactions in ledger order. */
  transactions: readonly Transaction[];
  /** The same, newest date first, ledger order within a date (the budget store's `sortedTransactions`). */
  newestFirst: readonly Transaction[];
}

/**
 * The matching entries in the screen's order. The date orders filter the
 * store's date-sorted list, so a keystroke in the search field sorts nothing.
 */
export function matchingTransactions(
  lists: LedgerLists,
  f: TransactionFilters,
  order: SortOrder,
  names: ReadonlyMap<string, string>,
): Transaction[] {
  if (order === "amount") return sortTransactions(filterTransactions(lists.transactions, f, names), "amount");
  const kept = filterTransactions(lists.newestFirst, f, names);
  return order === "newest" ? kept : reverseDateRuns(kept);
}

export function pageCount(count: number): number {
  return Math.ceil(count / pageSize);
}

export function pageOf<T>(list: readonly T[], page: number): T[] {
  return list.slice(page * pageSize, page * pageSize + pageSize);
}

/** The page to show once the page count changed. */
export function clampPage(page: number, count: number): number {
  return Math.min(page, Math.max(0, count - 1));
}

export function filtersActive(
  f: Pick<TransactionFilters, "receipt" | "type" | "category" | "search" | "status" | "period">,
): boolean {
  return f.receipt !== null || f.type !== "" || f.category !== "" || f.search !== "" || f.status !== "" || f.period !== "month";
}

export function countText(n: number): string {
  return n + " " + (n === 1 ? "entry" : "entries");
}

/** One value of a route query member; a repeated key counts by its first value. */
export function queryValue(value: unknown): string {
  if (Array.isArray(value)) return queryValue(value[0]);
  return typeof value === "string" ? value : "";
}

/** A query value that names one of the filter's options, else no filter ("" = all). */
export function optionValue(value: unknown, options: Iterable<string>): string {
  const text = queryValue(value);
  for (const option of options) if (option === text) return text;
  return "";
}

export const typeOptions = ["income", "expense", "savings"] as const;
export const statusOptions = ["posted", "future", "recurring"] as const;
