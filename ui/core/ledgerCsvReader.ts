// Reads the CSV ledger. It accepts exactly what the writer writes, plus a
// byte-order mark, blank lines, other line ends, columns in any order and the
// variants of flags and amounts that people type; a ledger is accepted whole or
// not at all, and a refused one is refused with the first failure in the order of
// the checks.
//
// Two readers share the tables and the row splitter. The single pass reads a file
// as the writer lays it out (categories before entries, the end row last) and
// builds and checks each record as it goes, with the fast record checks; it gives
// up on anything else. The phase reader then reads the text again check by check,
// so that the failure reported is the first in the order of the checks, and the
// record rules give their own messages.

import { csvLineEnd, unescapeCsvFormula } from "./csvDialect";
import { validateLedger, validateOwnedLedger } from "./ledger";
import {
  CATEGORY_ROWS,
  type Codec,
  type Column,
  columnIndex,
  type ColumnIndex,
  END_ROW_TAG,
  LEDGER_ALL_COLUMNS,
  LEDGER_BASE_COLUMNS,
  LEDGER_CSV_MESSAGES as MESSAGES,
  LEDGER_FORMAT_TAG,
  MAX_LEDGER_CSV_BYTES,
  REPEATING_COLUMNS,
  MAX_LEDGER_CSV_ROWS,
  type RecordKind,
  SCHEDULE_ROWS,
  SETTINGS_ROW,
  TRANSACTION_ROWS,
} from "./ledgerCsvFormat";
import { CsvQuoteFault, CsvRows } from "./ledgerCsvRows";
import { parseAmountInput } from "./money";
import {
  ENTRY_TYPES,
  FREQUENCIES,
  WEEKEND_ADJUSTMENTS,
  adoptOwnedCategory,
  adoptOwnedSchedule,
  adoptOwnedSettings,
  adoptOwnedTransaction,
  type Ledger,
  maxCategories,
  maxSchedules,
  maxTransactions,
} from "./records";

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

const ENCODER = new TextEncoder();
const CHUNK = 1 << 16;
let scratch: Uint8Array | null = null;

/**
 * Bytes of the text in UTF-8 (a lone surrogate counts as the three bytes of U+FFFD),
 * counted until they pass `stopAbove` or the rest could no longer take them past it
 * (each unit takes at most three bytes); the count so far then.
 */
function countUtf8(text: string, stopAbove: number): number {
  // The encoder counts faster than any loop here, a piece at a time into one buffer.
  scratch ??= new Uint8Array(3 * CHUNK);
  let bytes = 0;
  for (let from = 0; from < text.length; ) {
    if (stopAbove < Infinity && (bytes > stopAbove || bytes + 3 * (text.length - from) <= stopAbove)) break;
    let to = Math.min(from + CHUNK, text.length);
    // A surrogate pair stays in one piece.
    if (to < text.length && (text.charCodeAt(to - 1) & 0xfc00) === 0xd800) to--;
    bytes += ENCODER.encodeInto(text.slice(from, to), scratch).written;
    from = to;
  }
  return bytes;
}

/** Bytes of the text in UTF-8 (a lone surrogate counts as the three bytes of U+FFFD). */
export function utf8ByteLength(text: string): number {
  return countUtf8(text, Infinity);
}

/** Whether the text is past the size limit in UTF-8. */
export function isOverLedgerSizeLimit(text: string): boolean {
  // Each UTF-16 unit takes one to three bytes.
  if (text.length > MAX_LEDGER_CSV_BYTES) return true;
  if (text.length * 3 <= MAX_LEDGER_CSV_BYTES) return false;
  return countUtf8(text, MAX_LEDGER_CSV_BYTES) > MAX_LEDGER_CSV_BYTES;
}

// ---------------------------------------------------------------------------
// Records from fields, by the tables

const enum Read {
  Text,
  Optional,
  Amount,
  OptionalAmount,
  Flag,
  FlagOrFalse,
  FlagOrTrue,
  Json,
  WeekStart,
}

const READ_OF: Record<Codec, Read> = {
  text: Read.Text,
  optional: Read.Optional,
  amount: Read.Amount,
  optionalAmount: Read.OptionalAmount,
  flag: Read.Flag,
  flagOrFalse: Read.FlagOrFalse,
  flagOrTrue: Read.FlagOrTrue,
  tags: Read.Json,
  rule: Read.Json,
  weekStart: Read.WeekStart,
};

/** A kind's fields in member order, with the positions of one file's header. */
interface ReadPlan {
  members: string[];
  at: number[];
  reads: Read[];
  /** Whether the column's texts repeat, so that one string may serve every row. */
  shared: boolean[];
}

