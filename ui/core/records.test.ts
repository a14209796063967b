import { afterEach, describe, expect, it } from "vitest";
import { resetPlatform, setPlatform } from "./platform";
import {
  AmountRule,
  CategorySchema,
  createDefaultCategories,
  createEmptyLedger,
  CustomFrequencySchema,
  IdRule,
  LedgerSchema,
  LedgerSettingsSchema,
  newId,
  ruleSetsWithoutFastPath,
  ScheduleSchema,
  TransactionSchema,
} from "./records";
import { applyRules, type RuleSet, type ValidationIssue } from "./rules";

type Issues = [path: (string | number)[], message: string][];

function issuesOf(rules: RuleSet<unknown>, value: unknown): Issues {
  const result = applyRules(rules, value);
  return result.ok ? [] : result.issues.map((i: ValidationIssue) => [i.path, i.message]);
}

const tx = { id: "t1", amount: 12.5, type: "expense", category: "5", date: "2024-03-01" };
const schedule = { id: "s1", amount: 40, type: "expense", category: "5", startDate: "2024-01-15", frequency: "monthly" };
const category = { id: "c1", name: "Groceries", type: "expense" };
const expectedSetMessage = 'Invalid option: expected one of "income"|"expense"|"savings"';
const variantMessage = "Invalid discriminator value. Expected 'weekly' | 'monthly' | 'interval'";

describe("the amount rule", () => {
  it.each<[unknown, string[]]>([
    [0.01, []],
    [1_000_000_000, []],
    [0, ["Too small: expected number to be >0"]],
    [1000000000.01, ["Too big: expected number to be <=1000000000"]],
    [0.001, ["Use at most two decimal places."]],
    [0.1 + 0.2, ["Use at most two decimal places."]],
    [-0.005, ["Too small: expected number to be >0", "Use at most two decimal places."]],
    [-5, ["Too small: expected number to be >0"]],
    [2e9 + 0.001, ["Too big: expected number to be <=1000000000"]],
    ["12", ["Invalid input: expected number, received string"]],
    [NaN, ["Invalid input: expected number, received NaN"]],
    [Infinity, ["Invalid input: expected number, received Infinity"]],
    [-Infinity, ["Invalid input: expected number, received -Infinity"]],
    [null, ["Invalid input: expected number, received null"]],
  ])("%s → %j", (value, messages) => {
    expect(issuesOf(AmountRule, value).map(([, m]) => m)).toEqual(messages);
  });
});

