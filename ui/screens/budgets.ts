// The Budgets screen's own arithmetic: the order of the limits and their totals.
import { subtractAmounts, sumAmounts } from "../core/money";
import type { CategoryBudget } from "../core/engine";

export type BudgetTab = "expense" | "income" | "savings";

export const budgetTabs: readonly [BudgetTab, string][] = [
  ["expense", "Expenses"],
  ["income", "Income"],
  ["savings", "Savings"],
];

/** Closest to or past the limit first; categories without a limit after all limited ones. */
export function orderBudgets(budgets: readonly CategoryBudget[]): CategoryBudget[] {
  const key = (b: CategoryBudget) => (b.fraction === null ? -1 : b.fraction);
  return [...budgets].sort((a, b) => key(b) - key(a));
}

export interface LimitTotals {
  limit: number;
  spent: number;
  balance: number;
}

/** Totals over the limited categories only; null when no category has a limit. */
export function limitTotals(ordered: readonly CategoryBudget[]): LimitTotals | null {
  const limited = ordered.filter((b) => b.limit !== null);
  if (limited.length === 0) return null;
  const limit = sumAmounts(limited.map((b) => b.limit as number));
  const spent = sumAmounts(limited.map((b) => b.spent));
  return { limit, spent, balance: subtractAmounts(limit, spent) };
}

/** Width of the filled part of a limit's bar, in percent. */
export function barWidth(fraction: number): number {
  return 100 * Math.min(Math.max(fraction, 0), 1);
}
