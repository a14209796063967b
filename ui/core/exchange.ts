// The JSON backup and the two exchange files (transactions CSV, schedules CSV)
// by which records leave or enter the budget beside the linked CSV ledger.
// The importers only turn a file into validated records; appending them is
// `appendImportedRows`.

import Papa from "papaparse";
import { todayIso } from "./dates";
import { toStoredLedger } from "./ledger";
import { alwaysQuotedCsvField, hasExchangeFormulaStart, isBlankRow, quoteCsvField, unescapeExchangeFormula } from "./csvDialect";
import { parseAmountInput } from "./money";
import { newId, ScheduleSchema, TransactionSchema, type Ledger, type Schedule, type Transaction } from "./records";
import { applyRules, describeIssue, RuleViolation, type ValidationIssue } from "./rules";

export interface RowError {
  row: number;
  message: string;
}

/** Category id → name, as a map or a plain member map. */
export type CategoryNames = ReadonlyMap<string, string> | Readonly<Record<string, string>>;

export const TRANSACTION_CSV_COLUMNS = [
  "id", "date", "type", "amount", "category", "description", "tags", "isRecurring", "recurringId",
  "scheduledDate", "merchant", "person", "sourceId", "receiptId", "itemCode", "barcode", "refund",
] as const;

export const SCHEDULE_CSV_COLUMNS = [
  "id", "type", "amount", "category", "description", "frequency", "startDate", "endDate", "lastGenerated",
  "weekendAdjustment", "paused", "customFrequencyType", "customWeekdays", "customMonthDays", "customIntervalDays",
] as const;

export const SCHEDULES_CSV_NAME = "schedules.csv";

export function backupFileName(today: string = todayIso()): string {
  return "plumo-budget-" + today + ".json";
}

export function transactionsFileName(today: string = todayIso()): string {
  return "transactions-" + today + ".csv";
}

// ---------------------------------------------------------------------------
// Writing

type Cell = string | number | boolean | null | undefined | { raw: string };

/** A value written as it stands, past the formula guard (JSON lists). */
const raw = (text: string) => ({ raw: text });

/** Field text in the exchange dialect: a guarded text gets its apostrophe and is always quoted. */
function exchangeField(value: Cell): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "boolean") return value ? "true" : "false";
  if (typeof value === "number") return String(value);
  if (typeof value !== "string") return quoteCsvField(value.raw);
  if (value.length > 0 && hasExchangeFormulaStart(value)) return alwaysQuotedCsvField("'" + value);
  return quoteCsvField(value);
}

function writeRows(header: readonly string[], rows: Cell[][]): string {
  if (rows.length === 0) return "";
  const lines = [header.map(exchangeField).join(",")];
  for (const row of rows) lines.push(row.map(exchangeField).join(","));
  return lines.join("\r\n");
}

function nameOf(names: CategoryNames | undefined, id: string): string {
  if (!names) return id;
  const name = names instanceof Map ? names.get(id) : Object.hasOwn(names, id) ? (names as Record<string, string>)[id] : undefined;
  return name ?? id;
}

export function transactionsToCsv(entries: readonly Transaction[], names?: CategoryNames): string {
  return writeRows(
    TRANSACTION_CSV_COLUMNS,
    entries.map((t) => [
      t.id,
      t.date,
      t.type,
      t.amount,
      nameOf(names, t.category),
      t.description,
      raw(JSON.stringify(t.tags ?? [])),
      t.isRecurring,
      t.recurringId,
      t.scheduledDate,
      t.merchant,
      t.person,
      t.sourceId,
      t.receiptId,
      t.itemCode,
      t.barcode,
      t.refund,
    ]),
  );
}

