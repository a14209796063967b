import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { resetPlatform, setPlatform } from "./platform";
import { MemoryStorage } from "./testdata/memoryStorage";
import { createEmptyLedger, type Ledger, type Transaction } from "./records";
import {
  LEDGER_KEY,
  addSchedule,
  addTransaction,
  budgetMessages,
  clearAll,
  commitLedger,
  createBudgetState,
  deleteSchedule,
  deleteTransactions,
  generateRecurring,
  loadLedger,
  syncBudget,
  updateSchedule,
  updateTransaction,
  useSampleLedger,
  type BudgetState,
} from "./budget";

const tea = { amount: 4.2, type: "expense", category: "7", description: "Tea", date: "2025-01-02" };

let storage: MemoryStorage;
let s: BudgetState;

beforeEach(() => {
  storage = new MemoryStorage();
  setPlatform({ storage });
  s = createBudgetState();
});
afterEach(() => {
  resetPlatform();
  vi.useRealTimers();
});

function loaded(): BudgetState {
  loadLedger(s);
  return s;
}

describe("loading and committing", () => {
  test("nothing stored gives the empty ledger, writes nothing, and the first change writes the key", () => {
    loaded();
    expect(s.data.categories).toHaveLength(17);
    expect(s.error).toBe("");
    expect(storage.writes).toBe(0);
    const tx = addTransaction(s, tea);
    expect(tx.id).toMatch(/^[0-9a-f-]{36}$/);
    const stored = JSON.parse(storage.getItem(LEDGER_KEY)!);
    expect(stored.version).toBe(1);
    expect(stored.transactions).toHaveLength(1);
  });

  test.each([
    ["text that is not JSON", "{not json"],
    ["a ledger that fails validation", JSON.stringify({ version: 1, categories: [] })],
  ])("%s gives the open failure, keeps the stored text and refuses every change", (_name, text) => {
    storage.items.set(LEDGER_KEY, text);
    loaded();
    expect(s.error).toBe(budgetMessages.open);
    expect(() => addTransaction(s, tea)).toThrow(budgetMessages.open);
    expect(storage.getItem(LEDGER_KEY)).toBe(text);
    expect(storage.writes).toBe(0);
  });

  test("another window's write stops every later change until the ledger is loaded again", () => {
    loaded();
    addTransaction(s, tea);
    const other = createBudgetState();
    loadLedger(other);
    addTransaction(other, { ...tea, description: "Coffee" });
    const theirs = storage.getItem(LEDGER_KEY);

    expect(() => addTransaction(s, tea)).toThrow(budgetMessages.otherWindow);
    expect(s.error).toBe(budgetMessages.otherWindow);
    expect(() => addTransaction(s, tea)).toThrow(budgetMessages.otherWindow);
    expect(storage.getItem(LEDGER_KEY)).toBe(theirs);

    loadLedger(s);
    expect(s.error).toBe("");
    addTransaction(s, tea);
    expect(s.data.transactions.map((t) => t.description)).toEqual(["Tea", "Coffee", "Tea"]);
  });

  test("another window writing exactly the text this one wrote is no outside change", () => {
    loaded();
    addTransaction(s, tea);
    storage.setItem(LEDGER_KEY, storage.getItem(LEDGER_KEY)!);
    expect(() => addTransaction(s, tea)).not.toThrow();
  });

  test("sync notices another window's write without writing", () => {
    loaded();
    addTransaction(s, tea);
    storage.setItem(LEDGER_KEY, storage.getItem(LEDGER_KEY)!.replace("Tea", "Tee"));
    const writes = storage.writes;
    syncBudget(s);
    expect(s.error).toBe(budgetMessages.otherWindow);
    expect(storage.writes).toBe(writes);
    expect(generateRecurring(s)).toBe(0);
  });

  test("a full storage keeps the old ledger and the next change after freeing space succeeds", () => {
    loaded();
    addTransaction(s, tea);
    const before = s.data;
    const text = storage.getItem(LEDGER_KEY);
    storage.full = true;
    expect(() => addTransaction(s, tea)).toThrow(budgetMessages.save);
    expect(s.error).toBe(budgetMessages.save);
    expect(s.data).toBe(before);
    expect(storage.getItem(LEDGER_KEY)).toBe(text);
    storage.full = false;
    addTransaction(s, tea);
    expect(s.error).toBe("");
    expect(s.data.transactions).toHaveLength(2);
  });

  test("storage that cannot be read at all is a save failure, not another window", () => {
    loaded();
    setPlatform({ storage: null });
    expect(() => addTransaction(s, tea)).toThrow(budgetMessages.save);
    setPlatform({ storage });
    expect(() => addTransaction(s, tea)).not.toThrow();
  });

  test("the record limits hold in example mode too and leave the error as it was", () => {
    const tx = { id: "x", ...tea, isRecurring: false } as Transaction;
    const big: Ledger = { ...createEmptyLedger(), transactions: new Array(50_001).fill(tx) };
    for (const demo of [false, true]) {
      s = createBudgetState();
      if (demo) useSampleLedger(s, createEmptyLedger());
      else loadLedger(s);
      s.error = "earlier";
      expect(() => commitLedger(s, big)).toThrow(budgetMessages.limit);
      expect(s.error).toBe("earlier");
      expect(s.data.transactions).toHaveLength(0);
    }
    expect(storage.writes).toBe(0);
  });

  test.each([
    ["schedules", "recurringTransactions", 500],
    ["categories", "categories", 1_000],
  ] as const)("%s stop at %i", (_name, list, limit) => {
    useSampleLedger(s, createEmptyLedger());
    const filled = (n: number): Ledger => ({ ...createEmptyLedger(), [list]: new Array(n).fill({ id: "x" }) });
    expect(() => commitLedger(s, filled(limit))).not.toThrow();
    expect(() => commitLedger(s, filled(limit + 1))).toThrow(budgetMessages.limit);
  });

  test("example mode never touches storage, and loading returns to the stored ledger", () => {
    loaded();
    addTransaction(s, tea);
    const writes = storage.writes;
    useSampleLedger(s, createEmptyLedger());
    addTransaction(s, tea);
    addTransaction(s, tea);
    expect(storage.writes).toBe(writes);
    loadLedger(s);
    expect(s.demo).toBe(false);
    expect(s.data.transactions).toHaveLength(1);
  });

  test("leaving the example for a budget that cannot open shows an empty ledger, not the example", () => {
    storage.items.set(LEDGER_KEY, "{");
    useSampleLedger(s, { ...createEmptyLedger(), transactions: [{ id: "e", ...tea, isRecurring: false } as Transaction] });
    loadLedger(s);
    expect(s.error).toBe(budgetMessages.open);
    expect(s.data.transactions).toHaveLength(0);
  });
});

