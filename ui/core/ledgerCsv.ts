// The CSV ledger "plumobudget.v1": the one complete text form of a ledger, shared by
// the linked file, full-budget copies and the connector. The writer is a pure
// function of the ledger (same ledger, same bytes); the reader accepts a ledger whole
// or not at all.

import Papa from "papaparse";
import { validateLedger, toStoredLedger } from "./ledger";
import { parseAmountInput, toCents } from "./money";
import { platform } from "./platform";
import { type CustomFrequency, type Ledger } from "./records";

export const LEDGER_FORMAT_TAG = "plumobudget.v1";
export const DEFAULT_LEDGER_FILE_NAME = "Plumo Budget.csv";
export const MAX_LEDGER_CSV_BYTES = 15 * 1024 * 1024;
/** Header, settings, 1,000 categories, 50,000 transactions, 500 schedules, end. */
export const MAX_LEDGER_CSV_ROWS = 50_000 + 1_503;

export const LEDGER_BASE_COLUMNS = [
  "record",
  "id",
  "date",
  "type",
  "amount",
  "category",
  "description",
  "merchant",
  "person",
  "tags",
  "refund",
  "sourceId",
  "receiptId",
  "categoryId",
  "isRecurring",
  "recurringId",
  "scheduledDate",
  "budgetLimit",
  "rollover",
  "rolloverFrom",
  "color",
  "icon",
  "frequency",
  "startDate",
  "endDate",
  "lastGenerated",
  "paused",
  "weekendAdjustment",
  "customFrequency",
  "currency",
  "startOfWeek",
  "defaultCategories",
] as const;
export const LEDGER_CODE_COLUMNS = ["itemCode", "barcode"] as const;
export const LEDGER_ALL_COLUMNS = [...LEDGER_BASE_COLUMNS, ...LEDGER_CODE_COLUMNS] as const;

type Column = (typeof LEDGER_ALL_COLUMNS)[number];

const MESSAGES = {
  size: "Choose a ledger smaller than 15 MB.",
  syntax: "The ledger is too large or is not a valid CSV.",
  header: "Select a full Plumo Budget CSV. Use Import for individual transaction exports.",
  envelope: "Incomplete or unsupported budget file. The original is untouched.",
  flag: "Expected true or false.",
  unknownRecord: "Unknown record type. The file has not been changed.",
  entryId: "Missing or duplicate entry ID in ledger.",
  entryCategory: "The category is missing or has a different type.",
} as const;

// ---------------------------------------------------------------------------
// Formula guard

