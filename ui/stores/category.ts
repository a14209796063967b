// The category store: a view of the ledger's categories; every change is a
// commit through the budget store.
import { defineStore } from "pinia";
import { computed } from "vue";
import { newId } from "../core/records";
import type { Category, EntryType } from "../core/records";
import { categoriesOfType, categoryInUse, savedCategory, withoutCategory } from "../core/categoryEdits";
import { overlay } from "../core/budget";
import { useBudget } from "./budget";

export const useCategories = defineStore("category", () => {
  const budget = useBudget();
  const categories = computed(() => budget.data.categories);
  const ofType = (type: EntryType) => categoriesOfType(budget.data, type);
  const expenseCategories = computed(() => ofType("expense"));

  function save(fields: Record<string, unknown>): Category {
    const { ledger, category } = savedCategory(budget.data, fields);
    budget.commit(ledger);
    return category;
  }

  return {
    categories,
    ofType,
    incomeCategories: computed(() => ofType("income")),
    expenseCategories,
    savingsCategories: computed(() => ofType("savings")),
    regularExpenseCategories: expenseCategories,
    used: (id: string) => categoryInUse(budget.data, id),
    getCategoryById: (id: string) => budget.data.categories.find((c) => c.id === id),
    addCategory: (fields: Partial<Category>) => save({ ...fields, id: newId() }),
    updateCategory: (id: string, changes: Partial<Category>): Category | undefined => {
      const old = budget.data.categories.find((c) => c.id === id);
      if (!old) return undefined;
      return save({ ...overlay(old, changes as Record<string, unknown>), id: old.id });
    },
    deleteCategory: (id: string) => budget.commit(withoutCategory(budget.data, id)),
    loadFromLocalStorage: (postDue = true) => budget.loadFromLocalStorage(postDue),
  };
});