describe("record actions", () => {
  test("updating keeps the id and position and removes fields named without a value", () => {
    loaded();
    const a = addTransaction(s, { ...tea, person: "Ann" });
    addTransaction(s, { ...tea, description: "Second" });
    updateTransaction(s, a.id, { person: undefined, id: "other", amount: 5 } as never);
    expect(s.data.transactions[0]).toMatchObject({ id: a.id, amount: 5, description: "Tea" });
    expect("person" in s.data.transactions[0]).toBe(false);
    expect(s.data.transactions[1].description).toBe("Second");
  });

  test("updating an entry or schedule that is gone fails and commits nothing", () => {
    loaded();
    addTransaction(s, tea);
    const before = s.data;
    const writes = storage.writes;
    expect(() => updateTransaction(s, "missing", { amount: 1 })).toThrow(budgetMessages.changedElsewhere);
    expect(() => updateSchedule(s, "missing", { amount: 1 })).toThrow(budgetMessages.changedElsewhere);
    expect(s.data).toBe(before);
    expect(storage.writes).toBe(writes);
    // Deleting what is gone stays silent.
    expect(() => deleteTransactions(s, new Set(["missing"]))).not.toThrow();
  });

  test("a schema failure changes nothing and leaves the error alone", () => {
    loaded();
    const before = s.data;
    expect(() => addTransaction(s, { ...tea, amount: 0 })).toThrow();
    expect(() => addTransaction(s, { ...tea, date: "2023-02-29" })).toThrow("Use a valid date between 1900 and 2199.");
    expect(s.data).toBe(before);
    expect(s.error).toBe("");
    expect(storage.writes).toBe(0);
  });

  test("a savings schedule stores the absolute amount on add, and the same amount fails on update", () => {
    loaded();
    const rule = addSchedule(s, {
      amount: -50,
      type: "savings",
      category: "13",
      description: "Save",
      startDate: "2199-01-01",
      frequency: "monthly",
    });
    expect(rule.amount).toBe(50);
    expect(() => updateSchedule(s, rule.id, { amount: -50 })).toThrow();
    expect(s.data.recurringTransactions[0].amount).toBe(50);
  });

  test("posting now adds due entries in the same commit; the schedule is returned as given", () => {
    vi.useFakeTimers({ now: new Date(2025, 2, 15, 12), toFake: ["Date"] });
    s = createBudgetState();
    loaded();
    const writes = storage.writes;
    const rule = addSchedule(
      s,
      { amount: 10, type: "expense", category: "8", description: "Power", startDate: "2025-01-01", frequency: "monthly" },
      true,
    );
    expect(storage.writes).toBe(writes + 1);
    expect(rule.lastGenerated).toBeUndefined();
    expect(s.data.transactions.map((t) => t.date)).toEqual(["2025-01-01", "2025-02-01", "2025-03-01"]);
    expect(s.data.recurringTransactions[0].lastGenerated).toBe("2025-03-01");

    // The same day again posts and writes nothing; a new day posts its entry.
    syncBudget(s);
    expect(storage.writes).toBe(writes + 1);
    vi.setSystemTime(new Date(2025, 3, 1, 9));
    syncBudget(s);
    expect(s.todayISO).toBe("2025-04-01");
    expect(storage.writes).toBe(writes + 2);
    expect(s.data.transactions).toHaveLength(4);

    // Deleting the schedule keeps what it posted; clearing keeps categories and settings.
    deleteSchedule(s, rule.id);
    expect(s.data.transactions).toHaveLength(4);
    clearAll(s);
    expect(s.data.transactions).toEqual([]);
    expect(s.data.categories).toHaveLength(17);
  });
});