describe("record rules", () => {
  it.each<[string, RuleSet<unknown>, unknown, Issues]>([
    ["id of spaces", IdRule, "   ", [[[], "Too small: expected string to have >=1 characters"]]],
    ["256 emoji id", IdRule, "😀".repeat(256), []],
    ["257-character id", IdRule, "x".repeat(257), [[[], "Too big: expected string to have <=256 characters"]]],
    ["280-character transaction id", TransactionSchema, { ...tx, id: "x".repeat(280) }, []],
    [
      "281-character transaction id",
      TransactionSchema,
      { ...tx, id: "x".repeat(281) },
      [[["id"], "Too big: expected string to have <=280 characters"]],
    ],
    [
      "257-character schedule id",
      ScheduleSchema,
      { ...schedule, id: "x".repeat(257) },
      [[["id"], "Too big: expected string to have <=256 characters"]],
    ],
    [
      "null description",
      TransactionSchema,
      { ...tx, description: null },
      [[["description"], "Invalid input: expected string, received null"]],
    ],
    ["missing type", TransactionSchema, { ...tx, type: undefined }, [[["type"], expectedSetMessage]]],
    ["null type", TransactionSchema, { ...tx, type: null }, [[["type"], expectedSetMessage]]],
    [
      "null flag with a default",
      TransactionSchema,
      { ...tx, isRecurring: null },
      [[["isRecurring"], "Invalid input: expected boolean, received null"]],
    ],
    [
      "null list",
      TransactionSchema,
      { ...tx, tags: null },
      [[["tags"], "Invalid input: expected array, received null"]],
    ],
    [
      "missing date",
      TransactionSchema,
      { ...tx, date: undefined },
      [[["date"], "Invalid input: expected string, received undefined"]],
    ],
    ["bad date", TransactionSchema, { ...tx, date: "2023-02-29" }, [[["date"], "Use a valid date between 1900 and 2199."]]],
    ["income refund", TransactionSchema, { ...tx, type: "income", refund: true }, [[[], "A refund must offset an expense."]]],
    ["expense refund", TransactionSchema, { ...tx, refund: true }, []],
    ["income not refunded", TransactionSchema, { ...tx, type: "savings", refund: false }, []],
    [
      "refund with a failed bound",
      TransactionSchema,
      { ...tx, type: "income", refund: true, amount: 0 },
      [
        [["amount"], "Too small: expected number to be >0"],
        [[], "A refund must offset an expense."],
      ],
    ],
    [
      "refund with a wrong kind",
      TransactionSchema,
      { ...tx, type: "income", refund: true, amount: "1" },
      [[["amount"], "Invalid input: expected number, received string"]],
    ],
    ["3-digit item code", TransactionSchema, { ...tx, itemCode: "123" }, []],
    ["14-digit item code", TransactionSchema, { ...tx, itemCode: "1".repeat(14) }, []],
    [
      "2-digit item code",
      TransactionSchema,
      { ...tx, itemCode: "12" },
      [[["itemCode"], "Invalid string: must match pattern /^\\d{3,14}$/"]],
    ],
    [
      "15-digit item code",
      TransactionSchema,
      { ...tx, itemCode: "1".repeat(15) },
      [[["itemCode"], "Invalid string: must match pattern /^\\d{3,14}$/"]],
    ],
    ...[8, 12, 13, 14].map(
      (n) => [`${n}-digit barcode`, TransactionSchema, { ...tx, barcode: "4".repeat(n) }, []] as [string, RuleSet<unknown>, unknown, Issues],
    ),
    ...[9, 10, 11, 15].map(
      (n) =>
        [
          `${n}-digit barcode`,
          TransactionSchema,
          { ...tx, barcode: "4".repeat(n) },
          [[["barcode"], "Invalid string: must match pattern /^(?:\\d{8}|\\d{12,14})$/"]],
        ] as [string, RuleSet<unknown>, unknown, Issues],
    ),
    [
      "barcode with a space",
      TransactionSchema,
      { ...tx, barcode: "1234 5678" },
      [[["barcode"], "Invalid string: must match pattern /^(?:\\d{8}|\\d{12,14})$/"]],
    ],
    [
      "65 tags",
      TransactionSchema,
      { ...tx, tags: Array(65).fill(5) },
      [[["tags"], "Too big: expected array to have <=64 items"]],
    ],
    [
      "long and wrong tags",
      TransactionSchema,
      { ...tx, tags: ["a", "x".repeat(129), 3] },
      [
        [["tags", 1], "Too big: expected string to have <=128 characters"],
        [["tags", 2], "Invalid input: expected string, received number"],
      ],
    ],
    ["custom without rule", ScheduleSchema, { ...schedule, frequency: "custom" }, [[[], "Choose an interval or days."]]],
    ["end on start", ScheduleSchema, { ...schedule, endDate: "2024-01-15" }, []],
    [
      "end before start",
      ScheduleSchema,
      { ...schedule, endDate: "2024-01-14" },
      [[[], "End date must be on or after the first date."]],
    ],
    [
      "both schedule rules",
      ScheduleSchema,
      { ...schedule, frequency: "custom", endDate: "2024-01-01" },
      [
        [[], "Choose an interval or days."],
        [[], "End date must be on or after the first date."],
      ],
    ],
    [
      "unknown frequency stops the cross-field rules",
      ScheduleSchema,
      { ...schedule, frequency: "hourly", endDate: "2024-01-01" },
      [[["frequency"], 'Invalid option: expected one of "daily"|"weekly"|"biweekly"|"monthly"|"yearly"|"custom"']],
    ],
    [
      "custom rule with another frequency",
      ScheduleSchema,
      { ...schedule, customFrequency: { type: "interval", intervalDays: 3 } },
      [],
    ],
    [
      "daily variant",
      ScheduleSchema,
      { ...schedule, frequency: "custom", customFrequency: { type: "daily" } },
      [[["customFrequency", "type"], variantMessage]],
    ],
    [
      "empty weekdays",
      CustomFrequencySchema,
      { type: "weekly", weekdays: [] },
      [[["weekdays"], "Too small: expected array to have >=1 items"]],
    ],
    [
      "weekday 7 and 2.5",
      CustomFrequencySchema,
      { type: "weekly", weekdays: [2.5, 7, 1] },
      [
        [["weekdays", 0], "Invalid input: expected int, received number"],
        [["weekdays", 1], "Too big: expected number to be <=6"],
      ],
    ],
    ["month day 0", CustomFrequencySchema, { type: "monthly", monthDays: [1, 0] }, [[["monthDays", 1], "Invalid input"]]],
    [
      "month day -2",
      CustomFrequencySchema,
      { type: "monthly", monthDays: [-2] },
      [[["monthDays", 0], "Too small: expected number to be >=-1"]],
    ],
    ["32 month days", CustomFrequencySchema, { type: "monthly", monthDays: Array(32).fill(-1) }, []],
    [
      "33 bad month days",
      CustomFrequencySchema,
      { type: "monthly", monthDays: Array(33).fill("x") },
      [[["monthDays"], "Too big: expected array to have <=32 items"]],
    ],
    ["interval 3660", CustomFrequencySchema, { type: "interval", intervalDays: 3660 }, []],
    [
      "interval 3661",
      CustomFrequencySchema,
      { type: "interval", intervalDays: 3661 },
      [[["intervalDays"], "Too big: expected number to be <=3660"]],
    ],
    [
      "interval 0",
      CustomFrequencySchema,
      { type: "interval", intervalDays: 0 },
      [[["intervalDays"], "Too small: expected number to be >=1"]],
    ],
    ["variant without type", CustomFrequencySchema, { weekdays: [1] }, [[["type"], variantMessage]]],
    ["variant as a list", CustomFrequencySchema, [], [[[], "Invalid input: expected object, received array"]]],
    ["limit 0", CategorySchema, { ...category, budgetLimit: 0 }, [[["budgetLimit"], "Too small: expected number to be >0"]]],
    [
      "colour word",
      CategorySchema,
      { ...category, color: "red" },
      [[["color"], "Invalid string: must match pattern /^#[a-f\\d]{6}$/i"]],
    ],
    [
      "null colour with a default",
      CategorySchema,
      { ...category, color: null },
      [[["color"], "Invalid input: expected string, received null"]],
    ],
    ["rollover month 13", CategorySchema, { ...category, rolloverFrom: "2024-13" }, [[["rolloverFrom"], "Invalid input"]]],
    ["rollover year 1899", CategorySchema, { ...category, rolloverFrom: "1899-12" }, [[["rolloverFrom"], "Invalid input"]]],
    ["rollover February 2024", CategorySchema, { ...category, rolloverFrom: "2024-02" }, []],
    [
      "101-character name",
      CategorySchema,
      { ...category, name: "n".repeat(101) },
      [[["name"], "Too big: expected string to have <=100 characters"]],
    ],
    [
      "lower-case currency",
      LedgerSettingsSchema,
      { currency: "usd" },
      [[["currency"], "Invalid string: must match pattern /^[A-Z]{3}$/"]],
    ],
    ["start of week 7", LedgerSettingsSchema, { startOfWeek: 7 }, [[["startOfWeek"], "Too big: expected number to be <=6"]]],
    [
      "start of week 1.5",
      LedgerSettingsSchema,
      { startOfWeek: 1.5 },
      [[["startOfWeek"], "Invalid input: expected int, received number"]],
    ],
    ["ledger as a list", LedgerSchema, [], [[[], "Invalid input: expected object, received array"]]],
    ["ledger as null", LedgerSchema, null, [[[], "Invalid input: expected object, received null"]]],
    [
      "ledger without transactions",
      LedgerSchema,
      { categories: [] },
      [[["transactions"], "Invalid input: expected array, received undefined"]],
    ],
    [
      "version 2",
      LedgerSchema,
      { version: 2, transactions: [], categories: [] },
      [[["version"], "Invalid input: expected 1"]],
    ],
    [
      "fourth transaction of amount 0",
      LedgerSchema,
      { transactions: [tx, tx, tx, { ...tx, amount: 0 }], categories: [] },
      [[["transactions", 3, "amount"], "Too small: expected number to be >0"]],
    ],
    [
      "50,001 bad transactions",
      LedgerSchema,
      { transactions: Array(50_001).fill(null), categories: [] },
      [[["transactions"], "Too big: expected array to have <=50000 items"]],
    ],
    [
      "501 schedules and 1,001 categories",
      LedgerSchema,
      { transactions: [], recurringTransactions: Array(501).fill(0), categories: Array(1001).fill(0) },
      [
        [["recurringTransactions"], "Too big: expected array to have <=500 items"],
        [["categories"], "Too big: expected array to have <=1000 items"],
      ],
    ],
    [
      "null settings",
      LedgerSchema,
      { transactions: [], categories: [], settings: null },
      [[["settings"], "Invalid input: expected object, received null"]],
    ],
  ])("%s", (_name, rules, value, expected) => {
    expect(issuesOf(rules, value)).toEqual(expected);
  });
});

