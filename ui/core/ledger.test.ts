import { afterEach, describe, expect, it } from "vitest";
import { LEDGER_STORAGE_KEY, loadStoredLedger, toStoredLedger, validateLedger } from "./ledger";
import { resetPlatform, setPlatform } from "./platform";
import { MemoryStorage } from "./testdata/memoryStorage";
import { createDefaultCategories, createEmptyLedger, type Category, type Ledger } from "./records";

const tx = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  amount: 10,
  type: "expense",
  category: "5",
  date: "2024-05-01",
  ...extra,
});
const schedule = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  amount: 25,
  type: "income",
  category: "1",
  startDate: "2024-01-01",
  frequency: "monthly",
  ...extra,
});
const ledgerWith = (parts: Record<string, unknown>) => ({ ...createEmptyLedger(), ...parts });
const failure = (value: unknown) => {
  try {
    validateLedger(value);
  } catch (error) {
    return (error as Error).message;
  }
  return null;
};

describe("validateLedger failures", () => {
  it.each<[string, unknown, string]>([
    ["a list", [], "Check the backup \u2014 Invalid input: expected object, received array"],
    ["null", null, "Check the backup \u2014 Invalid input: expected object, received null"],
    [
      "a zero amount in the fourth transaction",
      ledgerWith({ transactions: [tx("a"), tx("b"), tx("c"), tx("d", { amount: 0 })] }),
      "Check transactions.3.amount \u2014 Too small: expected number to be >0",
    ],
    ["version 2", { ...ledgerWith({}), version: 2 }, "Check version \u2014 Invalid input: expected 1"],
    [
      "no categories",
      { transactions: [] },
      "Check categories \u2014 Invalid input: expected array, received undefined",
    ],
    [
      "a schema issue before repeated ids",
      ledgerWith({ categories: [...createDefaultCategories(), { id: "1", name: "X", type: "income", color: "x" }] }),
      "Check categories.17.color \u2014 Invalid string: must match pattern /^#[a-f\\d]{6}$/i",
    ],
    [
      "two unused categories with one id",
      ledgerWith({ categories: [...createDefaultCategories(), { id: " 3 ", name: "Again", type: "savings" }] }),
      "Two categories have the same ID. Resolve that in the backup first.",
    ],
    [
      "two schedules with one id",
      ledgerWith({ recurringTransactions: [schedule("s"), schedule("s")] }),
      "Two schedules have the same ID. Resolve that in the backup first.",
    ],
    [
      "repeated category and schedule ids",
      ledgerWith({
        categories: [...createDefaultCategories(), { id: "2", name: "Again", type: "income" }],
        recurringTransactions: [schedule("s"), schedule("s")],
      }),
      "Two categories have the same ID. Resolve that in the backup first.",
    ],
  ])("%s", (_name, value, message) => {
    expect(failure(value)).toBe(message);
  });
});

