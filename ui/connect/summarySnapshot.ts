// The summary snapshot "plumobudget.summary.v1": one month's posted totals and
// spending by category, optionally with six months of totals. It is the whole of
// what an assistant sees in summary mode, so the builder emits nothing else and the
// strict reader refuses any member it does not know. Pure TypeScript: the Personal
// AI screen and the connector share it.

import type { MonthSummary } from "../core/engine";
import { LIMITS, PATTERNS } from "../core/records";
import { z } from "../core/rules";

export const SUMMARY_FORMAT = "plumobudget.summary.v1";
/** The largest snapshot file anyone stores or reads. */
export const MAX_SUMMARY_BYTES = 524_288;

export interface PostedTotals {
  income: number;
  spent: number;
  setAside: number;
  available: number;
}

export interface SpendingRow {
  category: string;
  amount: number;
}

export interface HistoryMonth {
  month: string;
  income: number;
  spent: number;
  setAside: number;
}

export interface SummarySnapshot {
  format: typeof SUMMARY_FORMAT;
  currency: string;
  month: string;
  asOf: string;
  posted: PostedTotals;
  spending: SpendingRow[];
  history?: HistoryMonth[];
}

/**
 * The snapshot of a month summary. Without names the categories read
 * "Category 1", "Category 2", … in the breakdown's order (largest first).
 */
export function buildSummarySnapshot(
  summary: MonthSummary,
  currency: string,
  includeNames: boolean,
  includeHistory: boolean,
): SummarySnapshot {
  const { actual } = summary;
  const snapshot: SummarySnapshot = {
    format: SUMMARY_FORMAT,
    currency,
    month: summary.month,
    asOf: summary.asOf,
    posted: { income: actual.income, spent: actual.expense, setAside: actual.savings, available: actual.available },
    spending: summary.breakdown.map((row, i) => ({
      category: includeNames ? row.name : "Category " + (i + 1),
      amount: row.amount,
    })),
  };
  if (includeHistory) {
    snapshot.history = summary.trend.map((point) => ({
      month: point.period,
      income: point.income,
      spent: point.expense,
      setAside: point.savings,
    }));
  }
  return snapshot;
}

/** The text form wherever a snapshot leaves the builder: two-space JSON, no final newline. */
export function summarySnapshotText(snapshot: SummarySnapshot): string {
  return JSON.stringify(snapshot, null, 2);
}

const MonthForm = z.string().regex(/^\d{4}-(?:0[1-9]|1[0-2])$/);
const Finite = z.number().finite();

const SnapshotRules = z.strictObject({
  format: z.literal(SUMMARY_FORMAT),
  currency: z.string().regex(PATTERNS.currency),
  month: MonthForm,
  // Form only: a snapshot is what the application wrote, not a date to check.
  asOf: z.string().regex(/^\d{4}-\d{2}-\d{2}$/),
  posted: z.strictObject({ income: Finite, spent: Finite, setAside: Finite, available: Finite }),
  spending: z.array(z.strictObject({ category: z.string().max(LIMITS.categoryName), amount: Finite })).max(1000),
  history: z.array(z.strictObject({ month: MonthForm, income: Finite, spent: Finite, setAside: Finite })).max(6).optional(),
});

/**
 * Reads a snapshot's text strictly: JSON whose every object holds exactly the
 * members above. Returns the value read, unchanged; throws on anything else.
 */
export function readSummarySnapshot(text: string): SummarySnapshot {
  const value: unknown = JSON.parse(text);
  if (!SnapshotRules.safeParse(value).success) throw new Error("not a summary snapshot");
  return value as SummarySnapshot;
}
