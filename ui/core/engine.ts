// The budget engine: every figure a screen shows, computed from the ledger on
// each change with no cache. All sums run in whole cents. The month summary
// makes a fixed number of linear passes over the transactions.

import { addDays, addMonths, lastDayOfMonth } from "./dates";
import { fromCents, toCents } from "./money";
import type { Category, Ledger, Transaction } from "./records";
import { expandSchedules } from "./schedules";

export interface BudgetTotals {
  income: number;
  expense: number;
  savings: number;
  net: number;
  available: number;
  /** Percent of income set aside, one decimal; null without income. */
  savingsRate: number | null;
}

export interface BreakdownEntry {
  id: string;
  name: string;
  amount: number;
}

export interface CategoryBudget {
  category: Category;
  spent: number;
  carry: number;
  limit: number | null;
  remaining: number | null;
  fraction: number | null;
}

export interface TrendPoint extends BudgetTotals {
  period: string;
}

export interface MonthSummary {
  month: string;
  asOf: string;
  rows: Transaction[];
  future: Transaction[];
  actual: BudgetTotals;
  forecast: BudgetTotals;
  breakdown: BreakdownEntry[];
  positiveSpending: number;
  budgets: CategoryBudget[];
  trend: TrendPoint[];
}

type Entry = Pick<Transaction, "type" | "amount" | "refund">;
type CategorisedEntry = Pick<Transaction, "type" | "amount" | "refund" | "category" | "date">;

function signedCents(entry: Entry): number {
  const cents = toCents(entry.amount);
  return entry.type === "expense" && entry.refund === true ? -cents : cents;
}

/** The entry's amount, negative for a refund on an expense. */
export function signedAmount(entry: Entry): number {
  return entry.type === "expense" && entry.refund === true ? -entry.amount : entry.amount;
}

function totalsFromCents(income: number, expense: number, savings: number): BudgetTotals {
  const net = income - expense;
  return {
    income: fromCents(income),
    expense: fromCents(expense),
    savings: fromCents(savings),
    net: fromCents(net),
    available: fromCents(net - savings),
    // Math.round takes halves upwards: 62.5 tenths of a percent show as 6.3.
    savingsRate: income > 0 ? Math.round((savings * 1000) / income) / 10 : null,
  };
}

/** Adds each entry's signed cents to `sums`: [income, expense, savings]. */
function addByType(entries: readonly Entry[], sums: number[]): void {
  for (const entry of entries) {
    const cents = signedCents(entry);
    if (entry.type === "income") sums[0] += cents;
    else if (entry.type === "expense") sums[1] += cents;
    else if (entry.type === "savings") sums[2] += cents;
  }
}

export function computeTotals(entries: readonly Entry[]): BudgetTotals {
  const sums = [0, 0, 0];
  addByType(entries, sums);
  return totalsFromCents(sums[0], sums[1], sums[2]);
}

let collator: Intl.Collator | null = null;

/** Names in the user's collation order. The collator takes milliseconds to create, so only a tie creates it. */
function compareNames(a: string, b: string): number {
  collator ??= new Intl.Collator();
  return collator.compare(a, b);
}

/** Spending per category of the expense entries, largest first, then by name. */
export function expenseBreakdown(entries: readonly CategorisedEntry[], categories: readonly Category[]): BreakdownEntry[] {
  const sums = new Map<string, number>();
  for (const entry of entries) {
    if (entry.type !== "expense") continue;
    sums.set(entry.category, (sums.get(entry.category) ?? 0) + signedCents(entry));
  }
  const names = new Map<string, string>();
  for (const category of categories) if (!names.has(category.id)) names.set(category.id, category.name);
  const rows = [...sums].map(([id, cents]) => ({ id, name: names.get(id) ?? "Uncategorized", cents }));
  rows.sort((a, b) => b.cents - a.cents || compareNames(a.name, b.name));
  return rows.map(({ id, name, cents }) => ({ id, name, amount: fromCents(cents) }));
}

/** year × 12 + (month − 1), from a "YYYY-MM" or "YYYY-MM-DD" text. */
export function monthIndex(text: string): number {
  const year =
    (text.charCodeAt(0) - 48) * 1000 + (text.charCodeAt(1) - 48) * 100 + (text.charCodeAt(2) - 48) * 10 + (text.charCodeAt(3) - 48);
  const month = (text.charCodeAt(5) - 48) * 10 + (text.charCodeAt(6) - 48);
  return year * 12 + month - 1;
}

function carryCents(limitCents: number, month: number, start: number | null, spentCents: (index: number) => number): number {
  if (start === null) return 0;
  let carry = 0;
  for (let index = start; index < month; index++) carry = limitCents + carry - spentCents(index);
  return carry;
}

