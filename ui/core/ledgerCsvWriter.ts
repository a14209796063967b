// Writes the CSV ledger. The writer is the only producer of this format and a pure
// function of the ledger: the same ledger always gives the same bytes. It builds
// UTF-8 bytes straight from the record tables, so callers that want bytes (the
// digest, a file) take them without a string in between.

import { hasFormulaStart } from "./csvDialect";
import { toStoredLedger } from "./ledger";
import {
  CATEGORY_ROWS,
  type Codec,
  END_ROW_TAG,
  LEDGER_ALL_COLUMNS,
  LEDGER_BASE_COLUMNS,
  LEDGER_FORMAT_TAG,
  type RecordKind,
  SCHEDULE_ROWS,
  SETTINGS_ROW,
  TRANSACTION_ROWS,
  WRITER_AT,
} from "./ledgerCsvFormat";
import { toCents } from "./money";
import type { CustomFrequency, Ledger } from "./records";

const CODE = { text: 0, amount: 1, flag: 2, tags: 3, rule: 4, number: 5, name: 6 } as const;

function writeCode(codec: Codec): number {
  switch (codec) {
    case "amount":
    case "optionalAmount":
      return CODE.amount;
    case "flag":
    case "flagOrFalse":
    case "flagOrTrue":
      return CODE.flag;
    case "tags":
      return CODE.tags;
    case "rule":
      return CODE.rule;
    case "weekStart":
      return CODE.number;
    default:
      return CODE.text;
  }
}

/** A kind's fields in column order, for a writer that only ever moves right. */
interface WritePlan {
  tag: string;
  at: number[];
  members: string[];
  codes: number[];
}

function writePlan(kind: RecordKind): WritePlan {
  const fields = kind.fields.map(([member, column, codec]) => ({ at: WRITER_AT[column], member, code: writeCode(codec) }));
  if (kind.categoryName) fields.push({ at: WRITER_AT.category, member: "category", code: CODE.name });
  fields.sort((a, b) => a.at - b.at);
  return { tag: kind.tag, at: fields.map((f) => f.at), members: fields.map((f) => f.member), codes: fields.map((f) => f.code) };
}

const PLANS = {
  // Its tag and id are written first, by `tagRow`.
  settings: { ...writePlan(SETTINGS_ROW), tag: "" },
  category: writePlan(CATEGORY_ROWS),
  transaction: writePlan(TRANSACTION_ROWS),
  schedule: writePlan(SCHEDULE_ROWS),
};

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

const UTF8 = new TextDecoder("utf-8", { ignoreBOM: true });

/**
 * The CSV text as UTF-8 bytes. Joining a string per row costs more than all the
 * field work together; a byte buffer does not.
 */
class CsvBytes {
  private buf: Uint8Array;
  private len = 0;
  private column = 0;
  /**
   * Lone surrogates, which UTF-8 cannot hold: the bytes hold U+FFFD for each, as
   * an encoder would give; the text keeps the unit itself.
   */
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
  at(column: number): void {
    const commas = column - this.column;
    this.room(commas);
    for (let i = 0; i < commas; i++) this.buf[this.len++] = 0x2c;
    this.column = column;
  }

  /** A whole row of ASCII text, such as the header. */
  line(text: string): void {
    this.plain(text);
    this.column = this.width - 1;
    this.endRow();
  }

  /** Ends the row: empty fields up to the last column, then CR LF. */
  endRow(): void {
    this.at(this.width - 1);
    this.room(2);
    this.buf[this.len++] = 0x0d;
    this.buf[this.len++] = 0x0a;
    this.column = 0;
  }

  /** ASCII text that needs neither guard nor quotes (the header, tags of rows, numbers, flags). */
  plain(text: string): void {
    const n = text.length;
    this.room(n);
    const buf = this.buf;
    let len = this.len;
    for (let i = 0; i < n; i++) buf[len++] = text.charCodeAt(i);
    this.len = len;
  }

  /** A field from a user's text: guarded, then quoted where needed. */
  text(value: string): void {
    if (value.length === 0) return;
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
          buf[len++] = 0xef;
          buf[len++] = 0xbf;
          buf[len++] = 0xbd;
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

  amount(value: number): void {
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

  /** One record's row, its fields taken in column order from its kind's plan. */
  row(plan: WritePlan, record: Record<string, unknown>, names: Map<string, string> | null): void {
    this.plain(plan.tag);
    const { at, members, codes } = plan;
    const width = this.width;
    for (let k = 0; k < at.length; k++) {
      const column = at[k];
      if (column >= width) break;
      const code = codes[k];
      const value = code === CODE.name ? names!.get(record.category as string) : record[members[k]];
      if (value === undefined || value === null) continue;
      this.at(column);
      switch (code) {
        case CODE.text:
        case CODE.name:
          this.text(value as string);
          break;
        case CODE.amount:
          this.amount(value as number);
          break;
        case CODE.flag:
          this.plain(value ? "true" : "false");
          break;
        case CODE.tags:
          this.json(JSON.stringify(value));
          break;
        case CODE.rule:
          this.json(customFrequencyText(value as CustomFrequency));
          break;
        case CODE.number:
          this.plain(String(value));
          break;
      }
    }
    this.endRow();
  }

  /** A row of the format tag alone: the end row, or the start of the settings row. */
  tagRow(tag: string): void {
    this.plain(tag);
    this.at(WRITER_AT.id);
    this.plain(LEDGER_FORMAT_TAG);
  }

  bytes(): Uint8Array {
    return this.buf.subarray(0, this.len);
  }

  toString(): string {
    const bytes = this.bytes();
    if (this.lone.length === 0) return UTF8.decode(bytes);
    // Each lone surrogate's three bytes sit between two whole characters.
    const parts: string[] = [];
    let from = 0;
    for (const { at, unit } of this.lone) {
      parts.push(UTF8.decode(bytes.subarray(from, at)), String.fromCharCode(unit));
      from = at + 3;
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

function writeLedger(ledger: Ledger): CsvBytes {
  const { settings, categories, transactions, recurringTransactions } = toStoredLedger(ledger);
  const columns = hasCodes(ledger) ? LEDGER_ALL_COLUMNS : LEDGER_BASE_COLUMNS;
  const names = new Map<string, string>();
  for (const c of categories) names.set(c.id, c.name);
  const out = new CsvBytes(4096 + 160 * (transactions.length + recurringTransactions.length + categories.length), columns.length);

  out.line(columns.join(","));
  // The settings row's own fields follow its id.
  out.tagRow(SETTINGS_ROW.tag);
  out.row(PLANS.settings, settings as unknown as Record<string, unknown>, null);
  for (const c of categories) out.row(PLANS.category, c as unknown as Record<string, unknown>, null);
  for (const t of transactions) out.row(PLANS.transaction, t as unknown as Record<string, unknown>, names);
  for (const s of recurringTransactions) out.row(PLANS.schedule, s as unknown as Record<string, unknown>, names);
  out.tagRow(END_ROW_TAG);
  out.endRow();
  return out;
}

/** The CSV text of a valid ledger; every row, the last included, ends with CR LF. */
export function writeLedgerCsv(ledger: Ledger): string {
  return writeLedger(ledger).toString();
}

/**
 * The UTF-8 bytes of `writeLedgerCsv`'s text, as an encoder gives them (a lone
 * surrogate becomes U+FFFD), without the text in between.
 */
export function writeLedgerCsvBytes(ledger: Ledger): Uint8Array {
  return writeLedger(ledger).bytes();
}
