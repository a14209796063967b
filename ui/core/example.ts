// The example budget: half a year of believable entries ending on a given day,
// with monthly schedules already caught up, built valid without validation.

import { addMonths, lastDayOfMonth } from "./dates";
import { createEmptyLedger, type EntryType, type Ledger, type Schedule, type Transaction } from "./records";

const LIMITS: Record<string, number> = { "5": 1800, "6": 320, "7": 650, "8": 260, "9": 170, "10": 140, "11": 315 };

type TemplateRow = [day: number, type: EntryType, category: string, description: string, amount: number];

const MONTH_TEMPLATE: TemplateRow[] = [
  [1, "income", "1", "Studio payroll", 3324.5],
  [1, "expense", "5", "Apartment rent", 1650],
  [2, "expense", "7", "Corner coffee", 6.35],
  [3, "expense", "6", "Transit pass", 97],
  [3, "savings", "13", "Rainy day fund", 350],
  [4, "expense", "7", "Cedar Street Market", 118.24],
  [5, "expense", "8", "Fiber internet", 65],
  [6, "expense", "10", "Movie night", 28.5],
  [7, "expense", "7", "Sunday brunch", 42.27],
  [8, "expense", "9", "Pharmacy", 23.6],
  [9, "expense", "11", "Desk lamp", 68.95],
  [10, "expense", "8", "Power bill", 92.16],
  [11, "expense", "7", "Cedar Street Market", 86.74],
  [12, "income", "2", "Editorial work", 416],
  [13, "expense", "6", "Bike repair", 53.18],
  [14, "expense", "7", "Bento lunch", 18.9],
  [15, "income", "1", "Studio payroll", 3324.5],
  [15, "savings", "14", "Retirement contribution", 650],
  [16, "expense", "10", "Music subscription", 11.99],
  [17, "expense", "7", "Market Hall", 71.4],
  [18, "expense", "11", "Running shoes", 114.26],
  [19, "expense", "7", "Pine & Hearth", 58.32],
  [20, "savings", "16", "Home deposit", 525],
  [21, "expense", "6", "Car share", 36.45],
  [22, "expense", "7", "Corner coffee", 8.75],
  [24, "expense", "8", "Phone plan", 48],
  [25, "expense", "10", "Dance class", 32],
  [26, "expense", "7", "Cedar Street Market", 129.24],
  [27, "expense", "9", "Dental visit", 89],
  [28, "savings", "13", "Emergency reserve", 250],
];

/** Factors by months before the current month (index 0 = five months before). */
const FACTORS = [1.18, 0.93, 1.2, 0.82, 1.09, 1];

/** Template rows (1-based) that the seven schedules stand for. */
const SCHEDULE_ROWS = [1, 2, 7, 16, 17, 24, 28];

const pad2 = (n: number) => (n < 10 ? "0" + n : String(n));

export function createExampleLedger(today: string): Ledger {
  const ledger = createEmptyLedger();
  for (const category of ledger.categories) {
    const limit = LIMITS[category.id];
    if (limit !== undefined) category.budgetLimit = limit;
  }
  const month = today.slice(0, 7);
  const transactions: Transaction[] = [];
  for (let back = 5; back >= 0; back--) {
    const m = addMonths(month, -back);
    for (const [day, type, category, description, base] of MONTH_TEMPLATE) {
      const date = m + "-" + pad2(day);
      if (date > today) continue;
      const varies = type === "expense" && category !== "5" && category !== "8";
      // Math.round takes halves upwards.
      const amount = varies ? Math.round(base * FACTORS[5 - back] * 100) / 100 : base;
      transactions.push({
        id: "sample-" + transactions.length,
        amount,
        type,
        category,
        description,
        date,
        tags: category === "7" ? ["food"] : [],
        isRecurring: false,
      });
    }
  }

  const schedules: Schedule[] = [];
  for (const row of SCHEDULE_ROWS) {
    const [day, type, category, description, amount] = MONTH_TEMPLATE[row - 1];
    const dd = "-" + pad2(day);
    const thisMonth = month + dd;
    const schedule: Schedule = {
      id: "example-rule-" + schedules.length,
      amount,
      type,
      category,
      description,
      startDate: addMonths(month, -5) + dd,
      lastGenerated: thisMonth <= today ? thisMonth : addMonths(month, -1) + dd,
      frequency: "monthly",
    };
    schedules.push(schedule);
    for (const entry of transactions) {
      if (entry.description === description && entry.date.endsWith(dd)) {
        entry.isRecurring = true;
        entry.recurringId = schedule.id;
        entry.scheduledDate = entry.date;
      }
    }
  }

  const last = lastDayOfMonth(month);
  if (last > today) {
    transactions.push({
      id: "sample-end",
      amount: 35,
      type: "expense",
      category: "10",
      description: "Concert tickets",
      date: last,
      isRecurring: false,
    });
  }
  return { ...ledger, transactions, recurringTransactions: schedules };
}