describe("validateLedger repairs", () => {
  it("gives later repeated transaction ids fresh ids and keeps the order", () => {
    const input = ledgerWith({ transactions: [tx("same"), tx("other"), tx("same", { amount: 2 }), tx("same", { amount: 3 })] });
    const ledger = validateLedger(input);
    const ids = ledger.transactions.map((t) => t.id);
    expect(ids[0]).toBe("same");
    expect(ids[1]).toBe("other");
    expect(new Set(ids).size).toBe(4);
    expect(ids[2]).toMatch(/^[0-9a-f-]{36}$/);
    expect(ledger.transactions.map((t) => t.amount)).toEqual([10, 10, 2, 3]);
    expect(input.transactions.map((t) => (t as { id: string }).id)).toEqual(["same", "other", "same", "same"]);
  });

  it("accepts a transaction that carries a schedule's id", () => {
    const ledger = validateLedger(ledgerWith({ transactions: [tx("s", { type: "income", category: "1" })], recurringTransactions: [schedule("s")] }));
    expect(ledger.transactions[0].id).toBe("s");
    expect(ledger.recurringTransactions[0].id).toBe("s");
  });

  it("moves orphaned and mistyped entries into one recovery category", () => {
    const input = ledgerWith({ transactions: [tx("a", { category: "missing" }), tx("b", { category: "1" }), tx("c")] });
    const ledger = validateLedger(input);
    expect(ledger.categories).toHaveLength(18);
    expect(ledger.categories[17]).toStrictEqual({ id: "recovered-expense", name: "Recovered expense", type: "expense", color: "#0D7C7B" });
    expect(ledger.transactions.map((t) => t.category)).toEqual(["recovered-expense", "recovered-expense", "5"]);
    // The input keeps its references.
    expect(input.transactions.map((t) => (t as { category: string }).category)).toEqual(["missing", "1", "5"]);
    expect(input.categories).toHaveLength(17);
  });

  it.each<[string, Category[], string, number]>([
    ["an income category in the way", [{ id: "recovered-expense", name: "R", type: "income", color: "#000000" }], "recovered-expense-", 2],
    [
      "income and savings categories in the way",
      [
        { id: "recovered-expense", name: "R", type: "income", color: "#000000" },
        { id: "recovered-expense-", name: "R", type: "savings", color: "#000000" },
      ],
      "recovered-expense--",
      3,
    ],
    ["a usable earlier recovery", [{ id: "recovered-expense", name: "Old", type: "expense", color: "#111111" }], "recovered-expense", 1],
  ])("with %s", (_name, categories, id, count) => {
    const ledger = validateLedger({ transactions: [tx("a", { category: "x" })], categories });
    expect(ledger.transactions[0].category).toBe(id);
    expect(ledger.categories).toHaveLength(count);
    expect(ledger.categories[0]).toStrictEqual(categories[0]);
  });

  it("creates recovery categories in the order the entries are met, transactions first", () => {
    const ledger = validateLedger({
      transactions: [tx("a", { type: "income", category: "x" }), tx("b", { category: "x" })],
      recurringTransactions: [schedule("s", { type: "expense", category: "y" }), schedule("t", { type: "savings", category: "y" })],
      categories: [],
    });
    expect(ledger.categories.map((c) => c.id)).toEqual(["recovered-income", "recovered-expense", "recovered-savings"]);
    expect(ledger.categories.map((c) => c.name)).toEqual(["Recovered income", "Recovered expense", "Recovered savings"]);
    expect(ledger.recurringTransactions[0].category).toBe("recovered-expense");
  });

  const fullCategories = (extra: Category[] = []): Category[] => [
    ...extra,
    ...Array.from({ length: 1000 - extra.length }, (_, i) => ({ id: `c${i}`, name: `C${i}`, type: "expense" as const, color: "#123456" })),
  ];

  it("refuses a recovery category beyond the category limit, unless one is usable", () => {
    expect(failure({ transactions: [tx("a", { category: "x" })], categories: fullCategories() })).toBe(
      "Remove unused categories to leave space for recovery.",
    );
    const usable = { id: "recovered-expense", name: "R", type: "expense" as const, color: "#000000" };
    const ledger = validateLedger({ transactions: [tx("a", { category: "x" })], categories: fullCategories([usable]) });
    expect(ledger.categories).toHaveLength(1000);
    expect(ledger.transactions[0].category).toBe("recovered-expense");
  });

  it("stops before a recovery id grows past the id limit", () => {
    const blockers: Category[] = [];
    for (let id = "recovered-expense"; id.length <= 256; id += "-") {
      blockers.push({ id, name: "Blocker", type: "income", color: "#000000" });
    }
    expect(failure({ transactions: [tx("a", { category: "x" })], categories: blockers })).toBe(
      "Rename the categories whose IDs begin with \u201crecovered-\u201d to leave space for recovery.",
    );
    // One free slot under the limit is still used.
    const ledger = validateLedger({ transactions: [tx("a", { category: "x" })], categories: blockers.slice(0, -1) });
    expect(ledger.transactions[0].category).toHaveLength(256);
    expect(validateLedger(ledger)).toStrictEqual(ledger);
  });

  it("returns a working ledger without a version", () => {
    const ledger = validateLedger({ ...createEmptyLedger(), version: 1 });
    expect(Object.keys(ledger)).toEqual(["transactions", "recurringTransactions", "categories", "settings"]);
    expect(ledger).toStrictEqual(createEmptyLedger());
  });
});