function readPlan(kind: RecordKind, at: ColumnIndex): ReadPlan {
  return {
    members: kind.fields.map(([member]) => member),
    at: kind.fields.map(([, column]) => at[column]),
    reads: kind.fields.map(([, , codec]) => READ_OF[codec]),
    shared: kind.fields.map(([, column]) => REPEATING_COLUMNS.has(column)),
  };
}

/**
 * A JSON text. A list of plain strings (tags, as the writer writes them) is read
 * without the JSON reader, whose every call costs more than such a list; any other
 * text goes to it.
 */
function readJson(text: string): unknown {
  const n = text.length;
  if (n < 2 || text.charCodeAt(0) !== 0x5b || text.charCodeAt(n - 1) !== 0x5d) return JSON.parse(text);
  const list: string[] = [];
  let i = 1;
  if (n === 2) return list;
  for (;;) {
    if (text.charCodeAt(i) !== 0x22) return JSON.parse(text);
    const close = text.indexOf('"', i + 1);
    if (close < 0) return JSON.parse(text);
    for (let k = i + 1; k < close; k++) {
      const c = text.charCodeAt(k);
      // Escapes and control characters are the JSON reader's.
      if (c === 0x5c || c < 0x20) return JSON.parse(text);
    }
    list.push(text.slice(i + 1, close));
    const next = text.charCodeAt(close + 1);
    if (next === 0x5d && close + 2 === n) return list;
    if (next !== 0x2c) return JSON.parse(text);
    i = close + 2;
  }
}

/** A field by its position in the header, with the formula guard undone; "" for a missing column. */
type Cell = (at: number) => string;

/**
 * A record with its members in the order of the rules; the codecs' failures end the
 * read. `sharedCell` gives the fields of repeating columns.
 */
function readRecord(plan: ReadPlan, cell: Cell, sharedCell: Cell = cell): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  const { members, at, reads, shared } = plan;
  for (let k = 0; k < members.length; k++) {
    const text = shared[k] ? sharedCell(at[k]) : cell(at[k]);
    switch (reads[k]) {
      case Read.Text:
        out[members[k]] = text;
        break;
      case Read.Optional:
        if (text !== "") out[members[k]] = text;
        break;
      case Read.Amount:
        out[members[k]] = parseAmountInput(text);
        break;
      case Read.OptionalAmount:
        if (text !== "") out[members[k]] = parseAmountInput(text);
        break;
      case Read.Flag: {
        const flag = parseCsvBoolean(text);
        if (flag !== undefined) out[members[k]] = flag;
        break;
      }
      case Read.FlagOrFalse:
        out[members[k]] = parseCsvBoolean(text) ?? false;
        break;
      case Read.FlagOrTrue:
        out[members[k]] = parseCsvBoolean(text) ?? true;
        break;
      case Read.Json:
        if (text !== "") out[members[k]] = readJson(text);
        break;
      case Read.WeekStart:
        // Text that is no number gives a value that validation refuses.
        out[members[k]] = text === "" ? 0 : Number(text);
        break;
    }
  }
  return out;
}

/** The header's expected names, or null when it is not the full column set. */
function headerColumns(header: readonly string[]): ColumnIndex | null {
  const expected: readonly Column[] = header.length === LEDGER_ALL_COLUMNS.length ? LEDGER_ALL_COLUMNS : LEDGER_BASE_COLUMNS;
  if (header.length !== expected.length) return null;
  for (const name of expected) if (!header.includes(name)) return null;
  return columnIndex(header);
}

export interface LedgerCandidate {
  categories: readonly unknown[];
  transactions: readonly unknown[];
  recurringTransactions: readonly unknown[];
  settings: unknown;
}

// ---------------------------------------------------------------------------
// The single pass

/**
 * Texts seen so far, to find a repeated entry id: open addressing over a hash of
 * the characters. A `Set` of 50,000 fresh strings spends longer hashing and
 * growing than the rest of the entry checks together.
 */
class TextSet {
  /** Position + 1 in `texts` of the text in each slot; 0 for an empty slot. */
  private slots = new Int32Array(1 << 10);
  private readonly texts: string[] = [];
  private readonly hashes: number[] = [];

  /** Adds the text; false when it was there already. */
  add(text: string): boolean {
    let hash = text.length;
    for (let k = 0; k < text.length; k++) hash = (Math.imul(hash, 31) + text.charCodeAt(k)) | 0;
    const slots = this.slots;
    const mask = slots.length - 1;
    for (let slot = hash & mask; ; slot = (slot + 1) & mask) {
      const at = slots[slot] - 1;
      if (at < 0) {
        slots[slot] = this.texts.push(text);
        this.hashes.push(hash);
        // At most half full, so that probes stay short.
        if (this.texts.length * 2 > slots.length) this.grow();
        return true;
      }
      if (this.hashes[at] === hash && this.texts[at] === text) return false;
    }
  }

