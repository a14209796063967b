// The CSV ledger "plumobudget.v1": the one complete text form of a ledger, shared by
// the linked file, full-budget copies and the connector. The writer is a pure
// function of the ledger (same ledger, same bytes); the reader accepts a ledger whole
// or not at all.

import Papa from "papaparse";
import { toStoredLedger, validateLedger, validateOwnedLedger } from "./ledger";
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

// JavaScript's `\s` is exactly the white space a spreadsheet skips before a formula.
const FORMULA_LIKE = /^(?:'|[\t\r\n]|\s*[=+@\-\uFF1D\uFF0B\uFF20\uFF0D])/;

function hasFormulaStart(text: string): boolean {
  // Most texts begin with a letter or digit, which no rule guards.
  const c = text.charCodeAt(0);
  if ((c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a) || text.length === 0) return false;
  return FORMULA_LIKE.test(text);
}

/** Puts an apostrophe in front of a text that a spreadsheet could take for a formula. */
export function escapeCsvFormula(text: string): string {
  return hasFormulaStart(text) ? "'" + text : text;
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
  if (field === "true") return true;
  if (field === "false") return false;
  const lower = field.toLowerCase();
  if (lower === "true" || lower === "1") return true;
  if (lower === "false" || lower === "0") return false;
  throw new Error(MESSAGES.flag);
}

// ---------------------------------------------------------------------------
// Writer

function hasSpecialCharacter(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x2c || c === 0x22 || c === 0x0d || c === 0x0a || c === 0xfeff) return true;
  }
  return false;
}

/** Quoting of a field text: a comma, quote, CR, LF or U+FEFF inside, or a space at either end. */
function needsQuotes(text: string): boolean {
  const n = text.length;
  if (n === 0) return false;
  return text.charCodeAt(0) === 0x20 || text.charCodeAt(n - 1) === 0x20 || hasSpecialCharacter(text);
}

/** A field text quoted where the dialect needs it, each double quote doubled. */
export function quoteCsvField(text: string): string {
  return needsQuotes(text) ? '"' + text.replaceAll('"', '""') + '"' : text;
}

