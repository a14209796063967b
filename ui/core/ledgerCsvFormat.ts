// The layout of the CSV ledger "plumobudget.v1": its constants, its header and one
// table per record kind naming, member by member, the column a field stands in and
// how its text is read and written. The writer, the reader and the header all
// follow these tables, so a column change is one line here.

export const LEDGER_FORMAT_TAG = "plumobudget.v1";
export const DEFAULT_LEDGER_FILE_NAME = "Plumo Budget.csv";
export const MAX_LEDGER_CSV_BYTES = 15 * 1024 * 1024;
/** Header, settings, 1,000 categories, 50,000 transactions, 500 schedules, end. */
export const MAX_LEDGER_CSV_ROWS = 50_000 + 1_503;

/** The header of a file without item codes, in file order. */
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
/** Written only when some transaction has a code; they come last. */
export const LEDGER_CODE_COLUMNS = ["itemCode", "barcode"] as const;
export const LEDGER_ALL_COLUMNS = [...LEDGER_BASE_COLUMNS, ...LEDGER_CODE_COLUMNS] as const;

export type Column = (typeof LEDGER_ALL_COLUMNS)[number];

export const LEDGER_CSV_MESSAGES = {
  size: "Choose a ledger smaller than 15 MB.",
  syntax: "The ledger is too large or is not a valid CSV.",
  header: "Select a full Plumo Budget CSV. Use Import for individual transaction exports.",
  envelope: "Incomplete or unsupported budget file. The original is untouched.",
  flag: "Expected true or false.",
  unknownRecord: "Unknown record type. The file has not been changed.",
  entryId: "Missing or duplicate entry ID in ledger.",
  entryCategory: "The category is missing or has a different type.",
  width: (row: number) => `Check the columns on ledger row ${row}.`,
  categoryName: (id: string) => `Category name and ID disagree for ${id}.`,
} as const;

/**
 * How a field's text becomes a member and back:
 * - "text": the text as it stands, also when empty
 * - "optional": the text, absent when empty
 * - "amount" / "optionalAmount": a two-decimal amount
 * - "flag": true or false, absent when empty; "flagOrFalse" / "flagOrTrue": the same
 *   with that default
 * - "tags" / "rule": a JSON value, absent when empty (a custom rule is written with
 *   its `type` first)
 * - "weekStart": a number, 0 when empty
 */
export type Codec =
  | "text"
  | "optional"
  | "amount"
  | "optionalAmount"
  | "flag"
  | "flagOrFalse"
  | "flagOrTrue"
  | "tags"
  | "rule"
  | "weekStart";

/** One member of a record: the column it stands in and its codec. */
export type FieldRule = readonly [member: string, column: Column, codec: Codec];

export interface RecordKind {
  /** The `record` field of its rows. */
  tag: string;
  /** In the order of the record rules, which is also the order the reader's failures come in. */
  fields: readonly FieldRule[];
  /** Entries name their category twice: its id as a member, its name in the `category` column. */
  categoryName: boolean;
}

export const CATEGORY_ROWS: RecordKind = {
  tag: "category",
  categoryName: false,
  fields: [
    ["id", "id", "text"],
    ["name", "category", "text"],
    ["type", "type", "text"],
    ["color", "color", "text"],
    ["icon", "icon", "optional"],
    ["budgetLimit", "budgetLimit", "optionalAmount"],
    ["rollover", "rollover", "flag"],
    ["rolloverFrom", "rolloverFrom", "optional"],
  ],
};

/** The members transactions and schedules both begin with. */
const ENTRY_FIELDS: readonly FieldRule[] = [
  ["id", "id", "text"],
  ["amount", "amount", "amount"],
  ["type", "type", "text"],
  ["category", "categoryId", "text"],
  ["description", "description", "text"],
];

export const TRANSACTION_ROWS: RecordKind = {
  tag: "transaction",
  categoryName: true,
  fields: [
    ...ENTRY_FIELDS,
    ["date", "date", "text"],
    ["tags", "tags", "tags"],
    ["merchant", "merchant", "optional"],
    ["person", "person", "optional"],
    ["sourceId", "sourceId", "optional"],
    ["receiptId", "receiptId", "optional"],
    ["itemCode", "itemCode", "optional"],
    ["barcode", "barcode", "optional"],
    ["refund", "refund", "flag"],
    ["isRecurring", "isRecurring", "flagOrFalse"],
    ["recurringId", "recurringId", "optional"],
    ["scheduledDate", "scheduledDate", "optional"],
  ],
};

export const SCHEDULE_ROWS: RecordKind = {
  tag: "schedule",
  categoryName: true,
  fields: [
    ...ENTRY_FIELDS,
    ["startDate", "startDate", "text"],
    ["endDate", "endDate", "optional"],
    ["lastGenerated", "lastGenerated", "optional"],
    ["paused", "paused", "flag"],
    ["frequency", "frequency", "text"],
    ["weekendAdjustment", "weekendAdjustment", "optional"],
    ["customFrequency", "customFrequency", "rule"],
  ],
};

/** The settings row; its `id` is the format tag. */
export const SETTINGS_ROW: RecordKind = {
  tag: "settings",
  categoryName: false,
  fields: [
    ["currency", "currency", "text"],
    ["startOfWeek", "startOfWeek", "weekStart"],
    ["defaultCategories", "defaultCategories", "flagOrTrue"],
  ],
};

export const END_ROW_TAG = "end";

/**
 * Columns whose texts repeat from row to row (kinds, flags, dates, category ids,
 * payees); the reader keeps one string per distinct text of these, not one per row.
 */
export const REPEATING_COLUMNS: ReadonlySet<Column> = new Set<Column>([
  "type",
  "refund",
  "isRecurring",
  "rollover",
  "paused",
  "date",
  "categoryId",
  "description",
  "merchant",
  "person",
  "recurringId",
  "scheduledDate",
  "itemCode",
  "barcode",
  "color",
  "icon",
  "frequency",
  "startDate",
  "endDate",
  "lastGenerated",
  "weekendAdjustment",
]);

/** Position of each column in a header; -1 for a column it lacks. */
export type ColumnIndex = Record<Column, number>;

export function columnIndex(columns: readonly string[]): ColumnIndex {
  const at = {} as ColumnIndex;
  for (const name of LEDGER_ALL_COLUMNS) at[name] = columns.indexOf(name);
  return at;
}

/** Positions in the writer's own header; the code columns come last, so both widths share them. */
export const WRITER_AT = columnIndex(LEDGER_ALL_COLUMNS);