/**
 * What a rollover category carries into a month: from the start month on, each
 * month adds its limit and takes off its spending. Not bounded below or above.
 */
export function rolloverCarry(
  baseLimit: number,
  month: number,
  startMonth: number | null | undefined,
  spendingOf: (index: number) => number,
): number {
  return fromCents(carryCents(toCents(baseLimit), month, startMonth ?? null, (index) => toCents(spendingOf(index))));
}

interface Spending {
  /** Cents by month index, kept only where the carry needs the history. */
  byMonth: Map<number, number> | null;
  inMonth: number;
  earliest: number | null;
}

/** Collects expense spending per category up to the target month, then gives the budgets. */
class BudgetSpending {
  private readonly spending = new Map<string, Spending>();
  /** The spending of the rollover categories alone, which earlier months feed. */
  readonly rollover = new Map<string, Spending>();
  /** Whether any category carries a rollover, and so needs months before the target. */
  anyHistory = false;
  /**
   * The first day from which rollover spending matters: the earliest start month
   * when every rollover category names one, else "" (every earlier entry counts).
   */
  historyFrom = "";

  constructor(
    private readonly categories: readonly Category[],
    private readonly target: number,
  ) {
    for (const category of categories) {
      if (category.type !== "expense" || this.spending.has(category.id)) continue;
      const history = category.rollover === true && category.budgetLimit !== undefined && category.budgetLimit !== null;
      const own: Spending = { byMonth: history ? new Map() : null, inMonth: 0, earliest: null };
      this.spending.set(category.id, own);
      if (history) {
        this.rollover.set(category.id, own);
        const from = category.rolloverFrom === undefined ? "" : category.rolloverFrom + "-01";
        if (!this.anyHistory || from < this.historyFrom) this.historyFrom = from;
        this.anyHistory = true;
      }
    }
  }

  /** An expense entry of a month before the target, in a rollover category (`own`, from `rollover`). */
  addEarlier(own: Spending, entry: CategorisedEntry): void {
    const index = monthIndex(entry.date);
    const cents = signedCents(entry);
    if (own.earliest === null || index < own.earliest) own.earliest = index;
    own.byMonth!.set(index, (own.byMonth!.get(index) ?? 0) + cents);
  }

  /** One expense entry's signed cents in a month. */
  add(category: string, index: number, cents: number): void {
    // Spending after the month changes neither the month nor what it carries in.
    if (index > this.target) return;
    const own = this.spending.get(category);
    if (!own) return;
    if (index === this.target) own.inMonth += cents;
    if (own.earliest === null || index < own.earliest) own.earliest = index;
    if (own.byMonth) own.byMonth.set(index, (own.byMonth.get(index) ?? 0) + cents);
  }

  budgets(): CategoryBudget[] {
    const budgets: CategoryBudget[] = [];
    for (const category of this.categories) {
      if (category.type !== "expense") continue;
      const own = this.spending.get(category.id)!;
      const base = category.budgetLimit;
      let carry = 0;
      if (own.byMonth && base !== undefined && base !== null) {
        const start = category.rolloverFrom !== undefined ? monthIndex(category.rolloverFrom) : own.earliest;
        const byMonth = own.byMonth;
        carry = carryCents(toCents(base), this.target, start, (index) => byMonth.get(index) ?? 0);
      }
      const limit = base !== undefined && base !== null ? toCents(base) + carry : null;
      const spent = own.inMonth;
      let fraction: number | null = null;
      if (limit !== null) {
        if (limit > 0) fraction = Math.max(0, spent / limit);
        else fraction = spent > 0 || limit < 0 ? 1 : 0;
      }
      budgets.push({
        category,
        spent: fromCents(spent),
        carry: fromCents(carry),
        limit: limit === null ? null : fromCents(limit),
        remaining: limit === null ? null : fromCents(limit - spent),
        fraction,
      });
    }
    return budgets;
  }
}

/** Limits, carries and spending of every expense category for the month, in list order. */
export function computeBudgets(categories: readonly Category[], entries: readonly CategorisedEntry[], month: string): CategoryBudget[] {
  const spending = new BudgetSpending(categories, monthIndex(month));
  for (const entry of entries) {
    if (entry.type === "expense") spending.add(entry.category, monthIndex(entry.date), signedCents(entry));
  }
  return spending.budgets();
}

/** The day of the month of a "YYYY-MM-DD" date. */
function dayOfMonth(date: string): number {
  return (date.charCodeAt(8) - 48) * 10 + (date.charCodeAt(9) - 48);
}

/**
 * Entries of one month in order of their day of the month (`days`, 1–31), latest
 * first when `latestFirst`; entries of one day keep their order.
 */