  private grow(): void {
    const slots = new Int32Array(this.slots.length * 2);
    const mask = slots.length - 1;
    for (let at = 0; at < this.texts.length; at++) {
      let slot = this.hashes[at] & mask;
      while (slots[slot] !== 0) slot = (slot + 1) & mask;
      slots[slot] = at + 1;
    }
    this.slots = slots;
  }
}

/** Thrown inside the single pass when the file needs the phase reader. */
const GIVE_UP = Symbol("give up");

function giveUp(): never {
  throw GIVE_UP;
}

/**
 * The ledger, read in one pass, for a file that the writer could have written; null
 * when the phase reader must decide. A quoting fault is final.
 */
function readInOnePass(text: string): Ledger | null {
  const rows = new CsvRows(text, csvLineEnd(text));
  const cell: Cell = (i) => {
    if (i < 0) return "";
    const field = rows.field(i);
    return field.charCodeAt(0) === 0x27 ? unescapeCsvFormula(field) : field;
  };
  // A ledger's texts repeat: kinds, dates, payees. Each distinct one is kept once,
  // which spares the memory and the collector's time of a string per row.
  for (const word of [...ENTRY_TYPES, ...FREQUENCIES, ...WEEKEND_ADJUSTMENTS, "true", "false"]) rows.share(word);
  const sharedCell: Cell = (i) => {
    if (i < 0) return "";
    return rows.text.charCodeAt(rows.starts[i]) === 0x27 ? cell(i) : rows.shared(i);
  };
  let read = 0;
  const nextRow = (): boolean => {
    for (;;) {
      if (!rows.next()) return false;
      if (rows.isBlank()) continue;
      // Too many rows: the phase reader refuses the text without building records.
      if (++read > MAX_LEDGER_CSV_ROWS) giveUp();
      return true;
    }
  };
  try {
    if (!nextRow()) giveUp();
    const at = headerColumns(rows.fields());
    if (at === null) giveUp();
    const width = rows.count;
    const iRecord = at.record;
    const iId = at.id;
    const iCategory = at.category;
    const iCategoryId = at.categoryId;
    const iType = at.type;

    if (!nextRow() || rows.count !== width || !rows.is(iRecord, SETTINGS_ROW.tag) || cell(iId) !== LEDGER_FORMAT_TAG) giveUp();
    const settings = adoptOwnedSettings(readRecord(readPlan(SETTINGS_ROW, at), cell, sharedCell));
    if (settings === undefined) giveUp();

    const categoryPlan = readPlan(CATEGORY_ROWS, at);
    const transactionPlan = readPlan(TRANSACTION_ROWS, at);
    const schedulePlan = readPlan(SCHEDULE_ROWS, at);
    const categories: unknown[] = [];
    const transactions: unknown[] = [];
    const recurringTransactions: unknown[] = [];
    /** Each category's name and type as the file has them, by its id as the file has it. */
    const named = new Map<string, { name: string; type: string }>();
    const categoryIds = new Set<string>();
    const entryIds = new TextSet();
    let ended = false;

    while (nextRow()) {
      if (ended || rows.count !== width) giveUp();
      const isTransaction = rows.is(iRecord, TRANSACTION_ROWS.tag);
      if (isTransaction || rows.is(iRecord, SCHEDULE_ROWS.tag)) {
        // A name or kind that differs, or needs its formula guard undone, is the
        // phase reader's to judge.
        const known = named.get(sharedCell(iCategoryId));
        if (known === undefined || !rows.is(iCategory, known.name) || !rows.is(iType, known.type)) giveUp();
        const entry = readRecord(isTransaction ? transactionPlan : schedulePlan, cell, sharedCell);
        if (entry.id === "" || !(isTransaction ? adoptOwnedTransaction(entry) : adoptOwnedSchedule(entry))) giveUp();
        if (!entryIds.add(entry.id as string)) giveUp();
        (isTransaction ? transactions : recurringTransactions).push(entry);
      } else if (rows.is(iRecord, CATEGORY_ROWS.tag)) {
        // Entries check their category's name as soon as they are read.
        if (transactions.length > 0 || recurringTransactions.length > 0) giveUp();
        const category = readRecord(categoryPlan, cell, sharedCell);
        const id = category.id as string;
        const own = { name: category.name as string, type: category.type as string };
        if (named.has(id) || !adoptOwnedCategory(category)) giveUp();
        const size = categoryIds.size;
        if (categoryIds.add(category.id as string).size === size) giveUp();
        named.set(id, own);
        // Its entries then share the category's own id string.
        rows.share(id);
        categories.push(category);
      } else if (rows.is(iRecord, END_ROW_TAG) && cell(iId) === LEDGER_FORMAT_TAG) {
        ended = true;
      } else {
        giveUp();
      }
    }
    if (
      !ended ||
      transactions.length > maxTransactions ||
      recurringTransactions.length > maxSchedules ||
      categories.length > maxCategories
    ) {
      giveUp();
    }
    return { transactions, recurringTransactions, categories, settings } as unknown as Ledger;
  } catch (error) {
    if (error instanceof CsvQuoteFault) throw new Error(MESSAGES.syntax);
    if (error === GIVE_UP || error instanceof Error) return null;
    throw error;
  }
}

