// The category dialog's working values and the fields it saves.
import { parseAmountInput } from "../core/money";
import type { Category, EntryType, Transaction } from "../core/records";

export const defaultCategoryColor = "#3478d4";
export const nameMissingMessage = "Name your category.";

export interface CategoryDraft {
  type: EntryType;
  name: string;
  color: string;
  limitText: string;
  carry: boolean;
  carryFrom: string;
}

/** The month of the earliest entry in a category, or undefined when none uses it. */
function earliestMonth(transactions: readonly Transaction[], id: string): string | undefined {
  let first: string | undefined;
  for (const t of transactions) {
    if (t.category === id && (first === undefined || t.date < first)) first = t.date;
  }
  return first?.slice(0, 7);
}

export function initialCategoryDraft(
  category: Category | undefined,
  kind: EntryType | undefined,
  month: string,
  transactions: readonly Transaction[],
): CategoryDraft {
  if (!category) {
    return { type: kind ?? "expense", name: "", color: defaultCategoryColor, limitText: "", carry: false, carryFrom: month };
  }
  const carryFrom =
    category.rolloverFrom ?? (category.rollover ? earliestMonth(transactions, category.id) : undefined) ?? month;
  return {
    type: category.type,
    name: category.name,
    color: category.color,
    limitText: category.budgetLimit !== undefined ? category.budgetLimit.toFixed(2) : "",
    carry: category.rollover === true,
    carryFrom,
  };
}

export interface CategoryFields {
  type: EntryType;
  name: string;
  color: string;
  budgetLimit: number | undefined;
  rollover: boolean;
  rolloverFrom: string | undefined;
}

/**
 * The fields to save, the limit tested before the name. Absent limit and start
 * month stay named (as undefined) so an edit removes them from the category.
 */
export function categoryFields(d: CategoryDraft): CategoryFields {
  const limit = d.type === "expense" && d.limitText.trim() !== "" ? parseAmountInput(d.limitText) : undefined;
  const carrying = limit !== undefined && d.carry;
  if (d.name.trim() === "") throw new Error(nameMissingMessage);
  return {
    type: d.type,
    name: d.name,
    color: d.color,
    budgetLimit: limit,
    rollover: carrying,
    rolloverFrom: carrying ? d.carryFrom : undefined,
  };
}