describe("stored form", () => {
  it("puts the version first and keeps only the three settings", () => {
    const ledger = { ...createEmptyLedger(), settings: { currency: "EUR", startOfWeek: 1, defaultCategories: false, theme: "dark" } } as Ledger;
    const stored = toStoredLedger(ledger);
    expect(Object.keys(stored)).toEqual(["version", "transactions", "recurringTransactions", "categories", "settings"]);
    expect(stored.version).toBe(1);
    expect(stored.settings).toStrictEqual({ currency: "EUR", startOfWeek: 1, defaultCategories: false });
    expect(stored.transactions).toBe(ledger.transactions);
    expect(JSON.stringify({ version: 1, amounts: [12.5, 3324.5, 1650] })).toBe('{"version":1,"amounts":[12.5,3324.5,1650]}');
  });

  it("reads back what it stores", () => {
    const ledger = validateLedger(ledgerWith({ transactions: [tx("a", { tags: [] })], recurringTransactions: [schedule("s")] }));
    expect(loadStoredLedger(JSON.stringify(toStoredLedger(ledger)))).toStrictEqual(ledger);
  });
});

describe("loadStoredLedger", () => {
  afterEach(() => resetPlatform());

  it("gives the empty ledger when nothing is stored", () => {
    setPlatform({ storage: new MemoryStorage({}) });
    expect(loadStoredLedger(null)).toStrictEqual(createEmptyLedger());
    setPlatform({ storage: null });
    expect(loadStoredLedger(undefined)).toStrictEqual(createEmptyLedger());
  });

  it("adopts the older keys part by part and writes nothing", () => {
    const storage = new MemoryStorage({
      "budget-settings": JSON.stringify({ currency: "EUR" }),
      "budget-transactions": JSON.stringify([tx("old")]),
    });
    setPlatform({ storage });
    const ledger = loadStoredLedger(null);
    expect(ledger.settings).toStrictEqual({ currency: "EUR", startOfWeek: 0, defaultCategories: true });
    expect(ledger.categories).toStrictEqual(createDefaultCategories());
    expect(ledger.transactions.map((t) => t.id)).toEqual(["old"]);
    expect(ledger.recurringTransactions).toEqual([]);
    expect(storage.writes).toBe(0);
  });

  it("lets the older categories replace the defaults", () => {
    setPlatform({ storage: new MemoryStorage({ "budget-categories": JSON.stringify([{ id: "x", name: "Only", type: "income" }]) }) });
    expect(loadStoredLedger(null).categories).toStrictEqual([{ id: "x", name: "Only", type: "income", color: "#0F4C3A" }]);
  });

  it("ignores the older keys when a text is stored, even an empty one", () => {
    setPlatform({ storage: new MemoryStorage({ "budget-transactions": JSON.stringify([tx("old")]) }) });
    const stored = JSON.stringify(toStoredLedger(createEmptyLedger()));
    expect(loadStoredLedger(stored).transactions).toEqual([]);
    expect(() => loadStoredLedger("")).toThrow(SyntaxError);
  });

  it("fails on an older key that is not JSON", () => {
    setPlatform({ storage: new MemoryStorage({ "budget-recurring": "{oops" }) });
    expect(() => loadStoredLedger(null)).toThrow(SyntaxError);
  });

  it("uses the current storage key", () => {
    expect(LEDGER_STORAGE_KEY).toBe("plumobudget.ledger.v1");
  });
});
