// The budget store: one per window. The ledger is held in a shallow ref and
// replaced, never changed, so observers react once per replacement.
import { defineStore } from "pinia";
import { computed, shallowRef } from "vue";
import * as core from "../core/budget";
import { newestFirst } from "../core/dateOrder";
import { computeTotals, signedAmount } from "../core/engine";
import { toCents, fromCents } from "../core/money";
import { postDueEntries } from "../core/posting";
import type { EntryType, Ledger, LedgerSettings, Schedule, Transaction } from "../core/records";

export const useBudget = defineStore("budget", () => {
  const initial = core.createBudgetState();
  const data = shallowRef<Ledger>(initial.data);
  const error = shallowRef(initial.error);
  const todayISO = shallowRef(initial.todayISO);
  const demo = shallowRef(initial.demo);
  const lastStoredText = shallowRef<string | null>(initial.lastStoredText);
  const needsReload = shallowRef(initial.needsReload);

  // The core works on plain state; these accessors route it to the refs.
  const state: core.BudgetState = {
    get data() { return data.value; },
    set data(v) { data.value = v; },
    get error() { return error.value; },
    set error(v) { error.value = v; },
    get todayISO() { return todayISO.value; },
    set todayISO(v) { todayISO.value = v; },
    get demo() { return demo.value; },
    set demo(v) { demo.value = v; },
    get lastStoredText() { return lastStoredText.value; },
    set lastStoredText(v) { lastStoredText.value = v; },
    get needsReload() { return needsReload.value; },
    set needsReload(v) { needsReload.value = v; },
  };

  const transactions = computed(() => data.value.transactions);
  const recurringTransactions = computed(() => data.value.recurringTransactions);
  const settings = computed(() => data.value.settings);
  const sortedTransactions = computed(() =>
    // A stable sort keeps ledger order within one date.
    data.value.transactions.slice().sort(newestFirst),
  );
  const totals = computed(() => computeTotals(data.value.transactions));
  const totalIncome = computed(() => totals.value.income);
  const totalExpense = computed(() => totals.value.expense);
  const totalSavings = computed(() => totals.value.savings);
  const balance = computed(() => totals.value.net);

  return {
    data,
    error,
    todayISO,
    demo,
    transactions,
    recurringTransactions,
    settings,
    sortedTransactions,
    totalIncome,
    totalExpense,
    totalSavings,
    balance,

    /** The saved text could not be read: only `replace` and `clearAll(true)` may write over it. */
    unreadable: computed(() => needsReload.value && error.value === core.budgetMessages.open),
    commit: (ledger: Ledger) => core.commitLedger(state, ledger),
    /** A confirmed replace of the whole ledger. */
    replace: (ledger: Ledger) => core.commitLedger(state, ledger, true),
    loadFromLocalStorage: (postDue = true) => core.loadLedger(state, postDue),
    sync: () => core.syncBudget(state),
    generateRecurringTransactions: (through?: string) => core.generateRecurring(state, through),
    useSample: (ledger: Ledger) => core.useSampleLedger(state, ledger),
    postDue: (ledger: Ledger, date: string) => postDueEntries(ledger, date),

    addTransaction: (fields: Partial<Transaction>) => core.addTransaction(state, fields as Record<string, unknown>),
    updateTransaction: (id: string, changes: Partial<Transaction>) =>
      core.updateTransaction(state, id, changes as Record<string, unknown>),
    deleteTransactions: (ids: Iterable<string>) => core.deleteTransactions(state, new Set(ids)),
    deleteTransaction: (id: string) => core.deleteTransactions(state, new Set([id])),
    addRecurringTransaction: (fields: Partial<Schedule>, postNow = false) =>
      core.addSchedule(state, fields as Record<string, unknown>, postNow),
    updateRecurringTransaction: (id: string, changes: Partial<Schedule>, postNow = false) =>
      core.updateSchedule(state, id, changes as Record<string, unknown>, postNow),
    deleteRecurringTransaction: (id: string) => core.deleteSchedule(state, id),
    updateSettings: (changes: Partial<LedgerSettings>) => core.updateSettings(state, changes),
    clearAll: (replace = false) => core.clearAll(state, replace),

    getTransactionById: (id: string) => data.value.transactions.find((t) => t.id === id),
    getTransactionsByCategory: (category: string) => data.value.transactions.filter((t) => t.category === category),
    getTransactionsByType: (type: EntryType) => data.value.transactions.filter((t) => t.type === type),
    getTransactionsByDateRange: (first: string, last: string) =>
      data.value.transactions.filter((t) => t.date >= first && t.date <= last),
    getRecurringTransactionById: (id: string) => data.value.recurringTransactions.find((r) => r.id === id),
    getCategoryTotals: () => {
      const cents = new Map<string, { income: number; expense: number }>();
      for (const t of data.value.transactions) {
        let entry = cents.get(t.category);
        if (!entry) cents.set(t.category, (entry = { income: 0, expense: 0 }));
        if (t.type === "income") entry.income += toCents(t.amount);
        else if (t.type === "expense") entry.expense += toCents(signedAmount(t));
      }
      const out: Record<string, { income: number; expense: number }> = {};
      for (const [id, c] of cents) out[id] = { income: fromCents(c.income), expense: fromCents(c.expense) };
      return out;
    },
  };
});

export type BudgetStore = ReturnType<typeof useBudget>;