export function schedulesToCsv(schedules: readonly Schedule[], names?: CategoryNames): string {
  return writeRows(
    SCHEDULE_CSV_COLUMNS,
    schedules.map((s) => {
      const rule = s.customFrequency;
      return [
        s.id,
        s.type,
        s.amount,
        nameOf(names, s.category),
        s.description,
        s.frequency,
        s.startDate,
        s.endDate,
        s.lastGenerated,
        s.weekendAdjustment ?? "none",
        s.paused ?? false,
        rule?.type,
        raw(JSON.stringify(rule?.type === "weekly" ? rule.weekdays : [])),
        raw(JSON.stringify(rule?.type === "monthly" ? rule.monthDays : [])),
        rule?.type === "interval" ? rule.intervalDays : undefined,
      ];
    }),
  );
}

/** The JSON backup's text: the stored form indented by two spaces. */
export function backupJson(ledger: Ledger): string {
  return JSON.stringify(toStoredLedger(ledger), null, 2);
}

// ---------------------------------------------------------------------------
// Reading

export type ExchangeRecord = Record<string, string | undefined>;

export interface ExchangeCsv {
  /** One per row after the header; row number = position + 2. */
  records: ExchangeRecord[];
  /** The first fault of each faulty row, in row order; a fault in the header is row 1. */
  faults: RowError[];
}

export const commaSeparatedMessage =
  "Save the file as comma-separated CSV. This file separates its columns with semicolons.";

/** Reads an exchange file into records by column name, with each row's reader fault. */
export function readExchangeCsv(text: string): ExchangeCsv {
  const rows: { fields: string[]; fault?: string }[] = [];
  Papa.parse<string[]>(text.trim().replace(/^\uFEFF/, ""), {
    delimiter: ",",
    quoteChar: '"',
    escapeChar: '"',
    step: (result) => {
      if (isBlankRow(result.data) && result.errors.length === 0) return;
      rows.push({ fields: result.data, fault: result.errors[0]?.message });
    },
  });
  const faults: RowError[] = [];
  if (rows.length === 0) return { records: [], faults };
  const header = rows[0];
  // Read with commas, a semicolon file is one column: every row would only show
  // amount and field messages, which send the user looking at the numbers.
  if (header.fields.length === 1 && header.fields[0].includes(";")) throw new Error(commaSeparatedMessage);
  if (header.fault) faults.push({ row: 1, message: header.fault });
  const names = header.fields.map((name) => name.trim());
  const records: ExchangeRecord[] = [];
  for (let r = 1; r < rows.length; r++) {
    const { fields, fault } = rows[r];
    const record: ExchangeRecord = {};
    for (let i = 0; i < names.length; i++) {
      // The first of two columns with one name is the one read.
      if (i < fields.length && !Object.hasOwn(record, names[i])) record[names[i]] = unescapeExchangeFormula(fields[i]);
    }
    records.push(record);
    let message = fault;
    if (!message && fields.length !== names.length) {
      message = `${fields.length < names.length ? "Too few" : "Too many"} fields: expected ${names.length} fields but parsed ${fields.length}`;
    }
    if (message) faults.push({ row: r + 1, message });
  }
  return { records, faults };
}

export const switchMessage = "Use true or false for a switch.";

/** A switch column: empty, "false" or "0" is false; "true" or "1" is true (any case). */
export function parseCsvSwitch(field: string | undefined): boolean {
  if (field === undefined || field === "") return false;
  const lower = field.toLowerCase();
  if (lower === "true" || lower === "1") return true;
  if (lower === "false" || lower === "0") return false;
  throw new Error(switchMessage);
}

function isIssueList(value: unknown): value is ValidationIssue[] {
  return Array.isArray(value) && value.every((i) => i !== null && typeof i === "object" && "message" in i && Array.isArray(i.path));
}

/** The text of a row's failure: every schema issue with its path, or the error's own message. */
export function rowIssueMessage(failure: unknown): string {
  const issues = failure instanceof RuleViolation ? failure.issues : isIssueList(failure) ? failure : null;
  if (issues) return issues.map(describeIssue).join(", ");
  if (failure instanceof Error) return failure.message;
  return "Invalid row";
}

function optional(field: string | undefined): string | undefined {
  return field === undefined || field === "" ? undefined : field;
}

function setOptional(target: Record<string, unknown>, key: string, value: unknown): void {
  if (value === undefined) delete target[key];
  else target[key] = value;
}

