// Splits a CSV ledger text into rows and fields in place, one row at a time, by the
// reader's dialect: fields separated by commas, rows by the one line end of the
// text, a field opened with a double quote runs to the quote that is followed by a
// comma or a line end (spaces in between are skipped), doubled quotes inside it
// stand for one. This is the dialect that Papa Parse reads with a comma, a double
// quote as quote and escape character and a given line end, so files read as
// they always have; blank rows are the caller's to drop.

import { type LineEnd } from "./csvDialect";

/** A quote that closes nothing or is followed by other text: the text is no valid CSV. */
export class CsvQuoteFault extends Error {}

const SHARED_SLOTS = 1 << 14;
const MAX_SHARED_LENGTH = 40;

export class CsvRows {
  /** Bounds of each field's text in the row just read; quoted fields without their quotes. */
  starts = new Int32Array(64);
  ends = new Int32Array(64);
  /** 1 where a quoted field holds doubled quotes. */
  doubled = new Uint8Array(64);
  /** Fields in the row just read. */
  count = 0;
  /** The texts `shared` gives, by a hash of their characters. */
  private readonly known = new Array<string | undefined>(SHARED_SLOTS).fill(undefined);

  private pos: number;
  private done: boolean;
  /** The next comma at or after some earlier position; -1 when there is none. */
  private comma = -2;
  private readonly end: number;
  /**
   * A text that does not end with CR or LF reads as if its line end followed: the
   * last row ends as every other row does.
   */
  private readonly virtualEnd: boolean;

  constructor(
    readonly text: string,
    private readonly newline: LineEnd,
  ) {
    const last = text.charCodeAt(text.length - 1);
    this.virtualEnd = text.length > 0 && last !== 0x0a && last !== 0x0d;
    // One leading byte-order mark is no part of the first field.
    this.pos = text.charCodeAt(0) === 0xfeff ? 1 : 0;
    this.end = text.length;
    this.done = this.pos === this.end && !this.virtualEnd;
  }

  /** Reads the next row; false when the text is used up. Throws `CsvQuoteFault`. */
  next(): boolean {
    if (this.done) return false;
    const text = this.text;
    const end = this.end;
    let starts = this.starts;
    let ends = this.ends;
    let doubled = this.doubled;
    let n = 0;
    let pos = this.pos;
    // The native searches outrun a loop over the characters; each position found
    // holds until the reading passes it.
    let lineEnd = this.lineEndFrom(pos);
    if (lineEnd < 0) lineEnd = end;
    for (;;) {
      if (n === starts.length) {
        this.grow();
        starts = this.starts;
        ends = this.ends;
        doubled = this.doubled;
      }
      if (pos < end && text.charCodeAt(pos) === 0x22) {
        const closed = this.quoted(pos, n);
        n++;
        if (closed < 0) {
          // The row ended with this field.
          this.count = n;
          return true;
        }
        pos = closed;
        if (lineEnd < pos) {
          lineEnd = this.lineEndFrom(pos);
          if (lineEnd < 0) lineEnd = end;
        }
        continue;
      }
      // An unquoted field: up to the next comma or line end. Rows hold many
      // empty fields, told apart without a search.
      if (text.charCodeAt(pos) === 0x2c) {
        starts[n] = pos;
        ends[n] = pos;
        doubled[n++] = 0;
        pos++;
        continue;
      }
      let comma = this.comma;
      if (comma !== -1 && comma < pos) comma = this.comma = text.indexOf(",", pos);
      starts[n] = pos;
      doubled[n] = 0;
      if (comma >= 0 && comma < lineEnd) {
        ends[n++] = comma;
        pos = comma + 1;
        continue;
      }
      ends[n++] = lineEnd;
      this.count = n;
      if (lineEnd < end) this.pos = lineEnd + this.newline.length;
      // The end of the text (or of its virtual line end): nothing follows.
      else this.done = true;
      return true;
    }
  }

  /** Room for twice as many fields. */
  private grow(): void {
    const starts = new Int32Array(this.starts.length * 2);
    const ends = new Int32Array(starts.length);
    const doubled = new Uint8Array(starts.length);
    starts.set(this.starts);
    ends.set(this.ends);
    doubled.set(this.doubled);
    this.starts = starts;
    this.ends = ends;
    this.doubled = doubled;
  }

  /** The first line end at or after `from`, counting the virtual one; -1 for none. */
  private lineEndFrom(from: number): number {
    const at = this.text.indexOf(this.newline, from);
    if (at >= 0) return at;
    return this.virtualEnd && from <= this.end ? this.end : -1;
  }

  private isLineEndAt(at: number): boolean {
    if (at === this.end) return this.virtualEnd;
    return this.text.startsWith(this.newline, at);
  }

