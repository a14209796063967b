import { describe, expect, it } from "vitest";
import type { CategoryBudget } from "../core/engine";
import type { Category } from "../core/records";
import { barWidth, limitTotals, orderBudgets } from "./budgets";

function line(id: string, spent: number, limit: number | null): CategoryBudget {
  const category = { id, name: id, type: "expense", color: "#000000" } as Category;
  const remaining = limit === null ? null : Math.round((limit - spent) * 100) / 100;
  const fraction = limit === null ? null : limit > 0 ? Math.max(0, spent / limit) : spent > 0 || limit < 0 ? 1 : 0;
  return { category, spent, carry: 0, limit, remaining, fraction };
}

describe("budget order and totals", () => {
  it("puts the most used limit first and uncapped categories last, ledger order among equals", () => {
    const list = [
      line("other", 68.95, null),
      line("housing", 1650, 1800),
      line("unused", 0, 100),
      line("food", 700, 650),
      line("also-uncapped", 5, null),
      line("unused-too", 0, 50),
    ];
    expect(orderBudgets(list).map((b) => b.category.id)).toEqual([
      "food",
      "housing",
      "unused",
      "unused-too",
      "other",
      "also-uncapped",
    ]);
  });

  it("totals only the limited categories, exactly in cents", () => {
    const totals = limitTotals([line("food", 700, 650), line("housing", 1650, 1800), line("other", 68.95, null)]);
    expect(totals).toEqual({ limit: 2450, spent: 2350, balance: 100 });
    expect(limitTotals([line("a", 0.1, 0.2), line("b", 0.2, 0.1)])).toEqual({ limit: 0.3, spent: 0.3, balance: 0 });
    expect(limitTotals([line("other", 10, null)])).toBeNull();
  });

  it("fills the bar up to the limit and never below empty", () => {
    expect(barWidth(0.5)).toBe(50);
    expect(barWidth(1.08)).toBe(100);
    expect(barWidth(0)).toBe(0);
  });
});