describe("normalised records", () => {
  it("trim ids, fill defaults and drop unknown members", () => {
    const result = applyRules(TransactionSchema, { ...tx, id: "  t1 \u3000", note: "x", category: " 5 " });
    expect(result).toStrictEqual({
      ok: true,
      value: { id: "t1", amount: 12.5, type: "expense", category: "5", description: "", date: "2024-03-01", isRecurring: false },
    });
    expect(Object.keys((result as { value: object }).value)).toEqual(["id", "amount", "type", "category", "description", "date", "isRecurring"]);
  });

  it("keep untrimmed texts as given", () => {
    const value = { ...tx, description: "  lunch  ", merchant: " Café ", person: " A", recurringId: "" };
    expect(applyRules(TransactionSchema, value)).toMatchObject({ ok: true, value: { description: "  lunch  ", merchant: " Café ", person: " A", recurringId: "" } });
  });

  it.each<[string, RuleSet<unknown>, Record<string, unknown>, string]>([
    ["a description", TransactionSchema, { ...tx, description: "caf\ud83d" }, "description"],
    ["a merchant", TransactionSchema, { ...tx, merchant: "\udc00shop" }, "merchant"],
    ["a person", TransactionSchema, { ...tx, person: "a\ud800b" }, "person"],
    ["an id", TransactionSchema, { ...tx, id: "t\ud800" }, "id"],
    ["a schedule's description", ScheduleSchema, { ...schedule, description: "\ude00rent" }, "description"],
    ["a category name", CategorySchema, { ...category, name: "Food\udbff" }, "name"],
  ])("make %s with a lone surrogate well-formed", (_case, rules, value, field) => {
    const result = applyRules(rules, value);
    const given = value[field] as string;
    expect(result).toMatchObject({ ok: true, value: { [field]: given.toWellFormed() } });
    expect((result as { value: Record<string, string> }).value[field]).toContain("\uFFFD");
  });

  it("make the tags of a ledger read from JSON well-formed", () => {
    const ledger = JSON.parse('{"transactions":[{"id":"t","amount":1,"type":"expense","category":"5","date":"2024-03-01","tags":["\\ud800x"]}],"categories":[]}');
    expect(applyRules(LedgerSchema, ledger)).toMatchObject({ ok: true, value: { transactions: [{ tags: ["\uFFFDx"] }] } });
  });

  it("store a null limit as absent and keep colours as given", () => {
    expect(applyRules(CategorySchema, { ...category, budgetLimit: null, color: "#ABCdef" })).toStrictEqual({
      ok: true,
      value: { id: "c1", name: "Groceries", type: "expense", color: "#ABCdef" },
    });
    expect(applyRules(CategorySchema, category)).toMatchObject({ value: { color: "#0F4C3A" } });
  });

  it("give settings their defaults and drop unknown members", () => {
    const defaults = { currency: "USD", startOfWeek: 0, defaultCategories: true };
    expect(applyRules(LedgerSettingsSchema, {})).toStrictEqual({ ok: true, value: defaults });
    expect(applyRules(LedgerSettingsSchema, { theme: "dark" })).toStrictEqual({ ok: true, value: defaults });
    expect(applyRules(LedgerSchema, { transactions: [], categories: [] })).toStrictEqual({
      ok: true,
      value: { transactions: [], recurringTransactions: [], categories: [], settings: defaults },
    });
  });

  it("keep the version and the order of every list", () => {
    const value = { version: 1, transactions: [{ ...tx, id: "b" }, { ...tx, id: "a" }], categories: [], settings: {} };
    const result = applyRules(LedgerSchema, value);
    expect(result.ok && result.value.version).toBe(1);
    expect(result.ok && result.value.transactions.map((t) => t.id)).toEqual(["b", "a"]);
  });

  it("build new values and never change the input", () => {
    const input = { transactions: [{ ...tx, id: " x ", tags: ["a"] }], categories: [{ ...category, budgetLimit: null }] };
    const copy = structuredClone(input);
    const result = applyRules(LedgerSchema, input);
    expect(input).toStrictEqual(copy);
    expect(result.ok && result.value.transactions[0].tags).not.toBe(input.transactions[0].tags);
  });
});

