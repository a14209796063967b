// The category store's rules on top of the record schema: unique names per
// type, and categories in use keep their type and stay.
import { CategorySchema } from "./records";
import type { Category, EntryType, Ledger } from "./records";
import { requireRules } from "./rules";

export const categoryMessages = {
  duplicate: "That category already exists.",
  typeInUse: "A category in use cannot change type.",
  deleteInUse: "Move the entries and schedules in this category before deleting it.",
} as const;

export function categoryInUse(ledger: Ledger, id: string): boolean {
  return (
    ledger.transactions.some((t) => t.category === id) || ledger.recurringTransactions.some((r) => r.category === id)
  );
}

export function categoriesOfType(ledger: Ledger, type: EntryType): Category[] {
  return ledger.categories.filter((c) => c.type === type);
}

/** Whether another category (another id) of the same type has this category's name, in any letter case. */
export function categoryNameTaken(ledger: Ledger, category: Category): boolean {
  const name = category.name.toLowerCase();
  return ledger.categories.some((o) => o.id !== category.id && o.type === category.type && o.name.toLowerCase() === name);
}

/** The ledger with the category saved, and the saved category; throws on a broken rule. */
export function savedCategory(ledger: Ledger, fields: Record<string, unknown>): { ledger: Ledger; category: Category } {
  const c = requireRules(CategorySchema, fields) as Category;
  if (categoryNameTaken(ledger, c)) throw new Error(categoryMessages.duplicate);
  const at = ledger.categories.findIndex((o) => o.id === c.id);
  if (at >= 0 && ledger.categories[at].type !== c.type && categoryInUse(ledger, c.id)) {
    throw new Error(categoryMessages.typeInUse);
  }
  const categories = ledger.categories.slice();
  if (at >= 0) categories[at] = c;
  else categories.push(c);
  return { ledger: { ...ledger, categories }, category: c };
}

export function withoutCategory(ledger: Ledger, id: string): Ledger {
  if (categoryInUse(ledger, id)) throw new Error(categoryMessages.deleteInUse);
  return { ...ledger, categories: ledger.categories.filter((c) => c.id !== id) };
}