/** A text as one field: the formula guard, then quoting where the dialect needs it. */
export function csvField(text: string): string {
  return quoteCsvField(escapeCsvFormula(text));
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

/** Position of each column in a header; -1 for a column it lacks. */
type ColumnIndex = Record<Column, number>;

function columnIndex(columns: readonly string[]): ColumnIndex {
  const at = {} as ColumnIndex;
  for (const name of LEDGER_ALL_COLUMNS) at[name] = columns.indexOf(name);
  return at;
}

// The code columns come after the base columns, so one table of positions serves
// both headers.
const AT = columnIndex(LEDGER_ALL_COLUMNS);

const UTF8 = new TextDecoder("utf-8", { ignoreBOM: true });

/**
 * Builds the CSV text as UTF-8 bytes, decoded once at the end. Joining a string per
 * row costs more than all the field work together; a byte buffer does not.
 */
class CsvText {
  private buf: Uint8Array;
  private len = 0;
  private column = 0;
  /** Lone surrogates, which UTF-8 cannot hold: where they go and their code unit. */
  private readonly lone: { at: number; unit: number }[] = [];

  constructor(
    capacity: number,
    private readonly width: number,
  ) {
    this.buf = new Uint8Array(capacity);
  }

  private room(n: number): void {
    if (this.len + n <= this.buf.length) return;
    const bigger = new Uint8Array(Math.max(this.buf.length * 2, this.len + n));
    bigger.set(this.buf.subarray(0, this.len));
    this.buf = bigger;
  }

  /** Moves to a column, leaving the ones in between empty. */
  at(column: number): this {
    const commas = column - this.column;
    this.room(commas);
    for (let i = 0; i < commas; i++) this.buf[this.len++] = 0x2c;
    this.column = column;
    return this;
  }

  /** A whole row of ASCII text, such as the header. */
  line(text: string): void {
    this.plain(text);
    this.room(2);
    this.buf[this.len++] = 0x0d;
    this.buf[this.len++] = 0x0a;
    this.column = 0;
  }

  /** Ends the row: empty fields up to the last column, then CR LF. */
  endRow(): void {
    this.at(this.width - 1);
    this.room(2);
    this.buf[this.len++] = 0x0d;
    this.buf[this.len++] = 0x0a;
    this.column = 0;
  }

  /** ASCII text that needs neither guard nor quotes (the format tag, numbers, flags). */
  plain(text: string): void {
    const n = text.length;
    this.room(n);
    const buf = this.buf;
    let len = this.len;
    for (let i = 0; i < n; i++) buf[len++] = text.charCodeAt(i);
    this.len = len;
  }

  /** A field from a user's text: guarded, then quoted where needed. */
  text(value: string | undefined | null): void {
    if (value === undefined || value === null || value.length === 0) return;
    this.copy(value, hasFormulaStart(value));
  }

  /** A JSON text: quoted (it holds double quotes), never guarded. */
  json(text: string): void {
    this.copy(text, false);
  }

  /** Puts an opening quote in front of the field copied so far; gives the new end. */
  private openQuote(start: number, len: number): number {
    this.buf.copyWithin(start + 1, start, len);
    this.buf[start] = 0x22;
    // Lone surrogates of this field move with its bytes.
    for (let k = this.lone.length - 1; k >= 0 && this.lone[k].at >= start; k--) this.lone[k].at++;
    return len + 1;
  }

  private copy(text: string, guard: boolean): void {
    const n = text.length;
    // At most three bytes per unit, a doubled quote takes two, plus quotes and guard.
    this.room(3 * n + 3);
    const buf = this.buf;
    const start = this.len;
    let len = start;
    // The rules apply to the guarded text, which begins with the apostrophe. A space
    // at either end is known at once; other reasons to quote show up while copying,
    // and then the opening quote is slipped in front of what was copied so far.
    let quote = (!guard && text.charCodeAt(0) === 0x20) || text.charCodeAt(n - 1) === 0x20;
    if (quote) buf[len++] = 0x22;
    if (guard) buf[len++] = 0x27;
    for (let i = 0; i < n; i++) {
      const c = text.charCodeAt(i);
      if (c < 0x80) {
        if (c <= 0x2c && (c === 0x22 || c === 0x2c || c === 0x0d || c === 0x0a)) {
          if (!quote) {
            len = this.openQuote(start, len);
            quote = true;
          }
          if (c === 0x22) buf[len++] = 0x22;
        }
        buf[len++] = c;
      } else if (c < 0x800) {
        buf[len++] = 0xc0 | (c >> 6);
        buf[len++] = 0x80 | (c & 0x3f);
      } else if (c >= 0xd800 && c <= 0xdfff) {
        const next = text.charCodeAt(i + 1);
        if (c <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
          const cp = 0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00);
          buf[len++] = 0xf0 | (cp >> 18);
          buf[len++] = 0x80 | ((cp >> 12) & 0x3f);
          buf[len++] = 0x80 | ((cp >> 6) & 0x3f);
          buf[len++] = 0x80 | (cp & 0x3f);
          i++;
        } else {
          this.lone.push({ at: len, unit: c });
        }
      } else {
        if (c === 0xfeff && !quote) {
          len = this.openQuote(start, len);
          quote = true;
        }
        buf[len++] = 0xe0 | (c >> 12);
        buf[len++] = 0x80 | ((c >> 6) & 0x3f);
        buf[len++] = 0x80 | (c & 0x3f);
      }
    }
    if (quote) buf[len++] = 0x22;
    this.len = len;
  }

  amount(value: number | undefined | null): void {
    if (value === undefined || value === null) return;
    const cents = Math.abs(toCents(value));
    let units = Math.floor(cents / 100);
    const rest = cents - units * 100;
    // Digits straight into the buffer, last first.
    let digits = 1;
    for (let u = units; u >= 10; u = Math.floor(u / 10)) digits++;
    this.room(digits + 3);
    const buf = this.buf;
    for (let i = this.len + digits - 1; i >= this.len; i--) {
      buf[i] = 0x30 + (units % 10);
      units = Math.floor(units / 10);
    }
    this.len += digits;
    buf[this.len++] = 0x2e;
    buf[this.len++] = 0x30 + Math.floor(rest / 10);
    buf[this.len++] = 0x30 + (rest % 10);
  }

  flag(value: boolean | undefined | null): void {
    if (value === undefined || value === null) return;
    this.plain(value ? "true" : "false");
  }

  toString(): string {
    const bytes = this.buf.subarray(0, this.len);
    if (this.lone.length === 0) return UTF8.decode(bytes);
    // Each lone surrogate sits between two whole characters of the bytes.
    const parts: string[] = [];
    let from = 0;
    for (const { at, unit } of this.lone) {
      parts.push(UTF8.decode(bytes.subarray(from, at)), String.fromCharCode(unit));
      from = at;
    }
    parts.push(UTF8.decode(bytes.subarray(from)));
    return parts.join("");
  }
}

function hasCodes(ledger: Ledger): boolean {
  for (const t of ledger.transactions) {
    if ((t.itemCode !== undefined && t.itemCode !== "") || (t.barcode !== undefined && t.barcode !== "")) return true;
  }
  return false;
}