describe("defaults and ids", () => {
  afterEach(() => resetPlatform());

  it("build separate default category lists", () => {
    const a = createDefaultCategories();
    const b = createDefaultCategories();
    expect(a).toEqual(b);
    expect(a).not.toBe(b);
    a[0].name = "Changed";
    expect(b[0].name).toBe("Salary");
    expect(a.map((c) => c.id)).toEqual(Array.from({ length: 17 }, (_, i) => String(i + 1)));
    expect(b[4]).toEqual({ id: "5", name: "Housing", type: "expense", color: "#3478D4", icon: "pi-home" });
    expect(b[16]).toEqual({ id: "17", name: "General Savings", type: "savings", color: "#06b6d4", icon: "pi-database" });
  });

  it("give an empty ledger that passes the ledger rules unchanged", () => {
    const ledger = createEmptyLedger();
    expect(ledger.settings).toEqual({ currency: "USD", startOfWeek: 0, defaultCategories: true });
    expect(applyRules(LedgerSchema, ledger)).toStrictEqual({ ok: true, value: ledger });
    expect("version" in ledger).toBe(false);
  });

  it("make ids from the platform's random UUIDs", () => {
    expect(newId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(newId()).not.toBe(newId());
    setPlatform({ randomUUID: () => "0F8FAD5B-D9CB-469F-A165-70867728950E" });
    expect(newId()).toBe("0f8fad5b-d9cb-469f-a165-70867728950e");
  });
});

// The fast paths must agree with the rules on every value: same result, same members.
describe("fast paths", () => {
  const interesting: unknown[] = [
    undefined, null, true, false, 0, -1, 1, 2.5, 6, 7, 12.5, 0.001, 1e9, 1e9 + 0.01, NaN, Infinity, "", " ", "  a ",
    "x".repeat(257), "😀".repeat(200), "x".repeat(1001), "2024-02-29", "2023-02-29", "2024-02", "2024-13",
    "expense", "income", "savings", "custom", "weekly", "next", "123", "12345678", "#a1b2c3", "red", "EUR", "eur",
    [], ["a"], [1, 3, 5], [0], [-1, 31], Array(33).fill(1), Array(65).fill("t"), {}, { type: "weekly", weekdays: [1] },
    { type: "interval", intervalDays: 3661 }, { type: "monthly", monthDays: [0] }, { type: "daily" },
    "\ud800", " a\udc00 ", "\ud83d\ude00", ["\udfff"],
  ];

  const bases: [string, RuleSet<unknown>, RuleSet<unknown>, Record<string, unknown>, string[]][] = [
    ["transaction", TransactionSchema, ruleSetsWithoutFastPath.TransactionSchema, { ...tx, merchant: "M", tags: ["a"], isRecurring: true },
      ["id", "amount", "type", "category", "description", "date", "tags", "merchant", "person", "sourceId", "receiptId", "itemCode", "barcode", "refund", "isRecurring", "recurringId", "scheduledDate", "extra"]],
    ["schedule", ScheduleSchema, ruleSetsWithoutFastPath.ScheduleSchema, { ...schedule, frequency: "custom", customFrequency: { type: "interval", intervalDays: 2 } },
      ["id", "amount", "type", "category", "description", "startDate", "endDate", "lastGenerated", "paused", "frequency", "weekendAdjustment", "customFrequency"]],
    ["category", CategorySchema, ruleSetsWithoutFastPath.CategorySchema, { ...category, budgetLimit: 10, icon: "pi-x" },
      ["id", "name", "type", "color", "icon", "budgetLimit", "rollover", "rolloverFrom"]],
    ["settings", LedgerSettingsSchema, ruleSetsWithoutFastPath.LedgerSettingsSchema, { currency: "EUR" }, ["currency", "startOfWeek", "defaultCategories"]],
    ["custom rule", CustomFrequencySchema, ruleSetsWithoutFastPath.CustomFrequencySchema, { type: "monthly", monthDays: [1, -1] }, ["type", "monthDays", "weekdays", "intervalDays"]],
    ["ledger", LedgerSchema, ruleSetsWithoutFastPath.LedgerSchema, { transactions: [tx], categories: [category], recurringTransactions: [schedule] },
      ["version", "transactions", "recurringTransactions", "categories", "settings"]],
  ];

  it.each(bases)("agree with the rules on %s values", (_name, fast, rules, base, fields) => {
    const disagreements: unknown[] = [];
    // Members holding undefined and the order of members count too.
    const shown = (result: unknown) => JSON.stringify(result, (_key, v) => (v === undefined ? "<undefined>" : v));
    const compare = (value: unknown) => {
      const a = applyRules(fast, value);
      const b = applyRules(rules, value);
      if (shown(a) !== shown(b)) disagreements.push({ value, fast: a, rules: b });
    };
    compare(base);
    for (const field of fields) {
      for (const v of interesting) compare({ ...base, [field]: v });
      const { [field]: _removed, ...without } = base;
      compare(without);
    }
    // Pairs of changes, drawn from a fixed sequence.
    let seed = 7;
    const next = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed % n);
    for (let i = 0; i < 800; i++) {
      const value: Record<string, unknown> = { ...base };
      for (let k = 0; k < 2; k++) value[fields[next(fields.length)]] = interesting[next(interesting.length)];
      compare(value);
    }
    expect(disagreements).toEqual([]);
  }, 30_000);
});
