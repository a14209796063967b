import { describe, expect, test } from "vitest";
import { createEmptyLedger, type Ledger, type Transaction } from "./records";
import { categoryMessages, categoriesOfType, savedCategory, withoutCategory } from "./categoryEdits";

const entry = (category: string, date = "2025-01-02") =>
  ({ id: "t-" + category, amount: 1, type: "expense", category, description: "", date, isRecurring: false }) as Transaction;

function ledgerUsing(...categories: string[]): Ledger {
  return { ...createEmptyLedger(), transactions: categories.map((c) => entry(c, "2001-05-05")) };
}

describe("category rules", () => {
  test("names are unique per type, ignoring case and surrounding spaces", () => {
    const ledger = createEmptyLedger();
    expect(() => savedCategory(ledger, { id: "n", name: "  housing ", type: "expense" })).toThrow(
      categoryMessages.duplicate,
    );
    const { ledger: next, category } = savedCategory(ledger, { id: "n", name: "  housing ", type: "savings" });
    expect(category.name).toBe("housing");
    expect(next.categories.at(-1)).toEqual(category);
    // Renaming a category to its own name in another case passes its own check.
    expect(savedCategory(ledger, { id: "5", name: "HOUSING", type: "expense" }).ledger.categories[4].name).toBe(
      "HOUSING",
    );
  });

  test("a category in use keeps its type; one not in use may change it", () => {
    const free = savedCategory(createEmptyLedger(), { id: "6", name: "Transportation", type: "savings" }).ledger;
    expect(categoriesOfType(free, "savings").map((c) => c.id)).toContain("6");
    expect(categoriesOfType(free, "expense").map((c) => c.id)).not.toContain("6");
    // Use long ago still counts, and by a schedule too.
    expect(() => savedCategory(ledgerUsing("6"), { id: "6", name: "Transportation", type: "savings" })).toThrow(
      categoryMessages.typeInUse,
    );
    const withRule: Ledger = {
      ...createEmptyLedger(),
      recurringTransactions: [
        { id: "r", amount: 1, type: "expense", category: "6", description: "", startDate: "2025-01-01", frequency: "monthly" },
      ],
    };
    expect(() => savedCategory(withRule, { id: "6", name: "Transportation", type: "savings" })).toThrow(
      categoryMessages.typeInUse,
    );
    // A duplicate name is reported before the type change.
    expect(() => savedCategory(ledgerUsing("6"), { id: "6", name: "emergency fund", type: "savings" })).toThrow(
      categoryMessages.duplicate,
    );
  });

  test("deleting refuses a category in use and removes one that is not", () => {
    expect(() => withoutCategory(ledgerUsing("7"), "7")).toThrow(categoryMessages.deleteInUse);
    const next = withoutCategory(ledgerUsing("7"), "8");
    expect(next.categories.map((c) => c.id)).not.toContain("8");
    expect(withoutCategory(next, "nothing").categories).toHaveLength(16);
  });
});