/** The CSV text of a valid ledger; every row, the last included, ends with CR LF. */
export function writeLedgerCsv(ledger: Ledger): string {
  const { settings, categories, transactions, recurringTransactions } = toStoredLedger(ledger);
  const columns = hasCodes(ledger) ? LEDGER_ALL_COLUMNS : LEDGER_BASE_COLUMNS;
  const names = new Map<string, string>();
  for (const c of categories) names.set(c.id, c.name);
  const out = new CsvText(4096 + 160 * (transactions.length + recurringTransactions.length + categories.length), columns.length);

  out.line(columns.join(","));

  out.plain("settings");
  out.at(AT.id).plain(LEDGER_FORMAT_TAG);
  out.at(AT.currency).text(settings.currency);
  out.at(AT.startOfWeek).plain(String(settings.startOfWeek));
  out.at(AT.defaultCategories).flag(settings.defaultCategories);
  out.endRow();

  for (const c of categories) {
    out.plain("category");
    out.at(AT.id).text(c.id);
    out.at(AT.type).text(c.type);
    out.at(AT.category).text(c.name);
    out.at(AT.budgetLimit).amount(c.budgetLimit);
    out.at(AT.rollover).flag(c.rollover);
    out.at(AT.rolloverFrom).text(c.rolloverFrom);
    out.at(AT.color).text(c.color);
    out.at(AT.icon).text(c.icon);
    out.endRow();
  }

  for (const t of transactions) {
    out.plain("transaction");
    out.at(AT.id).text(t.id);
    out.at(AT.date).text(t.date);
    out.at(AT.type).text(t.type);
    out.at(AT.amount).amount(t.amount);
    out.at(AT.category).text(names.get(t.category));
    out.at(AT.description).text(t.description);
    out.at(AT.merchant).text(t.merchant);
    out.at(AT.person).text(t.person);
    if (t.tags !== undefined && t.tags !== null) out.at(AT.tags).json(JSON.stringify(t.tags));
    out.at(AT.refund).flag(t.refund);
    out.at(AT.sourceId).text(t.sourceId);
    out.at(AT.receiptId).text(t.receiptId);
    out.at(AT.categoryId).text(t.category);
    out.at(AT.isRecurring).flag(t.isRecurring);
    out.at(AT.recurringId).text(t.recurringId);
    out.at(AT.scheduledDate).text(t.scheduledDate);
    if (columns.length > AT.itemCode) {
      out.at(AT.itemCode).text(t.itemCode);
      out.at(AT.barcode).text(t.barcode);
    }
    out.endRow();
  }

  for (const s of recurringTransactions) {
    out.plain("schedule");
    out.at(AT.id).text(s.id);
    out.at(AT.type).text(s.type);
    out.at(AT.amount).amount(s.amount);
    out.at(AT.category).text(names.get(s.category));
    out.at(AT.description).text(s.description);
    out.at(AT.categoryId).text(s.category);
    out.at(AT.frequency).text(s.frequency);
    out.at(AT.startDate).text(s.startDate);
    out.at(AT.endDate).text(s.endDate);
    out.at(AT.lastGenerated).text(s.lastGenerated);
    out.at(AT.paused).flag(s.paused);
    out.at(AT.weekendAdjustment).text(s.weekendAdjustment);
    if (s.customFrequency !== undefined && s.customFrequency !== null) {
      out.at(AT.customFrequency).json(customFrequencyText(s.customFrequency));
    }
    out.endRow();
  }

  out.plain("end");
  out.at(AT.id).plain(LEDGER_FORMAT_TAG);
  out.endRow();
  return out.toString();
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

/** A row whose fields are all empty or white space. */
export function isBlankRow(row: readonly string[]): boolean {
  for (let i = 0; i < row.length; i++) if (row[i].trim() !== "") return false;
  return true;
}

/**
 * The one line end of the whole text, from its first 1,048,576 characters with quoted
 * fields left out: LF when there is no CR or an LF comes first, else CR LF when at
 * least half of the CRs are followed by an LF, else CR. (Papa Parse's own guess asks
 * for more than half.)
 */
function ledgerLineEnd(text: string): "\n" | "\r\n" | "\r" {
  if (text.indexOf("\r") < 0) return "\n";
  const head = text.slice(0, 1024 * 1024).replace(/"[^]*?"/g, "");
  const firstCr = head.indexOf("\r");
  const firstLf = head.indexOf("\n");
  if (firstCr < 0 || (firstLf >= 0 && firstLf < firstCr)) return "\n";
  let crs = 0;
  let followed = 0;
  for (let i = firstCr; i >= 0; i = head.indexOf("\r", i + 1)) {
    crs++;
    if (head.charCodeAt(i + 1) === 0x0a) followed++;
  }
  return 2 * followed >= crs ? "\r\n" : "\r";
}

/** Rows of the text without blank rows, or null on a quoting fault or too many rows. */
function splitRows(input: string): string[][] | null {
  // Papa Parse drops one leading U+FEFF, which plays no part in the line end.
  const newline = ledgerLineEnd(input);
  // Papa Parse takes white space after a closing quote for a fault at the very end of
  // the text, though not before a line end: end the last row with one (the empty row
  // after it is dropped as blank).
  const last = input.charCodeAt(input.length - 1);
  const text = input.length > 0 && last !== 0x0a && last !== 0x0d ? input + newline : input;
  const limit = MAX_LEDGER_CSV_ROWS + 1;
  const parsed = Papa.parse<string[]>(text, { delimiter: ",", quoteChar: '"', escapeChar: '"', newline, preview: limit });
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
      newline,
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

/**
 * The first part of reading: every check of the text and its rows, giving the
 * records as read, before the entry check and validation.
 */
export function readLedgerCandidate(text: string): LedgerCandidate {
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
    // Fields are read in the order that decides which failure comes first; each record
    // is then built with its members in the order of the record rules.
    const type = cell(row, iType);
    const amount = parseAmountInput(cell(row, iAmount));
    const description = cell(row, iDescription);
    if (record === "transaction") {
      const date = cell(row, iDate);
      const tagsText = cell(row, iTags);
      const tags = tagsText === "" ? undefined : readJson(tagsText);
      const refund = parseCsvBoolean(cell(row, iRefund));
      const merchant = cell(row, iMerchant);
      const person = cell(row, iPerson);
      const receiptId = cell(row, iReceiptId);
      const itemCode = cell(row, iItemCode);
      const barcode = cell(row, iBarcode);
      const sourceId = cell(row, iSourceId);
      const recurringId = cell(row, iRecurringId);
      const scheduledDate = cell(row, iScheduledDate);
      const isRecurring = parseCsvBoolean(cell(row, iIsRecurring)) ?? false;
      const entry: Record<string, unknown> = { id, amount, type, category: categoryId, description, date };
      if (tags !== undefined) entry.tags = tags;
      if (merchant !== "") entry.merchant = merchant;
      if (person !== "") entry.person = person;
      if (sourceId !== "") entry.sourceId = sourceId;
      if (receiptId !== "") entry.receiptId = receiptId;
      if (itemCode !== "") entry.itemCode = itemCode;
      if (barcode !== "") entry.barcode = barcode;
      if (refund !== undefined) entry.refund = refund;
      entry.isRecurring = isRecurring;
      if (recurringId !== "") entry.recurringId = recurringId;
      if (scheduledDate !== "") entry.scheduledDate = scheduledDate;
      transactions.push(entry);
    } else if (record === "schedule") {
      const frequency = cell(row, iFrequency);
      const startDate = cell(row, iStartDate);
      const endDate = cell(row, iEndDate);
      const lastGenerated = cell(row, iLastGenerated);
      const weekendAdjustment = cell(row, iWeekendAdjustment);
      const paused = parseCsvBoolean(cell(row, iPaused));
      const customText = cell(row, iCustomFrequency);
      const customFrequency = customText === "" ? undefined : readJson(customText);
      const entry: Record<string, unknown> = { id, amount, type, category: categoryId, description, startDate };
      if (endDate !== "") entry.endDate = endDate;
      if (lastGenerated !== "") entry.lastGenerated = lastGenerated;
      if (paused !== undefined) entry.paused = paused;
      entry.frequency = frequency;
      if (weekendAdjustment !== "") entry.weekendAdjustment = weekendAdjustment;
      if (customFrequency !== undefined) entry.customFrequency = customFrequency;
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
  return { categories, transactions, recurringTransactions, settings };
}

/** Reads a CSV ledger. Every check runs before anything is returned; failures carry the message. */
export function parseLedgerCsv(text: string): Ledger {
  const candidate = readLedgerCandidate(text);
  checkEntries(candidate);
  // The records are this reader's own, built in the order of the rules, so
  // validation may take them over instead of copying them.
  return validateOwnedLedger(candidate);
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
  checkEntries(candidate);
  return validateLedger(candidate);
}

function checkEntries(candidate: LedgerCandidate): void {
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
      const size = ids.size;
      // Ids count as the same after trimming, as the record rules trim them: else
      // validation would silently give the second one a fresh id.
      const key = typeof id === "string" ? id.trim() : id;
      if (id === undefined || id === null || id === "" || ids.add(key).size === size) throw new Error(MESSAGES.entryId);
      const type = types.get(entry.category);
      if (type === undefined || type !== entry.type) throw new Error(MESSAGES.entryCategory);
    }
  }
}

/** SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits. */
export function ledgerDigest(text: string): Promise<string> {
  return platform().sha256Hex(new TextEncoder().encode(text));
}
