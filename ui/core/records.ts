// The ledger's record kinds and the rules every record meets before it enters a
// ledger. The schemas check and normalise: trimmed texts are trimmed, defaults
// filled, unknown members dropped. Checks across records (unique ids, category
// references) belong to whole-ledger validation.

import { isValidDate } from "./dates";
import { hasAtMostTwoDecimals, MAX_AMOUNT } from "./money";
import { platform } from "./platform";
import {
  array,
  boolean,
  discriminatedUnion,
  int,
  literal,
  number,
  object,
  oneOf,
  preprocess,
  type RuleSet,
  string,
  type z,
} from "./rules";

export type EntryType = "income" | "expense" | "savings";
export type Frequency = "daily" | "weekly" | "biweekly" | "monthly" | "yearly" | "custom";
export type WeekendAdjustment = "previous" | "next" | "none";

export interface Transaction {
  id: string;
  amount: number;
  type: EntryType;
  category: string;
  description: string;
  date: string;
  tags?: string[];
  merchant?: string;
  person?: string;
  sourceId?: string;
  receiptId?: string;
  itemCode?: string;
  barcode?: string;
  refund?: boolean;
  isRecurring: boolean;
  recurringId?: string;
  scheduledDate?: string;
}

export type CustomFrequency =
  | { type: "weekly"; weekdays: number[] }
  | { type: "monthly"; monthDays: number[] }
  | { type: "interval"; intervalDays: number };

export interface Schedule {
  id: string;
  amount: number;
  type: EntryType;
  category: string;
  description: string;
  startDate: string;
  endDate?: string;
  lastGenerated?: string;
  paused?: boolean;
  frequency: Frequency;
  weekendAdjustment?: WeekendAdjustment;
  customFrequency?: CustomFrequency;
}

export interface Category {
  id: string;
  name: string;
  type: EntryType;
  color: string;
  icon?: string;
  budgetLimit?: number;
  rollover?: boolean;
  rolloverFrom?: string;
}

export interface LedgerSettings {
  currency: string;
  startOfWeek: number;
  defaultCategories: boolean;
}

/** The working ledger. Only its stored form carries a `version`. */
export interface Ledger {
  transactions: Transaction[];
  recurringTransactions: Schedule[];
  categories: Category[];
  settings: LedgerSettings;
}

/** What `LedgerSchema` gives: a ledger, with `version` when the input had one. */
export interface VersionedLedger extends Ledger {
  version?: 1;
}

export const maxTransactions = 50_000;
export const maxSchedules = 500;
export const maxCategories = 1_000;

export const ENTRY_TYPES = ["income", "expense", "savings"] as const;
export const FREQUENCIES = ["daily", "weekly", "biweekly", "monthly", "yearly", "custom"] as const;
export const WEEKEND_ADJUSTMENTS = ["previous", "next", "none"] as const;

export const DEFAULT_CATEGORY_COLOR = "#0F4C3A";

/** The bounds of the record rules, read by the schemas and the fast checks alike. */
export const LIMITS = {
  transactionId: 280,
  id: 256,
  description: 1000,
  tag: 128,
  tags: 64,
  merchant: 160,
  person: 80,
  categoryName: 100,
  icon: 100,
  weekdays: 7,
  monthDays: 32,
  intervalDays: 3660,
} as const;

/** The patterns of the record rules, for the schemas and the fast checks alike. */
export const PATTERNS = {
  itemCode: /^\d{3,14}$/,
  barcode: /^(?:\d{8}|\d{12,14})$/,
  color: /^#[a-f\d]{6}$/i,
  currency: /^[A-Z]{3}$/,
} as const;

