// Small ledgers for the screen tests.
import { createDefaultCategories, type Ledger, type Schedule, type Transaction } from "../../core/records";

let seq = 0;
export function tx(date: string, amount: number, more: Partial<Transaction> = {}): Transaction {
  seq += 1;
  return {
    id: "t" + seq,
    date,
    amount,
    type: "expense",
    category: "7",
    description: "",
    isRecurring: false,
    ...more,
  } as Transaction;
}

export function schedule(more: Partial<Schedule>): Schedule {
  return {
    id: "rule-" + ++seq,
    amount: 30,
    type: "expense",
    category: "10",
    description: "Gym",
    startDate: "2026-01-25",
    frequency: "monthly",
    ...more,
  } as Schedule;
}

export function ledger(transactions: Transaction[], recurringTransactions: Schedule[] = []): Ledger {
  return {
    transactions,
    recurringTransactions,
    categories: createDefaultCategories(),
    settings: { currency: "USD", startOfWeek: 0, defaultCategories: true },
  };
}

/** March 2026 seen on the 10th: posted income and spending, a refund, a future bill and a gym schedule. */
export function marchLedger(): Ledger {
  return ledger(
    [
      tx("2026-03-01", 3000, { id: "pay", type: "income", category: "1", description: "Paycheck" }),
      tx("2026-03-02", 1200, { id: "rent", category: "5", description: "Rent" }),
      tx("2026-03-05", 80.25, { id: "groceries", description: "Groceries", tags: ["weekly", "family"] }),
      tx("2026-03-06", 20, { id: "refund", description: "Returned", refund: true }),
      tx("2026-03-08", 100, { id: "save", type: "savings", category: "13", description: "" }),
      tx("2026-03-20", 50, { id: "power", category: "8", description: "Power bill" }),
      tx("2026-02-10", 400, { id: "feb", category: "11", description: "Coat" }),
      tx("2026-01-10", 800, { id: "jan", category: "6", description: "Car repair" }),
    ],
    [schedule({ id: "gym" })],
  );
}
