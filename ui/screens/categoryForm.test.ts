import { describe, expect, it } from "vitest";
import type { Category, Transaction } from "../core/records";
import { categoryFields, initialCategoryDraft } from "./categoryForm";

const pets: Category = { id: "c1", name: "Pets", type: "expense", color: "#AA0000", budgetLimit: 80, rollover: true };
const entries = [
  { id: "t2", date: "2025-03-04", category: "c1" },
  { id: "t1", date: "2024-11-20", category: "c1" },
  { id: "t3", date: "2023-01-01", category: "other" },
] as Transaction[];

describe("category dialog values", () => {
  it("starts a new category with the preset type, blue and the selected month", () => {
    expect(initialCategoryDraft(undefined, "savings", "2025-06", entries)).toEqual({
      type: "savings",
      name: "",
      color: "#3478d4",
      limitText: "",
      carry: false,
      carryFrom: "2025-06",
    });
    expect(initialCategoryDraft(undefined, undefined, "2025-06", []).type).toBe("expense");
  });

  it("proposes the month of the earliest entry for rollover without a start month", () => {
    const d = initialCategoryDraft(pets, undefined, "2025-06", entries);
    expect(d).toMatchObject({ limitText: "80.00", carry: true, carryFrom: "2024-11" });
    expect(initialCategoryDraft(pets, undefined, "2025-06", []).carryFrom).toBe("2025-06");
    expect(initialCategoryDraft({ ...pets, rolloverFrom: "2025-01" }, undefined, "2025-06", entries).carryFrom).toBe(
      "2025-01",
    );
  });
});

describe("category fields", () => {
  const base = { type: "expense" as const, name: "Pets", color: "#3478d4", limitText: "", carry: true, carryFrom: "2025-02" };

  it("saves no limit, no rollover and no start month when the limit is blank", () => {
    for (const limitText of ["", "   "]) {
      expect(categoryFields({ ...base, limitText })).toEqual({
        type: "expense",
        name: "Pets",
        color: "#3478d4",
        budgetLimit: undefined,
        rollover: false,
        rolloverFrom: undefined,
      });
    }
  });

  it("keeps the limit and rollover only for expenses", () => {
    expect(categoryFields({ ...base, limitText: "120.5" })).toMatchObject({
      budgetLimit: 120.5,
      rollover: true,
      rolloverFrom: "2025-02",
    });
    expect(categoryFields({ ...base, type: "income", limitText: "120" })).toMatchObject({
      budgetLimit: undefined,
      rollover: false,
    });
  });

  it.each([
    ["0", "Pets", "Enter an amount between 0.01 and 1,000,000,000."],
    ["1.234", "Pets", "Use a number with up to two decimal places."],
    ["abc", "  ", "Use a number with up to two decimal places."],
    ["", "  ", "Name your category."],
  ])("limit %j with name %j fails with %s", (limitText, name, message) => {
    expect(() => categoryFields({ ...base, limitText, name })).toThrow(message);
  });
});