function isMemberMap(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * The zod declarations, built on first need: a record that the fast checks accept
 * never needs them, and building them takes longer than reading a whole ledger's
 * first screen.
 */
function buildRules() {
  const zod = { array, boolean, discriminatedUnion, enum: oneOf, int, literal, number, object, preprocess, string };
  // Shared field rules. Every text is made well-formed as it enters: a lone surrogate
  // (possible in JSON, not in UTF-8) becomes U+FFFD, so what is stored, hashed and
  // sent to the native side is the same text.
  const Text = zod.string().overwrite((t) => t.toWellFormed());
  const IdRule = Text.trim().min(1).max(LIMITS.id);
  const EntryTypeRule = zod.enum(ENTRY_TYPES);
  const DateRule = zod.string().refine(isValidDate, "Use a valid date between 1900 and 2199.");
  const AmountRule = zod
    .number()
    .gt(0)
    .lte(MAX_AMOUNT)
    // Beyond the bound the amount already has its issue; no second one.
    .refine((v) => Math.abs(v) > MAX_AMOUNT || hasAtMostTwoDecimals(v), "Use at most two decimal places.");

  const TransactionRules = zod
    .object({
      id: Text.trim().min(1).max(LIMITS.transactionId),
      amount: AmountRule,
      type: EntryTypeRule,
      category: IdRule,
      description: Text.max(LIMITS.description).default(""),
      date: DateRule,
      tags: zod.array(Text.max(LIMITS.tag)).max(LIMITS.tags).optional(),
      merchant: Text.max(LIMITS.merchant).optional(),
      person: Text.max(LIMITS.person).optional(),
      sourceId: IdRule.optional(),
      receiptId: IdRule.optional(),
      itemCode: zod.string().regex(PATTERNS.itemCode).optional(),
      barcode: zod.string().regex(PATTERNS.barcode).optional(),
      refund: zod.boolean().optional(),
      isRecurring: zod.boolean().default(false),
      recurringId: Text.max(LIMITS.id).optional(),
      scheduledDate: DateRule.optional(),
    })
    .refine((t) => t.refund !== true || t.type === "expense", "A refund must offset an expense.");

  const WholeNumber = zod.int();

  const CustomFrequencyRules = zod.discriminatedUnion("type", [
    zod.object({
      type: zod.literal("weekly"),
      weekdays: zod.array(WholeNumber.min(0).max(6)).min(1).max(LIMITS.weekdays),
    }),
    zod.object({
      type: zod.literal("monthly"),
      monthDays: zod
        .array(
          WholeNumber.min(-1)
            .max(31)
            .refine((d) => d !== 0),
        )
        .min(1)
        .max(LIMITS.monthDays),
    }),
    zod.object({
      type: zod.literal("interval"),
      intervalDays: WholeNumber.min(1).max(LIMITS.intervalDays),
    }),
  ]);

  const ScheduleRules = zod
    .object({
      id: IdRule,
      amount: AmountRule,
      type: EntryTypeRule,
      category: IdRule,
      description: Text.max(LIMITS.description).default(""),
      startDate: DateRule,
      endDate: DateRule.optional(),
      lastGenerated: DateRule.optional(),
      paused: zod.boolean().optional(),
      frequency: zod.enum(FREQUENCIES),
      weekendAdjustment: zod.enum(WEEKEND_ADJUSTMENTS).optional(),
      customFrequency: CustomFrequencyRules.optional(),
    })
    .refine((s) => s.frequency !== "custom" || s.customFrequency !== undefined, "Choose an interval or days.")
    .refine((s) => s.endDate === undefined || s.endDate >= s.startDate, "End date must be on or after the first date.");

  const CategoryFields = zod.object({
    id: IdRule,
    name: Text.trim().min(1).max(LIMITS.categoryName),
    type: EntryTypeRule,
    color: zod
      .string()
      .regex(PATTERNS.color)
      .default(DEFAULT_CATEGORY_COLOR),
    icon: Text.max(LIMITS.icon).optional(),
    budgetLimit: AmountRule.optional(),
    rollover: zod.boolean().optional(),
    rolloverFrom: zod
      .string()
      .refine((m) => isValidDate(m + "-01"))
      .optional(),
  });

  // A null limit means no limit: drop it before the fields are checked, so that it is
  // absent from the result rather than present as undefined.
  const CategoryRules = zod.preprocess((value) => {
    if (!isMemberMap(value) || value.budgetLimit !== null) return value;
    const { budgetLimit: _dropped, ...rest } = value;
    return rest;
  }, CategoryFields);

  const LedgerSettingsRules = zod.object({
    currency: zod
      .string()
      .regex(PATTERNS.currency)
      .default("USD"),
    startOfWeek: WholeNumber.min(0).max(6).default(0),
    defaultCategories: zod.boolean().default(true),
  });

  const LedgerRules = zod.object({
    version: zod.literal(1).optional(),
    transactions: zod.array(TransactionRules).max(maxTransactions),
    recurringTransactions: zod
      .array(ScheduleRules)
      .max(maxSchedules)
      .default(() => []),
    categories: zod.array(CategoryRules).max(maxCategories),
    settings: LedgerSettingsRules.default(() => defaultSettings()),
  });

  return {
    IdRule,
    EntryTypeRule,
    DateRule,
    AmountRule,
    TransactionRules,
    CustomFrequencyRules,
    ScheduleRules,
    CategoryRules,
    LedgerSettingsRules,
    LedgerRules,
  };
}

type Rules = ReturnType<typeof buildRules>;
let builtRules: Rules | null = null;

function rules(): Rules {
  return (builtRules ??= buildRules());
}

// Fast paths. zod without generated code needs about 10 µs per transaction, which
// makes a full ledger take half a second to check. Each schema therefore first tries
// a plain function that accepts only values it can prove valid and builds the same
// result the rules would; anything else (every invalid value, and rare valid ones
// such as texts whose length needs a code-point count) goes to the rules themselves,
// which give the issues. Tests compare both on many values.

const INVALID = Symbol("invalid");
type Invalid = typeof INVALID;
type Fields = Record<string, unknown>;

// The amount rule, decided without the exact cents conversion: below 1e13 a
// decimal with at most 15 significant digits names exactly one double, so
// `round(v × 100) ÷ 100 === v` is the two-decimals test.
function isAmount(v: unknown): v is number {
  return typeof v === "number" && v > 0 && v <= MAX_AMOUNT && Math.round(v * 100) / 100 === v;
}

function isEntryType(v: unknown): v is EntryType {
  return v === "expense" || v === "income" || v === "savings";
}

/** Well-formed trimmed text of 1 to `max` UTF-16 units (so also at most `max` code points), else null. */
function trimmedText(v: unknown, max: number): string | null {
  if (typeof v !== "string") return null;
  const t = v.trim();
  return t.length >= 1 && t.length <= max && t.isWellFormed() ? t : null;
}

function isShortText(v: unknown, max: number): v is string {
  return typeof v === "string" && v.length <= max && v.isWellFormed();
}

function isWhole(v: unknown, min: number, max: number): v is number {
  return typeof v === "number" && Number.isInteger(v) && v >= min && v <= max;
}

function isMap(v: unknown): v is Fields {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

// An optional field given as undefined stays a member holding undefined, as the
// rules leave it; a missing one stays missing. Records rarely hold undefined, so
// one walk over the members spares a look-up per absent field. An owned record
// (the CSV reader's) never holds undefined.
function holdsUndefined(input: Fields): boolean {
  for (const key in input) if (input[key] === undefined) return true;
  return false;
}

function keepUndefined(out: Fields, input: Fields, key: string, check: boolean): void {
  if (check && key in input) out[key] = undefined;
}

function fastTransaction(input: unknown, owned = false): Transaction | Invalid {
  if (!isMap(input)) return INVALID;
  const check = !owned && holdsUndefined(input);
  const id = trimmedText(input.id, LIMITS.transactionId);
  if (id === null) return INVALID;
  const amount = input.amount;
  if (!isAmount(amount)) return INVALID;
  const type = input.type;
  if (!isEntryType(type)) return INVALID;
  const category = trimmedText(input.category, LIMITS.id);
  if (category === null) return INVALID;
  let description = input.description;
  if (description === undefined) description = "";
  else if (!isShortText(description, LIMITS.description)) return INVALID;
  const date = input.date;
  if (!isValidDate(date)) return INVALID;
  // An owned record must already hold its defaults: filled in now they would come
  // after the optional members.
  if (owned && (input.description === undefined || input.isRecurring === undefined)) return INVALID;
  const out: Fields = owned ? input : { id, amount, type, category, description, date };
  if (owned) {
    input.id = id;
    input.category = category;
  }

  const tags = input.tags;
  if (tags !== undefined) {
    if (!Array.isArray(tags) || tags.length > LIMITS.tags) return INVALID;
    for (let i = 0; i < tags.length; i++) if (!isShortText(tags[i], LIMITS.tag)) return INVALID;
    out.tags = owned ? tags : tags.slice();
  } else keepUndefined(out, input, "tags", check);
  const merchant = input.merchant;
  if (merchant !== undefined) {
    if (!isShortText(merchant, LIMITS.merchant)) return INVALID;
    out.merchant = merchant;
  } else keepUndefined(out, input, "merchant", check);
  const person = input.person;
  if (person !== undefined) {
    if (!isShortText(person, LIMITS.person)) return INVALID;
    out.person = person;
  } else keepUndefined(out, input, "person", check);
  if (input.sourceId !== undefined) {
    const sourceId = trimmedText(input.sourceId, LIMITS.id);
    if (sourceId === null) return INVALID;
    out.sourceId = sourceId;
  } else keepUndefined(out, input, "sourceId", check);
  if (input.receiptId !== undefined) {
    const receiptId = trimmedText(input.receiptId, LIMITS.id);
    if (receiptId === null) return INVALID;
    out.receiptId = receiptId;
  } else keepUndefined(out, input, "receiptId", check);
  const itemCode = input.itemCode;
  if (itemCode !== undefined) {
    if (typeof itemCode !== "string" || !PATTERNS.itemCode.test(itemCode)) return INVALID;
    out.itemCode = itemCode;
  } else keepUndefined(out, input, "itemCode", check);
  const barcode = input.barcode;
  if (barcode !== undefined) {
    if (typeof barcode !== "string" || !PATTERNS.barcode.test(barcode)) return INVALID;
    out.barcode = barcode;
  } else keepUndefined(out, input, "barcode", check);
  const refund = input.refund;
  if (refund !== undefined) {
    if (typeof refund !== "boolean") return INVALID;
    if (refund && type !== "expense") return INVALID;
    out.refund = refund;
  } else keepUndefined(out, input, "refund", check);
  const isRecurring = input.isRecurring;
  if (isRecurring === undefined) out.isRecurring = false;
  else if (typeof isRecurring !== "boolean") return INVALID;
  else out.isRecurring = isRecurring;
  const recurringId = input.recurringId;
  if (recurringId !== undefined) {
    if (!isShortText(recurringId, LIMITS.id)) return INVALID;
    out.recurringId = recurringId;
  } else keepUndefined(out, input, "recurringId", check);
  const scheduledDate = input.scheduledDate;
  if (scheduledDate !== undefined) {
    if (!isValidDate(scheduledDate)) return INVALID;
    out.scheduledDate = scheduledDate;
  } else keepUndefined(out, input, "scheduledDate", check);
  return out as unknown as Transaction;
}

function fastWholeList(v: unknown, min: number, max: number, lo: number, hi: number, zeroOk: boolean): number[] | null {
  if (!Array.isArray(v) || v.length < min || v.length > max) return null;
  for (let i = 0; i < v.length; i++) {
    const n = v[i];
    if (!isWhole(n, lo, hi) || (!zeroOk && n === 0)) return null;
  }
  return v.slice();
}

function fastCustomFrequency(input: unknown): CustomFrequency | Invalid {
  if (!isMap(input)) return INVALID;
  switch (input.type) {
    case "weekly": {
      const weekdays = fastWholeList(input.weekdays, 1, LIMITS.weekdays, 0, 6, true);
      return weekdays === null ? INVALID : { type: "weekly", weekdays };
    }
    case "monthly": {
      const monthDays = fastWholeList(input.monthDays, 1, LIMITS.monthDays, -1, 31, false);
      return monthDays === null ? INVALID : { type: "monthly", monthDays };
    }
    case "interval": {
      const intervalDays = input.intervalDays;
      return isWhole(intervalDays, 1, LIMITS.intervalDays) ? { type: "interval", intervalDays } : INVALID;
    }
    default:
      return INVALID;
  }
}

function fastSchedule(input: unknown, owned = false): Schedule | Invalid {
  if (!isMap(input)) return INVALID;
  const check = !owned && holdsUndefined(input);
  const id = trimmedText(input.id, LIMITS.id);
  if (id === null) return INVALID;
  const amount = input.amount;
  if (!isAmount(amount)) return INVALID;
  const type = input.type;
  if (!isEntryType(type)) return INVALID;
  const category = trimmedText(input.category, LIMITS.id);
  if (category === null) return INVALID;
  let description = input.description;
  if (description === undefined) description = "";
  else if (!isShortText(description, LIMITS.description)) return INVALID;
  const startDate = input.startDate;
  if (!isValidDate(startDate)) return INVALID;
  if (owned && input.description === undefined) return INVALID;
  const out: Fields = owned ? input : { id, amount, type, category, description, startDate };
  if (owned) {
    input.id = id;
    input.category = category;
  }

  const endDate = input.endDate;
  if (endDate !== undefined) {
    if (!isValidDate(endDate) || endDate < startDate) return INVALID;
    out.endDate = endDate;
  } else keepUndefined(out, input, "endDate", check);
  const lastGenerated = input.lastGenerated;
  if (lastGenerated !== undefined) {
    if (!isValidDate(lastGenerated)) return INVALID;
    out.lastGenerated = lastGenerated;
  } else keepUndefined(out, input, "lastGenerated", check);
  const paused = input.paused;
  if (paused !== undefined) {
    if (typeof paused !== "boolean") return INVALID;
    out.paused = paused;
  } else keepUndefined(out, input, "paused", check);
  const frequency = input.frequency;
  if (typeof frequency !== "string" || !(FREQUENCIES as readonly string[]).includes(frequency)) return INVALID;
  out.frequency = frequency;
  const weekendAdjustment = input.weekendAdjustment;
  if (weekendAdjustment !== undefined) {
    if (weekendAdjustment !== "previous" && weekendAdjustment !== "next" && weekendAdjustment !== "none") return INVALID;
    out.weekendAdjustment = weekendAdjustment;
  } else keepUndefined(out, input, "weekendAdjustment", check);
  if (input.customFrequency !== undefined) {
    const customFrequency = fastCustomFrequency(input.customFrequency);
    if (customFrequency === INVALID) return INVALID;
    out.customFrequency = customFrequency;
  } else {
    if (frequency === "custom") return INVALID;
    keepUndefined(out, input, "customFrequency", check);
  }
  return out as unknown as Schedule;
}

function fastCategory(input: unknown, owned = false): Category | Invalid {
  if (!isMap(input)) return INVALID;
  const check = !owned && holdsUndefined(input);
  const id = trimmedText(input.id, LIMITS.id);
  if (id === null) return INVALID;
  const name = trimmedText(input.name, LIMITS.categoryName);
  if (name === null) return INVALID;
  const type = input.type;
  if (!isEntryType(type)) return INVALID;
  let color = input.color;
  if (color === undefined) color = DEFAULT_CATEGORY_COLOR;
  else if (typeof color !== "string" || !PATTERNS.color.test(color)) return INVALID;
  if (owned && (input.color === undefined || input.budgetLimit === null)) return INVALID;
  const out: Fields = owned ? input : { id, name, type, color };
  if (owned) {
    input.id = id;
    input.name = name;
  }

  const icon = input.icon;
  if (icon !== undefined) {
    if (!isShortText(icon, LIMITS.icon)) return INVALID;
    out.icon = icon;
  } else keepUndefined(out, input, "icon", check);
  const budgetLimit = input.budgetLimit;
  if (budgetLimit !== undefined && budgetLimit !== null) {
    if (!isAmount(budgetLimit)) return INVALID;
    out.budgetLimit = budgetLimit;
  } else if (budgetLimit === undefined) keepUndefined(out, input, "budgetLimit", check);
  const rollover = input.rollover;
  if (rollover !== undefined) {
    if (typeof rollover !== "boolean") return INVALID;
    out.rollover = rollover;
  } else keepUndefined(out, input, "rollover", check);
  const rolloverFrom = input.rolloverFrom;
  if (rolloverFrom !== undefined) {
    if (typeof rolloverFrom !== "string" || !isValidDate(rolloverFrom + "-01")) return INVALID;
    out.rolloverFrom = rolloverFrom;
  } else keepUndefined(out, input, "rolloverFrom", check);
  return out as unknown as Category;
}

function fastSettings(input: unknown): LedgerSettings | Invalid {
  if (!isMap(input)) return INVALID;
  let currency = input.currency;
  if (currency === undefined) currency = "USD";
  else if (typeof currency !== "string" || !PATTERNS.currency.test(currency)) return INVALID;
  let startOfWeek = input.startOfWeek;
  if (startOfWeek === undefined) startOfWeek = 0;
  else if (!isWhole(startOfWeek, 0, 6)) return INVALID;
  let defaultCategories = input.defaultCategories;
  if (defaultCategories === undefined) defaultCategories = true;
  else if (typeof defaultCategories !== "boolean") return INVALID;
  return { currency, startOfWeek, defaultCategories } as LedgerSettings;
}

function fastList<T>(
  v: unknown,
  max: number,
  element: (x: unknown, owned: boolean) => T | Invalid,
  owned: boolean,
): T[] | null {
  if (!Array.isArray(v) || v.length > max) return null;
  const out = new Array<T>(v.length);
  for (let i = 0; i < v.length; i++) {
    const r = element(v[i], owned);
    if (r === INVALID) return null;
    out[i] = r as T;
  }
  return out;
}

function fastLedger(input: unknown, owned = false): VersionedLedger | Invalid {
  if (!isMap(input)) return INVALID;
  const check = holdsUndefined(input);
  const out: Fields = {};
  const version = input.version;
  if (version !== undefined) {
    if (version !== 1) return INVALID;
    out.version = 1;
  } else keepUndefined(out, input, "version", check);
  const transactions = fastList(input.transactions, maxTransactions, fastTransaction, owned);
  if (transactions === null) return INVALID;
  out.transactions = transactions;
  let recurringTransactions: Schedule[] | null = [];
  if (input.recurringTransactions !== undefined) {
    recurringTransactions = fastList(input.recurringTransactions, maxSchedules, fastSchedule, owned);
    if (recurringTransactions === null) return INVALID;
  }
  out.recurringTransactions = recurringTransactions;
  const categories = fastList(input.categories, maxCategories, fastCategory, owned);
  if (categories === null) return INVALID;
  out.categories = categories;
  if (input.settings === undefined) out.settings = defaultSettings();
  else {
    const settings = fastSettings(input.settings);
    if (settings === INVALID) return INVALID;
    out.settings = settings;
  }
  return out as unknown as VersionedLedger;
}

/**
 * For a ledger tree that its caller built and holds alone, with every record's
 * members in the order of the rules and no member the rules do not know (the CSV
 * reader's records): checks it as `LedgerSchema` would and, when it is valid, gives
 * a ledger that reuses those records, trimmed in place, instead of copies. Undefined
 * when the rules themselves must look at it.
 */
export function adoptOwnedLedger(tree: unknown): VersionedLedger | undefined {
  const ledger = fastLedger(tree, true);
  return ledger === INVALID ? undefined : ledger;
}

/**
 * The owned checks one record at a time, for a reader that checks each record as it
 * builds it (the records as `adoptOwnedLedger` takes them): true when the record is
 * valid, trimmed in place; false when the rules themselves must look at it.
 */
export function adoptOwnedTransaction(record: unknown): boolean {
  return fastTransaction(record, true) !== INVALID;
}

export function adoptOwnedSchedule(record: unknown): boolean {
  return fastSchedule(record, true) !== INVALID;
}

export function adoptOwnedCategory(record: unknown): boolean {
  return fastCategory(record, true) !== INVALID;
}

/** The settings as the rules give them, or undefined when the rules must look at them. */
export function adoptOwnedSettings(record: unknown): LedgerSettings | undefined {
  const settings = fastSettings(record);
  return settings === INVALID ? undefined : settings;
}

type Rule<T> = RuleSet<T>;

/**
 * A rule set that tries its fast check first and builds the zod declarations only
 * for a value the fast check cannot prove valid; the result is what the rules give.
 */
function ruleSet<T>(pick: (r: Rules) => Rule<unknown>, fast?: (v: unknown) => T | Invalid): Rule<T> {
  return {
    safeParse(value: unknown) {
      if (fast) {
        const data = fast(value);
        if (data !== INVALID) return { success: true, data };
      }
      return pick(rules()).safeParse(value) as ReturnType<Rule<T>["safeParse"]>;
    },
  };
}

export const TransactionSchema = ruleSet<Transaction>((r) => r.TransactionRules, (v) => fastTransaction(v));
export const CustomFrequencySchema = ruleSet<CustomFrequency>((r) => r.CustomFrequencyRules, fastCustomFrequency);
export const ScheduleSchema = ruleSet<Schedule>((r) => r.ScheduleRules, (v) => fastSchedule(v));
export const CategorySchema = ruleSet<Category>((r) => r.CategoryRules, (v) => fastCategory(v));
export const LedgerSettingsSchema = ruleSet<LedgerSettings>((r) => r.LedgerSettingsRules, fastSettings);
export const LedgerSchema = ruleSet<VersionedLedger>((r) => r.LedgerRules, (v) => fastLedger(v));

// Shared field rules on their own.
export const IdRule = ruleSet<string>((r) => r.IdRule);
export const EntryTypeRule = ruleSet<EntryType>((r) => r.EntryTypeRule);
export const DateRule = ruleSet<string>((r) => r.DateRule);
export const AmountRule = ruleSet<number>((r) => r.AmountRule);

/** The rules without their fast paths, for tests that compare the two. */
export const ruleSetsWithoutFastPath = {
  TransactionSchema: ruleSet<Transaction>((r) => r.TransactionRules),
  CustomFrequencySchema: ruleSet<CustomFrequency>((r) => r.CustomFrequencyRules),
  ScheduleSchema: ruleSet<Schedule>((r) => r.ScheduleRules),
  CategorySchema: ruleSet<Category>((r) => r.CategoryRules),
  LedgerSettingsSchema: ruleSet<LedgerSettings>((r) => r.LedgerSettingsRules),
  LedgerSchema: ruleSet<VersionedLedger>((r) => r.LedgerRules),
};

// The rules' results are the record types above.
type Exact<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
const _sameShapes: [
  Exact<z.output<Rules["TransactionRules"]>, Transaction>,
  Exact<z.output<Rules["ScheduleRules"]>, Schedule>,
  Exact<z.output<Rules["CategoryRules"]>, Category>,
  Exact<z.output<Rules["LedgerSettingsRules"]>, LedgerSettings>,
  Exact<z.output<Rules["LedgerRules"]>, VersionedLedger>,
] = [true, true, true, true, true];
void _sameShapes;

/** A new random version 4 UUID in lower case. */
export function newId(): string {
  return platform().randomUUID().toLowerCase();
}

const DEFAULT_CATEGORIES: readonly (readonly [string, string, EntryType, string, string])[] = [
  ["1", "Salary", "income", "#10b981", "pi-money-bill"],
  ["2", "Freelance", "income", "#3b82f6", "pi-briefcase"],
  ["3", "Investments", "income", "#8b5cf6", "pi-chart-line"],
  ["4", "Other Income", "income", "#6366f1", "pi-plus-circle"],
  ["5", "Housing", "expense", "#3478D4", "pi-home"],
  ["6", "Transportation", "expense", "#D28B24", "pi-car"],
  ["7", "Food & Dining", "expense", "#0B968E", "pi-shopping-cart"],
  ["8", "Utilities", "expense", "#7865C9", "pi-bolt"],
  ["9", "Healthcare", "expense", "#06b6d4", "pi-heart"],
  ["10", "Entertainment", "expense", "#BD557D", "pi-star"],
  ["11", "Shopping", "expense", "#f97316", "pi-shopping-bag"],
  ["12", "Other Expenses", "expense", "#64748b", "pi-ellipsis-h"],
  ["13", "Emergency Fund", "savings", "#10b981", "pi-shield"],
  ["14", "Retirement Savings", "savings", "#8b5cf6", "pi-chart-line"],
  ["15", "Investment Account", "savings", "#3b82f6", "pi-wallet"],
  ["16", "Down Payment Fund", "savings", "#7865C9", "pi-home"],
  ["17", "General Savings", "savings", "#06b6d4", "pi-database"],
];

/** The seventeen default categories, built new on every call. */
export function createDefaultCategories(): Category[] {
  return DEFAULT_CATEGORIES.map(([id, name, type, color, icon]) => ({ id, name, type, color, icon }));
}

export function defaultSettings(): LedgerSettings {
  return { currency: "USD", startOfWeek: 0, defaultCategories: true };
}

/** A ledger with the default categories and nothing else. */
export function createEmptyLedger(): Ledger {
  return {
    transactions: [],
    recurringTransactions: [],
    categories: createDefaultCategories(),
    settings: defaultSettings(),
  };
}
