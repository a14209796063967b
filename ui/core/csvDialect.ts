// The CSV dialect our files are written in: comma-separated, a field quoted only
// when its text needs it, a formula guard in front of texts a spreadsheet could
// run, and one line end per file, sniffed as the ledger reader has always done.
// The ledger CSV and the exchange files (transactions, schedules, household and
// bank imports) take their field rules from here.

// JavaScript's `\s` is exactly the white space a spreadsheet skips before a formula.
const FORMULA_LIKE = /^(?:'|[\t\r\n]|\s*[=+@\-\uFF1D\uFF0B\uFF20\uFF0D])/;

/** Whether the ledger's formula guard puts an apostrophe in front of the text. */
export function hasFormulaStart(text: string): boolean {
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

/**
 * The exchange files' shorter guard: a text beginning with "=", "+", "-", "@", a tab
 * or a CR, or with an apostrophe, so that a text such as "'=1" keeps its own
 * apostrophe through export and import.
 */
export function hasExchangeFormulaStart(text: string): boolean {
  const c = text.charCodeAt(0);
  return c === 0x3d || c === 0x2b || c === 0x2d || c === 0x40 || c === 0x09 || c === 0x0d || c === 0x27;
}

/** Removes the one apostrophe the exchange writers put in front of a guarded text. */
export function unescapeExchangeFormula(field: string): string {
  if (field.charCodeAt(0) !== 0x27 || field.length < 2) return field;
  const rest = field.slice(1);
  return hasExchangeFormulaStart(rest) ? rest : field;
}

function hasSpecialCharacter(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x2c || c === 0x22 || c === 0x0d || c === 0x0a || c === 0xfeff) return true;
  }
  return false;
}

/** Quoting of a field text: a comma, quote, CR, LF or U+FEFF inside, or a space at either end. */
export function needsQuotes(text: string): boolean {
  const n = text.length;
  if (n === 0) return false;
  return text.charCodeAt(0) === 0x20 || text.charCodeAt(n - 1) === 0x20 || hasSpecialCharacter(text);
}

/** A field text quoted where the dialect needs it, each double quote doubled. */
export function quoteCsvField(text: string): string {
  return needsQuotes(text) ? '"' + text.replaceAll('"', '""') + '"' : text;
}

/** A field text always quoted, each double quote doubled. */
export function alwaysQuotedCsvField(text: string): string {
  return '"' + text.replaceAll('"', '""') + '"';
}

/** A text as one ledger field: the formula guard, then quoting where the dialect needs it. */
export function csvField(text: string): string {
  return quoteCsvField(escapeCsvFormula(text));
}

/** A row whose fields are all empty or white space. */
export function isBlankRow(row: readonly string[]): boolean {
  for (let i = 0; i < row.length; i++) if (row[i].trim() !== "") return false;
  return true;
}

export type LineEnd = "\n" | "\r\n" | "\r";

/**
 * The one line end of a whole text, from its first 1,048,576 characters with quoted
 * fields left out: LF when there is no CR or an LF comes first, else CR LF when at
 * least half of the CRs are followed by an LF, else CR.
 */
export function csvLineEnd(text: string): LineEnd {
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