// ---------------------------------------------------------------------------
// The phase reader

/** Rows of the text without blank rows, or null on a quoting fault or too many rows. */
function splitRows(text: string): string[][] | null {
  const rows = new CsvRows(text, csvLineEnd(text));
  const out: string[][] = [];
  try {
    while (rows.next()) {
      if (rows.isBlank()) continue;
      if (out.length === MAX_LEDGER_CSV_ROWS) return null;
      out.push(rows.fields());
    }
  } catch (error) {
    if (error instanceof CsvQuoteFault) return null;
    throw error;
  }
  return out;
}

/**
 * The first part of reading: every check of the text and its rows, giving the
 * records as read, before the entry check and validation.
 */
export function readLedgerCandidate(text: string): LedgerCandidate {
  if (isOverLedgerSizeLimit(text)) throw new Error(MESSAGES.size);
  const rows = splitRows(text);
  if (rows === null) throw new Error(MESSAGES.syntax);

  // Header: all expected names, in any order, compared exactly.
  if (rows.length === 0) throw new Error(MESSAGES.header);
  const header = rows[0];
  const at = headerColumns(header);
  if (at === null) throw new Error(MESSAGES.header);

  for (let r = 1; r < rows.length; r++) {
    if (rows[r].length !== header.length) throw new Error(MESSAGES.width(r + 1));
  }

  let row = rows[0];
  const cell: Cell = (i) => (i < 0 ? "" : unescapeCsvFormula(row[i]));
  const first = rows[1];
  const last = rows[rows.length - 1];
  const envelope = (r: string[] | undefined, tag: string) => {
    if (r === undefined) return false;
    row = r;
    return cell(at.record) === tag && cell(at.id) === LEDGER_FORMAT_TAG;
  };
  if (rows.length < 3 || !envelope(first, SETTINGS_ROW.tag) || !envelope(last, END_ROW_TAG)) {
    throw new Error(MESSAGES.envelope);
  }
  const bodyEnd = rows.length - 1;

  const categoryPlan = readPlan(CATEGORY_ROWS, at);
  const categories: Record<string, unknown>[] = [];
  const names = new Map<string, string>();
  for (let r = 2; r < bodyEnd; r++) {
    row = rows[r];
    if (cell(at.record) !== CATEGORY_ROWS.tag) continue;
    const category = readRecord(categoryPlan, cell);
    categories.push(category);
    names.set(category.id as string, category.name as string);
  }

  const transactionPlan = readPlan(TRANSACTION_ROWS, at);
  const schedulePlan = readPlan(SCHEDULE_ROWS, at);
  const transactions: Record<string, unknown>[] = [];
  const recurringTransactions: Record<string, unknown>[] = [];
  for (let r = 2; r < bodyEnd; r++) {
    row = rows[r];
    const record = cell(at.record);
    if (record === CATEGORY_ROWS.tag) continue;
    // The category's name is checked before the record kind is looked at.
    if (names.get(cell(at.categoryId)) !== cell(at.category)) throw new Error(MESSAGES.categoryName(cell(at.id)));
    if (record === TRANSACTION_ROWS.tag) transactions.push(readRecord(transactionPlan, cell));
    else if (record === SCHEDULE_ROWS.tag) recurringTransactions.push(readRecord(schedulePlan, cell));
    else {
      // The amount is read before the kind is known, so its failure comes first.
      parseAmountInput(cell(at.amount));
      throw new Error(MESSAGES.unknownRecord);
    }
  }

  row = first;
  const settings = readRecord(readPlan(SETTINGS_ROW, at), cell);
  return { categories, transactions, recurringTransactions, settings };
}

/** Reads a CSV ledger. Every check runs before anything is returned; failures carry the message. */
export function parseLedgerCsv(text: string): Ledger {
  if (isOverLedgerSizeLimit(text)) throw new Error(MESSAGES.size);
  const ledger = readInOnePass(text);
  if (ledger !== null) return ledger;
  const candidate = readLedgerCandidate(text);
  checkEntries(candidate);
  // The records are this reader's own, built in the order of the rules, so
  // validation may take them over instead of copying them.
  return validateOwnedLedger(candidate);
}

// ---------------------------------------------------------------------------
// The entry check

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
