// Small ledgers for the receipt tests: the default categories plus whatever a test adds.

import { createEmptyLedger, type Category, type Ledger, type Transaction } from "../../core/records";

let counter = 0;

/** A transaction with the record defaults; `fields` override them. */
export function entry(fields: Partial<Transaction>): Transaction {
  counter += 1;
  return {
    id: "t" + counter,
    amount: 1,
    type: "expense",
    category: "12",
    description: "",
    date: "2025-01-15",
    isRecurring: false,
    ...fields,
  };
}

/** The default categories, then `categories`, with `transactions`. */
export function ledgerWith(transactions: Transaction[] = [], categories: Category[] = []): Ledger {
  const ledger = createEmptyLedger();
  return { ...ledger, categories: [...ledger.categories, ...categories], transactions };
}

export function expenseCategory(id: string, name: string): Category {
  return { id, name, type: "expense", color: "#0F4C3A" };
}
