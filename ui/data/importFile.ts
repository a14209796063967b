// Turning a chosen file into an import preview for the Import & export screen.
// Nothing here touches the working ledger: the screen commits after confirming.
import { appendImportedRows } from "../core/posting";
import { parseSchedulesCsv, parseTransactionsCsv } from "../core/exchange";
import { parseLedgerCsv } from "../core/ledgerCsv";
import { validateLedger } from "../core/ledger";
import type { Ledger } from "../core/records";
import { importHousehold } from "./household";

export type ImportKind = "json" | "ledger" | "household" | "transactions" | "rules";

export const importKinds: { kind: ImportKind; label: string; accept: string }[] = [
  { kind: "json", label: "Full JSON backup · replace", accept: ".json" },
  { kind: "ledger", label: "Full budget CSV · replace", accept: ".csv" },
  { kind: "household", label: "Household transactions · append", accept: ".csv" },
  { kind: "transactions", label: "Transactions CSV · append", accept: ".csv" },
  { kind: "rules", label: "Schedules CSV · append", accept: ".csv" },
];

export const FILE_LIMIT = 15 * 1024 * 1024;

export const dataMessages = {
  tooLarge: "Choose a backup smaller than 15 MB.",
  unreadable: (kind: ImportKind) => `Choose a readable ${kind === "json" ? "JSON" : "CSV"} file up to 15 MB.`,
  changed: "Your budget changed. Choose the file again.",
  nothing: "No valid entries found. Check the column headings and row errors.",
  changedSincePreview: "Your budget changed. Preview the file again.",
  checkBudget: "Check your budget before continuing.",
} as const;

export function isReplaceKind(kind: ImportKind): boolean {
  return kind === "json" || kind === "ledger";
}

export interface ImportResult {
  data: Ledger;
  added: number;
  duplicates: number;
  errors: string[];
  omitted: number;
}

/** Reads the text of one kind against the ledger it will change. */
export async function readImport(kind: ImportKind, text: string, ledger: Ledger): Promise<ImportResult> {
  switch (kind) {
    case "ledger":
    case "json": {
      const data = kind === "ledger" ? parseLedgerCsv(text) : validateLedger(JSON.parse(text));
      return { data, added: data.transactions.length, duplicates: 0, errors: [], omitted: 0 };
    }
    case "household":
      return importHousehold(text, ledger);
    case "transactions": {
      const read = await parseTransactionsCsv(text);
      const errors = read.errors.map((e) => `Row ${e.row} — ${e.message}`);
      const appended = appendImportedRows(ledger, read.transactions, false);
      return { ...appended, errors, omitted: 0 };
    }
    case "rules": {
      const appended = appendImportedRows(ledger, await parseSchedulesCsv(text), true);
      return { ...appended, errors: [], omitted: 0 };
    }
  }
}

/** The file's text as UTF-8, invalid bytes replaced, without a leading byte-order mark. */
export async function readChosenFile(file: Blob): Promise<string> {
  if (file.size > FILE_LIMIT) throw new Error(dataMessages.tooLarge);
  const text = new TextDecoder("utf-8").decode(await file.arrayBuffer());
  return text;
}

export function exampleCsv(today: string): string {
  return `date,type,amount,category,description,tags\n${today},expense,12.75,Food & Dining,Lunch,work`;
}
