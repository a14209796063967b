// The one kind of failure whose message is written for the assistant, and every
// such message. Any other failure reaches the assistant only as its mode's
// fallback text, so file system, CSV and record messages (which may quote
// ledger text) never leave the process.

import { categoryMessages } from "../ui/core/categoryEdits";

export class ConnectorError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ConnectorError";
  }
}

export const connectorMessages = {
  busy: "The file is busy or read-only. Check the folder and try again.",
  changedAfterRead: "The CSV changed. Review it and preview again.",
  accessChanged: "Access changed in Plumo Budget. Reconnect and restart the client.",
  previewStale: "The CSV changed. Read it again before making a preview.",
  tooLarge: "The result exceeds the CSV size limit.",
  previewInvalid: "Invalid or expired preview. Preview again.",
  changedSincePreview: "The CSV changed. Preview again.",
  undoUnavailable: "Undo is unavailable. Check the current file.",
  unknownId: "Unknown ID. List the current entries before editing.",
  categoryReference: "Use a single matching category ID or create the category first.",
  categoryInUse: "Move the entries and schedules before deleting their category.",
  limitOnExpenseOnly: "Monthly spending limits apply to expense categories.",
  categoryExists: categoryMessages.duplicate,
  rowPresent: "That source row is already present.",
  paymentExists: "Possible payment already exists. Check matching transactions and supply paymentId to split it.",
  tooManyChanges: "More than 150 records would change. Narrow the request or check schedule start dates.",
  noChanges: "No changes to save.",
} as const;

/** What the assistant sees of any failure that is not a `ConnectorError`. */
export const fallbackMessages = {
  ledger: "Unable to validate the CSV or the requested entries. Check file access, dates, categories, totals and duplicate receipts.",
  summary: "No valid summary. Export a Plumo Budget personal AI snapshot at the configured path.",
} as const;

/** Start-up messages, written to standard error before the process ends with status 1. */
export const startupMessages = {
  usage: "Pass an absolute path to a summary JSON or --ledger <absolute CSV path> [--write].",
  notConnected: "Connect this client in Plumo Budget before starting the connector.",
  noConnection: "Unable to open the local MCP connection.",
} as const;