function byDayOfMonth<T>(entries: readonly T[], days: readonly number[], latestFirst: boolean): T[] {
  // A counting sort: the days are few, the entries many.
  const next = new Array<number>(33).fill(0);
  for (let i = 0; i < days.length; i++) next[latestFirst ? 32 - days[i] : days[i]]++;
  let at = 0;
  for (let d = 0; d < 33; d++) {
    const count = next[d];
    next[d] = at;
    at += count;
  }
  const out = new Array<T>(entries.length);
  for (let i = 0; i < entries.length; i++) out[next[latestFirst ? 32 - days[i] : days[i]]++] = entries[i];
  return out;
}

/** Two lists each in date order merged into one; on a date, `a`'s entries come first. */
function mergeByDate(a: readonly Transaction[], b: readonly Transaction[]): Transaction[] {
  const out = new Array<Transaction>(a.length + b.length);
  let i = 0;
  let j = 0;
  let k = 0;
  while (i < a.length && j < b.length) out[k++] = a[i].date <= b[j].date ? a[i++] : b[j++];
  while (i < a.length) out[k++] = a[i++];
  while (j < b.length) out[k++] = b[j++];
  return out;
}

/** Everything the month's screens show, for the ledger as it stands on `asOf`. */
export function summarizeMonth(ledger: Ledger, month: string, asOf: string): MonthSummary {
  const first = month + "-01";
  const last = lastDayOfMonth(month);
  const target = monthIndex(month);

  // One pass over the transactions: the posted ones feed the six trend months
  // (the last is the month itself), the rows and the budgets. Dates compare as
  // text; only those inside the trend months need their month read.
  const windowStart = addMonths(month, -5) + "-01";
  const trendCents = new Array<number>(18).fill(0);
  const rows: Transaction[] = [];
  const rowDays: number[] = [];
  const laterInMonth: Transaction[] = [];
  const laterDays: number[] = [];
  const spending = new BudgetSpending(ledger.categories, target);
  const history = spending.anyHistory;
  const rollover = spending.rollover;
  const historyFrom = spending.historyFrom;
  // Before this day an entry counts for nothing the month shows; most of a long
  // ledger lies there, and one comparison settles it.
  const from = history && historyFrom < windowStart ? historyFrom : windowStart;
  const transactions = ledger.transactions;
  for (let i = 0; i < transactions.length; i++) {
    const entry = transactions[i];
    const date = entry.date;
    if (date < from) continue;
    if (date > asOf) {
      if (date >= first && date <= last) {
        laterInMonth.push(entry);
        laterDays.push(dayOfMonth(date));
      }
      continue;
    }
    if (date < windowStart) {
      // Earlier months matter only to the carry of rollover categories.
      if (history && entry.type === "expense" && date >= historyFrom) {
        const own = rollover.get(entry.category);
        if (own !== undefined) spending.addEarlier(own, entry);
      }
      continue;
    }
    const index = monthIndex(date);
    const k = index - target + 5;
    if (k > 5) continue;
    const type = entry.type;
    const cents = signedCents(entry);
    if (k === 5) {
      rows.push(entry);
      rowDays.push(dayOfMonth(date));
    }
    trendCents[k * 3 + (type === "income" ? 0 : type === "expense" ? 1 : 2)] += cents;
    if (type === "expense") spending.add(entry.category, index, cents);
  }
  const posted = byDayOfMonth(rows, rowDays, true);

  const dayAfter = addDays(asOf, 1);
  // Schedule entries come in date order; on a date the ledger's own entries go first.
  const scheduled = expandSchedules(ledger.recurringTransactions, dayAfter > first ? dayAfter : first, last);
  const future = mergeByDate(byDayOfMonth(laterInMonth, laterDays, false), scheduled);

  const actual = totalsFromCents(trendCents[15], trendCents[16], trendCents[17]);
  // Sums in cents are exact, so the forecast adds the future to the month's totals.
  const forecastCents = trendCents.slice(15, 18);
  addByType(future, forecastCents);
  const breakdown = expenseBreakdown(posted, ledger.categories);
  let positive = 0;
  for (const item of breakdown) if (item.amount > 0) positive += toCents(item.amount);

  const trend: TrendPoint[] = [];
  for (let k = 0; k < 6; k++) {
    trend.push({
      period: addMonths(month, k - 5),
      ...totalsFromCents(trendCents[k * 3], trendCents[k * 3 + 1], trendCents[k * 3 + 2]),
    });
  }

  return {
    month,
    asOf,
    rows: posted,
    future,
    actual,
    forecast: totalsFromCents(forecastCents[0], forecastCents[1], forecastCents[2]),
    breakdown,
    positiveSpending: fromCents(positive),
    budgets: spending.budgets(),
    trend,
  };
}
