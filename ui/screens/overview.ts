// What the Overview and EntryRow show, worked out from the ledger and the month
// summary: the upcoming list, breakdown shares, trend bars and entry signs.
import { oldestFirst } from "../core/dateOrder";
import { addDays } from "../core/dates";
import { toCents } from "../core/money";
import { expandSchedules } from "../core/schedules";
import type { Ledger, Transaction } from "../core/records";

export const minus = "\u2212";

export function isEmptyLedger(ledger: Pick<Ledger, "transactions" | "recurringTransactions">): boolean {
  return ledger.transactions.length === 0 && ledger.recurringTransactions.length === 0;
}

export const upcomingWindowDays = 31;
export const upcomingLimit = 4;

/**
 * The upcoming list: in the current month the next 31 days of entries and
 * schedule occurrences (ledger entries first on a shared date), otherwise the
 * first of the month summary's future entries.
 */
export function upcomingEntries(
  ledger: Pick<Ledger, "transactions" | "recurringTransactions">,
  todayISO: string,
  month: string,
  future: readonly Transaction[],
): Transaction[] {
  if (month !== todayISO.slice(0, 7)) return future.slice(0, upcomingLimit);
  const first = addDays(todayISO, 1);
  const last = addDays(todayISO, upcomingWindowDays);
  const list: Transaction[] = ledger.transactions.filter((t) => t.date > todayISO && t.date <= last);
  list.push(...expandSchedules(ledger.recurringTransactions, first, last));
  // Array sort is stable, so equal dates keep ledger entries before schedule ones.
  list.sort(oldestFirst);
  return list.slice(0, upcomingLimit);
}

export function upcomingHeading(month: string, todayISO: string): string {
  return month === todayISO.slice(0, 7) ? "Next 31 days" : "Coming up";
}

/** Signed amount text of an upcoming item: "+" for income or a refund, "−" otherwise. */
export function upcomingAmount(entry: Pick<Transaction, "type" | "refund" | "amount">, money: (v: number) => string) {
  const plus = entry.type === "income" || entry.refund === true;
  return (plus ? "+" : minus) + money(entry.amount);
}

export function upcomingClass(entry: Pick<Transaction, "type" | "refund">): string {
  if (entry.refund) return "";
  return entry.type === "income" ? "positive" : entry.type === "savings" ? "saved" : "";
}

/** Share of positive spending, to the nearest whole percent (halves up), or "Credit" below zero. */
export function breakdownShare(amount: number, positiveSpending: number): string {
  if (amount < 0) return "Credit";
  const part = BigInt(toCents(amount));
  const whole = BigInt(toCents(positiveSpending) || 100);
  // floor(part / whole × 100 + 1/2), exactly.
  const percent = (part * 200n + whole) / (whole * 2n);
  return percent.toString() + "%";
}

/** Band segment widths in percent: proportional to max(0, amount). */
export function bandWidths(amounts: readonly number[]): number[] {
  const cents = amounts.map((a) => Math.max(0, toCents(a)));
  const total = cents.reduce((s, c) => s + c, 0);
  return cents.map((c) => (total > 0 ? (c / total) * 100 : 0));
}

export function trendScale(expenses: readonly number[]): number {
  return Math.max(1, ...expenses);
}

/** Bar height in percent of the bar area. */
export function trendBarHeight(expense: number, scale: number): number {
  return Math.max(2, (expense / scale) * 76);
}

export type EntryIcon =
  | "bank"
  | "buildings"
  | "wallet"
  | "house"
  | "car"
  | "basket"
  | "lightning"
  | "first-aid"
  | "music"
  | "bag"
  | "bicycle"
  | "piggy"
  | "tag";

const categoryIcons: Record<string, EntryIcon> = {
  "1": "bank",
  "2": "buildings",
  "3": "wallet",
  "5": "house",
  "6": "car",
  "7": "basket",
  "8": "lightning",
  "9": "first-aid",
  "10": "music",
  "11": "bag",
  "12": "bicycle",
};

export function entryIcon(entry: Pick<Transaction, "type" | "category">): EntryIcon {
  if (entry.type === "savings") return "piggy";
  return Object.hasOwn(categoryIcons, entry.category) ? categoryIcons[entry.category] : "tag";
}

/** The sign before an EntryRow amount: "+" income or refund, "−" expense, none for savings. */
export function entrySign(entry: Pick<Transaction, "type" | "refund">): string {
  if (entry.type === "income" || entry.refund === true) return "+";
  return entry.type === "expense" ? minus : "";
}

export function entryValueClass(entry: Pick<Transaction, "type" | "refund">): string {
  if (entry.type === "income" || entry.refund === true) return "positive";
  return entry.type === "savings" ? "saved" : "";
}

/** The small line of an EntryRow: refund, person, category and (unless compact) tags. */
export function entryDetail(
  entry: Pick<Transaction, "refund" | "person" | "tags">,
  categoryName: string,
  compact: boolean,
): string {
  let text = "";
  if (entry.refund) text += "Refund · ";
  if (entry.person) text += entry.person + " · ";
  text += categoryName;
  if (!compact && entry.tags && entry.tags.length > 0) text += " · " + entry.tags.join(" · ");
  return text;
}

export function entryNote(entry: Pick<Transaction, "type">, forecast: boolean): string {
  if (forecast) return "Planned";
  return entry.type === "savings" ? "Saved" : "";
}