  /** White space alone between a closing quote and `to`: its length, else 0. */
  private spacesUpTo(quote: number, to: number): number {
    if (to === -1) return 0;
    const between = this.text.substring(quote + 1, to);
    return between !== "" && between.trimStart() === "" ? between.length : 0;
  }

  /**
   * Reads the quoted field opening at `open` as field `n`: the position after the
   * comma that ends it, or -1 when it ends the row (the position of the next row is
   * then set).
   */
  private quoted(open: number, n: number): number {
    const text = this.text;
    const length = this.virtualEnd ? this.end + this.newline.length : this.end;
    let hasDoubled = false;
    let quote = open;
    for (;;) {
      quote = text.indexOf('"', quote + 1);
      if (quote === -1) throw new CsvQuoteFault("Quoted field unterminated");
      this.starts[n] = open + 1;
      this.ends[n] = quote;
      if (quote === length - 1) {
        this.doubled[n] = hasDoubled ? 1 : 0;
        this.done = true;
        return -1;
      }
      if (text.charCodeAt(quote + 1) === 0x22) {
        hasDoubled = true;
        quote++;
        continue;
      }
      this.doubled[n] = hasDoubled ? 1 : 0;
      const comma = text.indexOf(",", quote + 1);
      const lineEnd = this.lineEndFrom(quote + 1);
      const upTo = lineEnd === -1 ? comma : Math.min(comma, lineEnd);
      const spaces = this.spacesUpTo(quote, upTo);
      if (text.charCodeAt(quote + 1 + spaces) === 0x2c && quote + 1 + spaces < this.end) return quote + 2 + spaces;
      const spacesToLineEnd = this.spacesUpTo(quote, lineEnd);
      if (this.isLineEndAt(quote + 1 + spacesToLineEnd)) {
        const next = quote + 1 + spacesToLineEnd + this.newline.length;
        if (next > this.end) this.done = true;
        else this.pos = next;
        return -1;
      }
      throw new CsvQuoteFault("Trailing quote on quoted field is malformed");
    }
  }

  /** Field `i` of the row as it stands in the file, quotes undone. */
  field(i: number): string {
    const text = this.text.slice(this.starts[i], this.ends[i]);
    return this.doubled[i] === 1 ? text.replaceAll('""', '"') : text;
  }

  /**
   * Field `i` as `field` gives it, but one string for each short text that repeats
   * (kinds, dates, category ids, payees): a field equal to a text seen before gives
   * that text again, found without cutting a new string out of the file.
   */
  shared(i: number): string {
    const start = this.starts[i];
    const length = this.ends[i] - start;
    if (length === 0) return "";
    if (length > MAX_SHARED_LENGTH || this.doubled[i] === 1) return this.field(i);
    const text = this.text;
    let hash = length;
    for (let k = start; k < start + length; k++) hash = (Math.imul(hash, 31) + text.charCodeAt(k)) | 0;
    const slot = hash & (SHARED_SLOTS - 1);
    const known = this.known[slot];
    if (known !== undefined && known.length === length && this.holds(start, known)) return known;
    const field = text.slice(start, start + length);
    this.known[slot] = field;
    return field;
  }

  /** Makes `word` the string that `shared` gives for fields equal to it. */
  share(word: string): void {
    if (word.length === 0 || word.length > MAX_SHARED_LENGTH) return;
    let hash = word.length;
    for (let k = 0; k < word.length; k++) hash = (Math.imul(hash, 31) + word.charCodeAt(k)) | 0;
    this.known[hash & (SHARED_SLOTS - 1)] = word;
  }

  /**
   * Whether field `i` is exactly `literal`, with no quotes or formula guard to undo;
   * false for a literal that begins with an apostrophe.
   */
  is(i: number, literal: string): boolean {
    const start = this.starts[i];
    return (
      this.ends[i] - start === literal.length &&
      literal.charCodeAt(0) !== 0x27 &&
      this.doubled[i] === 0 &&
      this.holds(start, literal)
    );
  }

  /** Whether the text holds `word` at `start`; the caller knows the field is as long. */
  private holds(start: number, word: string): boolean {
    // A loop: `startsWith` cuts a string out of the text first.
    const text = this.text;
    for (let k = 0; k < word.length; k++) if (text.charCodeAt(start + k) !== word.charCodeAt(k)) return false;
    return true;
  }

  /** The fields of the row just read. */
  fields(): string[] {
    const out = new Array<string>(this.count);
    for (let i = 0; i < this.count; i++) out[i] = this.field(i);
    return out;
  }

  /** Whether every field of the row is empty or white space. */
  isBlank(): boolean {
    for (let i = 0; i < this.count; i++) {
      const start = this.starts[i];
      if (this.ends[i] === start) continue;
      const c = this.text.charCodeAt(start);
      // Printable ASCII is never white space.
      if (c > 0x20 && c < 0x7f) return false;
      if (this.field(i).trim() !== "") return false;
    }
    return true;
  }
}