// `\s` in JavaScript is exactly the Unicode white space a spreadsheet skips.
const FORMULA_LIKE = /^(?:'|[\t\r\n]|\s*[=+@\-\uFF1D\uFF0B\uFF20\uFF0D])/;

/** Puts an apostrophe in front of a text that a spreadsheet could take for a formula. */
export function escapeCsvFormula(text: string): string {
  // Most texts begin with a letter or digit, which no rule guards.
  const c = text.charCodeAt(0);
  if ((c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a) || text.length === 0) return text;
  return FORMULA_LIKE.test(text) ? "'" + text : text;
}

/** Removes exactly the apostrophe that `escapeCsvFormula` added. */
export function unescapeCsvFormula(field: string): string {
  if (field.charCodeAt(0) !== 0x27) return field;
  const rest = field.slice(1);
  return escapeCsvFormula(rest) === field ? rest : field;
}

/** "true"/"1" and "false"/"0" in any letter case; an empty field is absent. */
export function parseCsvBoolean(field: string): boolean | undefined {
  if (field === "") return undefined;
  const lower = field.toLowerCase();
  if (lower === "true" || lower === "1") return true;
  if (lower === "false" || lower === "0") return false;
  throw new Error(MESSAGES.flag);
}

// ---------------------------------------------------------------------------
// Writer

const QUOTE = /"/g;

function quoteField(text: string): string {
  const n = text.length;
  let quote = n > 0 && (text.charCodeAt(0) === 0x20 || text.charCodeAt(n - 1) === 0x20);
  // A plain loop beats a regular expression on the short texts of a ledger.
  for (let i = 0; !quote && i < n; i++) {
    const c = text.charCodeAt(i);
    quote = c === 0x2c || c === 0x22 || c === 0x0d || c === 0x0a || c === 0xfeff;
  }
  return quote ? '"' + text.replace(QUOTE, '""') + '"' : text;
}

function textField(value: string | undefined | null): string {
  return value === undefined || value === null ? "" : quoteField(escapeCsvFormula(value));
}

function amountField(value: number | undefined | null): string {
  if (value === undefined || value === null) return "";
  const cents = Math.abs(toCents(value));
  const units = Math.floor(cents / 100);
  const rest = cents - units * 100;
  return units + (rest < 10 ? ".0" : ".") + rest;
}

function flagField(value: boolean | undefined | null): string {
  return value === undefined || value === null ? "" : value ? "true" : "false";
}

function customFrequencyText(rule: CustomFrequency): string {
  // The key `type` first, then the rule's own member.
  switch (rule.type) {
    case "weekly":
      return JSON.stringify({ type: rule.type, weekdays: rule.weekdays });
    case "monthly":
      return JSON.stringify({ type: rule.type, monthDays: rule.monthDays });
    case "interval":
      return JSON.stringify({ type: rule.type, intervalDays: rule.intervalDays });
  }
}

/** Position of each column in the chosen header; -1 for a column it lacks. */
type ColumnIndex = Record<Column, number>;

function columnIndex(columns: readonly string[]): ColumnIndex {
  const at = {} as ColumnIndex;
  for (const name of LEDGER_ALL_COLUMNS) at[name] = columns.indexOf(name);
  return at;
}

// Writer positions: the code columns come after the base columns, so one table of
// positions serves both headers.
const AT = Object.freeze({
  record: 0, id: 1, date: 2, type: 3, amount: 4, category: 5, description: 6, merchant: 7, person: 8, tags: 9,
  refund: 10, sourceId: 11, receiptId: 12, categoryId: 13, isRecurring: 14, recurringId: 15, scheduledDate: 16,
  budgetLimit: 17, rollover: 18, rolloverFrom: 19, color: 20, icon: 21, frequency: 22, startDate: 23, endDate: 24,
  lastGenerated: 25, paused: 26, weekendAdjustment: 27, customFrequency: 28, currency: 29, startOfWeek: 30,
  defaultCategories: 31, itemCode: 32, barcode: 33,
} satisfies ColumnIndex);
const BLANK_BASE_ROW: readonly string[] = LEDGER_BASE_COLUMNS.map(() => "");
const BLANK_FULL_ROW: readonly string[] = LEDGER_ALL_COLUMNS.map(() => "");

export type LedgerRowKind = "settings" | "category" | "transaction" | "schedule" | "end";

/**
 * The field texts of one ledger row in column order, the formula guard and quoting
 * applied; columns the record kind does not use are empty. `index` picks the record
 * in its list; `categoryNames` maps category ids to names.
 */
export function ledgerRowValues(
  ledger: Ledger,
  kind: LedgerRowKind,
  index: number,
  categoryNames: ReadonlyMap<string, string>,
  withCodes: boolean,
): string[] {
  const at = AT;
  const row = (withCodes ? BLANK_FULL_ROW : BLANK_BASE_ROW).slice();
  row[at.record] = kind;
  switch (kind) {
    case "settings": {
      const s = ledger.settings;
      row[at.id] = LEDGER_FORMAT_TAG;
      row[at.currency] = textField(s.currency);
      row[at.startOfWeek] = String(s.startOfWeek);
      row[at.defaultCategories] = flagField(s.defaultCategories);
      break;
    }
    case "category": {
      const c = ledger.categories[index];
      row[at.id] = textField(c.id);
      row[at.type] = textField(c.type);
      row[at.category] = textField(c.name);
      row[at.budgetLimit] = amountField(c.budgetLimit);
      row[at.rollover] = flagField(c.rollover);
      row[at.rolloverFrom] = textField(c.rolloverFrom);
      row[at.color] = textField(c.color);
      row[at.icon] = textField(c.icon);
      break;
    }
    case "transaction": {
      const t = ledger.transactions[index];
      row[at.id] = textField(t.id);
      row[at.date] = textField(t.date);
      row[at.type] = textField(t.type);
      row[at.amount] = amountField(t.amount);
      row[at.category] = textField(categoryNames.get(t.category));
      row[at.description] = textField(t.description);
      row[at.merchant] = textField(t.merchant);
      row[at.person] = textField(t.person);
      row[at.tags] = t.tags === undefined || t.tags === null ? "" : quoteField(JSON.stringify(t.tags));
      row[at.refund] = flagField(t.refund);
      row[at.sourceId] = textField(t.sourceId);
      row[at.receiptId] = textField(t.receiptId);
      row[at.categoryId] = textField(t.category);
      row[at.isRecurring] = flagField(t.isRecurring);
      row[at.recurringId] = textField(t.recurringId);
      row[at.scheduledDate] = textField(t.scheduledDate);
      if (withCodes) {
        row[at.itemCode] = textField(t.itemCode);
        row[at.barcode] = textField(t.barcode);
      }
      break;
    }
    case "schedule": {
      const s = ledger.recurringTransactions[index];
      row[at.id] = textField(s.id);
      row[at.type] = textField(s.type);
      row[at.amount] = amountField(s.amount);
      row[at.category] = textField(categoryNames.get(s.category));
      row[at.description] = textField(s.description);
      row[at.categoryId] = textField(s.category);
      row[at.frequency] = textField(s.frequency);
      row[at.startDate] = textField(s.startDate);
      row[at.endDate] = textField(s.endDate);
      row[at.lastGenerated] = textField(s.lastGenerated);
      row[at.paused] = flagField(s.paused);
      row[at.weekendAdjustment] = textField(s.weekendAdjustment);
      row[at.customFrequency] =
        s.customFrequency === undefined || s.customFrequency === null
          ? ""
          : quoteField(customFrequencyText(s.customFrequency));
      break;
    }
    case "end":
      row[at.id] = LEDGER_FORMAT_TAG;
      break;
  }
  return row;
}

function hasCodes(ledger: Ledger): boolean {
  for (const t of ledger.transactions) {
    if ((t.itemCode !== undefined && t.itemCode !== "") || (t.barcode !== undefined && t.barcode !== "")) return true;
  }
  return false;
}

/** The CSV text of a valid ledger; every row, the last included, ends with CR LF. */
export function writeLedgerCsv(ledger: Ledger): string {
  const view: Ledger = toStoredLedger(ledger);
  const withCodes = hasCodes(view);
  const names = new Map<string, string>();
  for (const c of view.categories) names.set(c.id, c.name);

  // Each row is joined from its own array, so the rows are flat strings and the
  // final join copies each once.
  const rows: string[] = [(withCodes ? LEDGER_ALL_COLUMNS : LEDGER_BASE_COLUMNS).join(",")];
  const add = (kind: LedgerRowKind, i: number) => rows.push(ledgerRowValues(view, kind, i, names, withCodes).join(","));
  add("settings", 0);
  for (let i = 0; i < view.categories.length; i++) add("category", i);
  for (let i = 0; i < view.transactions.length; i++) add("transaction", i);
  for (let i = 0; i < view.recurringTransactions.length; i++) add("schedule", i);
  add("end", 0);
  rows.push("");
  return rows.join("\r\n");
}

const NON_ASCII = /[^\x00-\x7f]+/g;

/** Bytes of the text in UTF-8 (a lone surrogate counts as the three bytes of U+FFFD). */
export function utf8ByteLength(text: string): number {
  let bytes = text.length;
  // Ledgers are mostly ASCII: let the regular expression find the rest.
  NON_ASCII.lastIndex = 0;
  for (let m = NON_ASCII.exec(text); m !== null; m = NON_ASCII.exec(text)) {
    const run = m[0];
    for (let i = 0; i < run.length; i++) {
      const c = run.charCodeAt(i);
      if (c < 0x800) bytes += 1;
      else if (c >= 0xd800 && c <= 0xdbff && i + 1 < run.length && (run.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
        // A surrogate pair: two units, four bytes.
        bytes += 2;
        i++;
      } else bytes += 2;
    }
  }
  return bytes;
}

function isOverSizeLimit(text: string): boolean {
  // Each UTF-16 unit takes one to three bytes.
  if (text.length > MAX_LEDGER_CSV_BYTES) return true;
  if (text.length * 3 <= MAX_LEDGER_CSV_BYTES) return false;
  return utf8ByteLength(text) > MAX_LEDGER_CSV_BYTES;
}

/**
 * The message with which `parseLedgerCsv` would refuse the text `writeLedgerCsv`
 * gives for this ledger, or null when it would read it. A ledger the app accepts can
 * still be one the format cannot carry: a transaction and a schedule with one id, or
 * a text past the size limit. Callers check before they write, so that no file is
 * produced that no one can open.
 */
export function ledgerCsvRefusal(ledger: Ledger, text: string = writeLedgerCsv(ledger)): string | null {
  if (isOverSizeLimit(text)) return MESSAGES.size;
  const ids = new Set<string>();
  for (const t of ledger.transactions) ids.add(t.id);
  for (const s of ledger.recurringTransactions) if (ids.has(s.id)) return MESSAGES.entryId;
  return null;
}

// ---------------------------------------------------------------------------
// Reader

function isBlankRow(row: string[]): boolean {
  for (let i = 0; i < row.length; i++) if (row[i].trim() !== "") return false;
  return true;
}

/** Rows of the text without blank rows, or null on a quoting fault or too many rows. */
function splitRows(text: string): string[][] | null {
  // Papa Parse drops one leading U+FEFF and guesses the line end from the first
  // 1,048,576 characters with quoted fields left out.
  const limit = MAX_LEDGER_CSV_ROWS + 1;
  const parsed = Papa.parse<string[]>(text, { delimiter: ",", quoteChar: '"', escapeChar: '"', preview: limit });
  if (parsed.errors.length > 0) return null;
  let rows = parsed.data;
  let kept = 0;
  for (let i = 0; i < rows.length; i++) if (!isBlankRow(rows[i])) rows[kept++] = rows[i];
  rows.length = kept;
  if (kept > MAX_LEDGER_CSV_ROWS) return null;
  if (parsed.meta.truncated) {
    // Cut short by blank rows: read again row by row, keeping only rows with content
    // and stopping once there are too many, so that memory stays bounded.
    rows = [];
    let fault = false;
    Papa.parse<string[]>(text, {
      delimiter: ",",
      quoteChar: '"',
      escapeChar: '"',
      step: (result, parser) => {
        if (result.errors.length > 0) fault = true;
        else if (!isBlankRow(result.data)) rows.push(result.data);
        if (fault || rows.length > MAX_LEDGER_CSV_ROWS) parser.abort();
      },
    });
    if (fault || rows.length > MAX_LEDGER_CSV_ROWS) return null;
  }
  return rows;
}

/** The field at a column position with the formula guard undone; "" for a missing column. */
function cell(row: string[], i: number): string {
  return i < 0 ? "" : unescapeCsvFormula(row[i]);
}

function readJson(text: string): unknown {
  return JSON.parse(text);
}

/** Reads a CSV ledger. Every check runs before anything is returned; failures carry the message. */
export function parseLedgerCsv(text: string): Ledger {
  if (isOverSizeLimit(text)) throw new Error(MESSAGES.size);
  const rows = splitRows(text);
  if (rows === null) throw new Error(MESSAGES.syntax);

  // Header: all expected names, in any order, compared exactly.
  if (rows.length === 0) throw new Error(MESSAGES.header);
  const header = rows[0];
  const expected: readonly Column[] = header.length === LEDGER_ALL_COLUMNS.length ? LEDGER_ALL_COLUMNS : LEDGER_BASE_COLUMNS;
  if (header.length !== expected.length) throw new Error(MESSAGES.header);
  for (const name of expected) if (!header.includes(name)) throw new Error(MESSAGES.header);
  const at = columnIndex(header);
  const field = (row: string[], column: Column) => cell(row, at[column]);

  for (let r = 1; r < rows.length; r++) {
    if (rows[r].length !== header.length) throw new Error(`Check the columns on ledger row ${r + 1}.`);
  }

  const first = rows[1];
  const last = rows[rows.length - 1];
  if (
    rows.length < 3 ||
    field(first, "record") !== "settings" ||
    field(first, "id") !== LEDGER_FORMAT_TAG ||
    field(last, "record") !== "end" ||
    field(last, "id") !== LEDGER_FORMAT_TAG
  ) {
    throw new Error(MESSAGES.envelope);
  }
  const bodyEnd = rows.length - 1;

  const categories: Record<string, unknown>[] = [];
  const names = new Map<string, string>();
  for (let r = 2; r < bodyEnd; r++) {
    const row = rows[r];
    if (field(row, "record") !== "category") continue;
    const id = field(row, "id");
    const name = field(row, "category");
    const category: Record<string, unknown> = { id, name, type: field(row, "type"), color: field(row, "color") };
    const icon = field(row, "icon");
    if (icon !== "") category.icon = icon;
    const limit = field(row, "budgetLimit");
    if (limit !== "") category.budgetLimit = parseAmountInput(limit);
    const rollover = parseCsvBoolean(field(row, "rollover"));
    if (rollover !== undefined) category.rollover = rollover;
    const rolloverFrom = field(row, "rolloverFrom");
    if (rolloverFrom !== "") category.rolloverFrom = rolloverFrom;
    categories.push(category);
    names.set(id, name);
  }

  const transactions: Record<string, unknown>[] = [];
  const recurringTransactions: Record<string, unknown>[] = [];
  const iRecord = at.record, iId = at.id, iCategoryId = at.categoryId, iCategory = at.category, iType = at.type;
  const iAmount = at.amount, iDescription = at.description, iDate = at.date, iTags = at.tags, iRefund = at.refund;
  const iIsRecurring = at.isRecurring, iFrequency = at.frequency, iStartDate = at.startDate, iEndDate = at.endDate;
  const iLastGenerated = at.lastGenerated, iWeekendAdjustment = at.weekendAdjustment, iPaused = at.paused;
  const iCustomFrequency = at.customFrequency;
  const iMerchant = at.merchant, iPerson = at.person, iReceiptId = at.receiptId, iItemCode = at.itemCode;
  const iBarcode = at.barcode, iSourceId = at.sourceId, iRecurringId = at.recurringId, iScheduledDate = at.scheduledDate;
  for (let r = 2; r < bodyEnd; r++) {
    const row = rows[r];
    const record = cell(row, iRecord);
    if (record === "category") continue;
    const id = cell(row, iId);
    const categoryId = cell(row, iCategoryId);
    if (names.get(categoryId) !== cell(row, iCategory)) throw new Error(`Category name and ID disagree for ${id}.`);
    const entry: Record<string, unknown> = {
      id,
      category: categoryId,
      type: cell(row, iType),
      amount: parseAmountInput(cell(row, iAmount)),
      description: cell(row, iDescription),
    };
    if (record === "transaction") {
      entry.date = cell(row, iDate);
      const tags = cell(row, iTags);
      if (tags !== "") entry.tags = readJson(tags);
      const refund = parseCsvBoolean(cell(row, iRefund));
      if (refund !== undefined) entry.refund = refund;
      const merchant = cell(row, iMerchant);
      if (merchant !== "") entry.merchant = merchant;
      const person = cell(row, iPerson);
      if (person !== "") entry.person = person;
      const receiptId = cell(row, iReceiptId);
      if (receiptId !== "") entry.receiptId = receiptId;
      const itemCode = cell(row, iItemCode);
      if (itemCode !== "") entry.itemCode = itemCode;
      const barcode = cell(row, iBarcode);
      if (barcode !== "") entry.barcode = barcode;
      const sourceId = cell(row, iSourceId);
      if (sourceId !== "") entry.sourceId = sourceId;
      const recurringId = cell(row, iRecurringId);
      if (recurringId !== "") entry.recurringId = recurringId;
      const scheduledDate = cell(row, iScheduledDate);
      if (scheduledDate !== "") entry.scheduledDate = scheduledDate;
      entry.isRecurring = parseCsvBoolean(cell(row, iIsRecurring)) ?? false;
      transactions.push(entry);
    } else if (record === "schedule") {
      entry.frequency = cell(row, iFrequency);
      entry.startDate = cell(row, iStartDate);
      const endDate = cell(row, iEndDate);
      if (endDate !== "") entry.endDate = endDate;
      const lastGenerated = cell(row, iLastGenerated);
      if (lastGenerated !== "") entry.lastGenerated = lastGenerated;
      const weekendAdjustment = cell(row, iWeekendAdjustment);
      if (weekendAdjustment !== "") entry.weekendAdjustment = weekendAdjustment;
      const paused = parseCsvBoolean(cell(row, iPaused));
      if (paused !== undefined) entry.paused = paused;
      const custom = cell(row, iCustomFrequency);
      if (custom !== "") entry.customFrequency = readJson(custom);
      recurringTransactions.push(entry);
    } else {
      throw new Error(MESSAGES.unknownRecord);
    }
  }

  const startOfWeek = field(first, "startOfWeek");
  const settings = {
    currency: field(first, "currency"),
    startOfWeek: startOfWeek === "" ? 0 : Number(startOfWeek),
    defaultCategories: parseCsvBoolean(field(first, "defaultCategories")) ?? true,
  };
  return checkLedgerEntries({ categories, transactions, recurringTransactions, settings });
}

export interface LedgerCandidate {
  categories: readonly unknown[];
  transactions: readonly unknown[];
  recurringTransactions: readonly unknown[];
  settings: unknown;
}

interface EntryFields {
  id?: unknown;
  category?: unknown;
  type?: unknown;
}

function asFields(value: unknown): EntryFields {
  return typeof value === "object" && value !== null ? (value as EntryFields) : {};
}

/**
 * Refuses an empty or repeated entry id (transactions and schedules share one set)
 * and an entry whose category is missing or of another type, instead of repairing
 * them; then validates the whole ledger.
 */
export function checkLedgerEntries(candidate: LedgerCandidate): Ledger {
  const types = new Map<unknown, unknown>();
  for (const c of candidate.categories) {
    const category = asFields(c);
    types.set(category.id, category.type);
  }
  const ids = new Set<unknown>();
  const lists = [candidate.transactions, candidate.recurringTransactions];
  for (const list of lists) {
    for (let i = 0; i < list.length; i++) {
      const entry = asFields(list[i]);
      const id = entry.id;
      if (id === undefined || id === null || id === "" || ids.has(id)) throw new Error(MESSAGES.entryId);
      const type = types.get(entry.category);
      if (type === undefined || type !== entry.type) throw new Error(MESSAGES.entryCategory);
      ids.add(id);
    }
  }
  return validateLedger(candidate);
}

/** SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits. */
export function ledgerDigest(text: string): Promise<string> {
  return platform().sha256Hex(new TextEncoder().encode(text));
}
