// Deterministic ledgers for the benchmarks. The same seed always gives the same
// ledger, so runs compare like with like.

import { addDays } from "../ui/core/dates";
import type { Category, EntryType, Ledger, Schedule, Transaction } from "../ui/core/records";

export interface FixtureSize {
  transactions: number;
  schedules: number;
  categories: number;
}

/** The ledger limits: the largest ledger the app accepts. */
export const FULL_LEDGER: FixtureSize = { transactions: 50_000, schedules: 500, categories: 1_000 };

/** A small, fast pseudo-random source (mulberry32). */
export function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const TYPES: EntryType[] = ["expense", "expense", "expense", "income", "savings"];
const WORDS = [
  "Groceries", "Coffee", "Rent", "Fuel", "Lunch with team", "Pharmacy", "Train pass",
  "Books", "Cinema", "Electricity", "Water bill", "Gym", "Salary", "Bonus", "Gift",
  "Dinner, downtown", "Repairs", "Insurance", "Phone", "Internet",
];
const MERCHANTS = ["Corner Market", "Fresh & Co", "City Transit", "Shell", "Café Lumière", "Hardware Hub"];
const PEOPLE = ["Alex", "Sam", "Jordan"];
const FREQUENCIES = ["daily", "weekly", "biweekly", "monthly", "yearly", "custom"] as const;

function pick<T>(random: () => number, list: readonly T[]): T {
  return list[Math.floor(random() * list.length)];
}

function amount(random: () => number): number {
  return Math.round((1 + random() * 2_500) * 100) / 100;
}

/**
 * A valid ledger of the given size: every id unique, every entry in a category of its
 * type, a mix of optional fields, texts that need quoting or the formula guard, and a
 * few item codes so the CSV has its two code columns.
 */
export function buildLedger(size: FixtureSize = FULL_LEDGER, seed = 20250101): Ledger {
  const random = seededRandom(seed);
  const categories: Category[] = [];
  const byType: Record<EntryType, string[]> = { income: [], expense: [], savings: [] };
  for (let i = 0; i < size.categories; i++) {
    const type = i < 3 ? (["income", "expense", "savings"] as const)[i] : pick(random, TYPES);
    const category: Category = {
      id: `cat-${i}`,
      name: `${pick(random, WORDS)} ${i}`,
      type,
      color: "#" + Math.floor(random() * 0xffffff).toString(16).padStart(6, "0"),
    };
    if (i % 3 === 0) category.icon = "pi-star";
    if (type === "expense" && i % 4 === 0) {
      category.budgetLimit = amount(random);
      category.rollover = i % 8 === 0;
      if (category.rollover) category.rolloverFrom = "2024-01";
    }
    categories.push(category);
    byType[type].push(category.id);
  }

  const transactions: Transaction[] = [];
  for (let i = 0; i < size.transactions; i++) {
    const type = pick(random, TYPES);
    const t: Transaction = {
      id: `tx-${i.toString(36)}-${Math.floor(random() * 1e9).toString(36)}`,
      amount: amount(random),
      type,
      category: pick(random, byType[type]),
      description: i % 50 === 0 ? `=SUM(A${i})` : pick(random, WORDS),
      date: addDays("2020-01-01", Math.floor(random() * 2_000)),
      isRecurring: false,
    };
    if (i % 2 === 0) t.merchant = pick(random, MERCHANTS);
    if (i % 5 === 0) t.person = pick(random, PEOPLE);
    if (i % 7 === 0) t.tags = ["home", i % 14 === 0 ? "work" : "family"];
    if (type === "expense" && i % 40 === 0) t.refund = true;
    if (i % 11 === 0) {
      t.isRecurring = true;
      t.recurringId = `sched-${i % Math.max(1, size.schedules)}`;
      t.scheduledDate = t.date;
    }
    if (i % 250 === 0) {
      t.receiptId = `receipt-${i}`;
      t.itemCode = String(100000 + i);
    }
    transactions.push(t);
  }

  const recurringTransactions: Schedule[] = [];
  for (let i = 0; i < size.schedules; i++) {
    const type = pick(random, TYPES);
    const frequency = FREQUENCIES[i % FREQUENCIES.length];
    const startDate = addDays("2022-01-01", Math.floor(random() * 700));
    const s: Schedule = {
      id: `sched-${i}`,
      amount: amount(random),
      type,
      category: pick(random, byType[type]),
      description: pick(random, WORDS),
      startDate,
      frequency,
    };
    if (i % 3 === 0) s.endDate = addDays(startDate, 365);
    if (i % 2 === 0) s.lastGenerated = addDays(startDate, 30);
    if (i % 9 === 0) s.paused = true;
    if (i % 4 === 0) s.weekendAdjustment = i % 8 === 0 ? "next" : "previous";
    if (frequency === "custom") {
      s.customFrequency =
        i % 3 === 0
          ? { type: "weekly", weekdays: [1, 3, 5] }
          : i % 3 === 1
            ? { type: "monthly", monthDays: [1, 15, -1] }
            : { type: "interval", intervalDays: 10 };
    }
    recurringTransactions.push(s);
  }

  return {
    transactions,
    recurringTransactions,
    categories,
    settings: { currency: "USD", startOfWeek: 1, defaultCategories: true },
  };
}