function readTags(field: string | undefined): unknown {
  const text = (field ?? "").trim();
  if (text.startsWith("[")) return JSON.parse(text);
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

function transactionCandidate(record: ExchangeRecord): Record<string, unknown> {
  const candidate: Record<string, unknown> = { ...record };
  candidate.id = optional(record.id) ?? newId();
  candidate.amount = parseAmountInput(record.amount ?? "");
  candidate.category = (record.category ?? "").trim() || "Uncategorized";
  candidate.type = record.type?.trim().toLowerCase();
  candidate.isRecurring = parseCsvSwitch(record.isRecurring);
  for (const key of ["recurringId", "scheduledDate", "person", "merchant", "sourceId", "receiptId", "itemCode", "barcode"]) {
    setOptional(candidate, key, optional(record[key]));
  }
  setOptional(candidate, "refund", parseCsvSwitch(record.refund) ? true : undefined);
  candidate.tags = readTags(record.tags);
  return candidate;
}

/**
 * Reads a transactions file. Valid rows become transactions (their `category`
 * still a name); every other row becomes a row error, and the rest still import.
 */
export async function parseTransactionsCsv(
  text: string,
): Promise<{ transactions: Transaction[]; errors: RowError[]; skipped: number }> {
  const { records, faults } = readExchangeCsv(text);
  const faultOf = new Map(faults.map((f) => [f.row, f.message]));
  const transactions: Transaction[] = [];
  const errors: RowError[] = [];
  const headerFault = faultOf.get(1);
  if (headerFault !== undefined) errors.push({ row: 1, message: headerFault });
  records.forEach((record, i) => {
    const row = i + 2;
    try {
      const fault = faultOf.get(row);
      if (fault !== undefined) throw new Error(fault);
      const result = applyRules(TransactionSchema, transactionCandidate(record));
      if (!result.ok) throw new RuleViolation(result.issues);
      transactions.push(result.value);
    } catch (failure) {
      errors.push({ row, message: rowIssueMessage(failure) });
    }
  });
  return { transactions, errors, skipped: errors.length };
}

function customRuleType(field: string | undefined): string | undefined {
  if (field === "weekdays" || field === "weekly") return "weekly";
  if (field === "monthDays" || field === "monthly") return "monthly";
  return field;
}

function scheduleCandidate(record: ExchangeRecord): Record<string, unknown> {
  const candidate: Record<string, unknown> = { ...record };
  candidate.id = optional(record.id) ?? "recurring-" + newId();
  candidate.category = optional(record.category) ?? "Uncategorized";
  candidate.amount = parseAmountInput(record.amount ?? "");
  candidate.paused = parseCsvSwitch(record.paused);
  setOptional(candidate, "endDate", optional(record.endDate));
  setOptional(candidate, "lastGenerated", optional(record.lastGenerated));
  candidate.weekendAdjustment = optional(record.weekendAdjustment) ?? "none";
  if (record.frequency === "custom") {
    candidate.customFrequency = {
      type: customRuleType(record.customFrequencyType),
      weekdays: JSON.parse(optional(record.customWeekdays) ?? "[]"),
      monthDays: JSON.parse(optional(record.customMonthDays) ?? "[]"),
      intervalDays: Number(record.customIntervalDays),
    };
  } else {
    delete candidate.customFrequency;
  }
  return candidate;
}

/** Reads a schedules file whole: the first fault refuses the file. */
export async function parseSchedulesCsv(text: string): Promise<Schedule[]> {
  const { records, faults } = readExchangeCsv(text);
  if (faults.length > 0) throw new Error("Schedule CSV \u2014 " + faults[0].message);
  return records.map((record, i) => {
    try {
      const result = applyRules(ScheduleSchema, scheduleCandidate(record));
      if (!result.ok) throw new RuleViolation(result.issues);
      return result.value;
    } catch (failure) {
      throw new Error(`Schedule row ${i + 2} \u2014 ${rowIssueMessage(failure)}`);
    }
  });
}
