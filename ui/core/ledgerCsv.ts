// The CSV ledger "plumobudget.v1": the one complete text form of a ledger, shared by
// the linked file, full-budget copies and the connector. The writer is a pure
// function of the ledger (same ledger, same bytes); the reader accepts a ledger whole
// or not at all. The layout is in ledgerCsvFormat, the field rules in csvDialect.

import { LEDGER_CSV_MESSAGES } from "./ledgerCsvFormat";
import { isOverLedgerSizeLimit } from "./ledgerCsvReader";
import { writeLedgerCsv } from "./ledgerCsvWriter";
import { platform } from "./platform";
import type { Ledger } from "./records";

export { csvField, escapeCsvFormula, isBlankRow, quoteCsvField, unescapeCsvFormula } from "./csvDialect";
export {
  DEFAULT_LEDGER_FILE_NAME,
  LEDGER_ALL_COLUMNS,
  LEDGER_BASE_COLUMNS,
  LEDGER_CODE_COLUMNS,
  LEDGER_FORMAT_TAG,
  MAX_LEDGER_CSV_BYTES,
  MAX_LEDGER_CSV_ROWS,
} from "./ledgerCsvFormat";
export {
  checkLedgerEntries,
  type LedgerCandidate,
  parseCsvBoolean,
  parseLedgerCsv,
  readLedgerCandidate,
  utf8ByteLength,
} from "./ledgerCsvReader";
export { writeLedgerCsv, writeLedgerCsvBytes } from "./ledgerCsvWriter";

/**
 * The message with which `parseLedgerCsv` would refuse the text `writeLedgerCsv`
 * gives for this ledger, or null when it would read it. A ledger the app accepts can
 * still be one the format cannot carry: a transaction and a schedule with one id, or
 * a text past the size limit. Callers check before they write, so that no file is
 * produced that no one can open.
 */
export function ledgerCsvRefusal(ledger: Ledger, text: string = writeLedgerCsv(ledger)): string | null {
  if (isOverLedgerSizeLimit(text)) return LEDGER_CSV_MESSAGES.size;
  const ids = new Set<string>();
  for (const t of ledger.transactions) ids.add(t.id);
  for (const s of ledger.recurringTransactions) if (ids.has(s.id)) return LEDGER_CSV_MESSAGES.entryId;
  return null;
}

/** SHA-256 of the text's UTF-8 bytes (or of the bytes given) as 64 lower-case hexadecimal digits. */
export function ledgerDigest(text: string | Uint8Array): Promise<string> {
  return platform().sha256Hex(typeof text === "string" ? new TextEncoder().encode(text) : text);
}
