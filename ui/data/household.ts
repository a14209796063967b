// Reading a household budget sheet's transaction tab, or a raw bank export, into
// ledger transactions. Ids come from each row's stable key, so importing the same
// rows again adds nothing.
import { errorText } from "../core/errorText";
import Papa from "papaparse";
import { isBlankRow } from "../core/csvDialect";
import { parseAmountInput } from "../core/money";
import { ledgerDigest } from "../core/ledgerCsv";
import { TransactionSchema } from "../core/records";
import type { Ledger, Transaction } from "../core/records";
import { appendImportedRows } from "../core/posting";

export interface HouseholdImport {
  data: Ledger;
  added: number;
  duplicates: number;
  errors: string[];
  omitted: number;
}

export const householdMessages = {
  quotes: "Check the household CSV for missing quotes or columns.",
  header: "Choose the transaction tab with Date, Merchant and Currency columns.",
  scheme: "Choose the transaction tab with signed amounts and row keys, or a bank export with transaction IDs.",
  repeated: "A column name appears more than once.",
  tooMany: "Too many rows for one budget.",
  missing: "Missing fields.",
  key: "A stable row key or transaction ID is required.",
  currency: (code: string) => `Check the currency. This budget uses ${code}.`,
  signed: "Check the signed amount.",
  withdrawal: "Classify the withdrawal before importing.",
  fields: "Check the date, merchant, person or category.",
} as const;

const MAX_ROWS = 50_000 + 33;
const HEADER_WITHIN = 32;
const MAX_CATEGORY = 100;

const HOUSEHOLD = ["signed amount", "treatment", "budget category", "row key"];
const BANK = ["amount", "transaction id", "pending", "linked transfer id", "source category"];
const HOUSEHOLD_REQUIRED = ["row key", "treatment", "signed amount", "currency"];
const BANK_REQUIRED = ["transaction id", "pending", "linked transfer id", "amount", "currency"];

type Scheme = "household" | "bank";
type Treatment = "spending" | "income" | "refund" | "savings";

function normalise(name: string): string {
  return name.trim().toLowerCase().replace(/\s+/g, " ");
}

class RowError extends Error {}

/** Length as the record rules count it: in code points, so an emoji is one. */
function codePoints(text: string): number {
  let n = 0;
  for (const _ of text) n++;
  return n;
}

/** A signed amount cell: the positive amount and whether it was negative. */
export function readSignedAmount(cell: string): { amount: number; negative: boolean } {
  let text = cell.trim();
  const enclosed = text.length >= 2 && text.startsWith("(") && text.endsWith(")");
  const negative = enclosed || text.startsWith("-") || text.startsWith("$-");
  if (enclosed) text = text.slice(1, -1);
  for (const group of ["-$", "-", "$-", "$", "+$", "+"]) {
    if (text.startsWith(group)) {
      text = text.slice(group.length);
      break;
    }
  }
  if (!/^(?:\d+|\d{1,3}(?:,\d{3})+)(?:\.\d{1,2})?$/.test(text)) throw new RowError(householdMessages.signed);
  const amount = parseAmountInput(text.replace(/,/g, ""));
  return { amount, negative };
}

const US_DATE = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/;

function isoDate(cell: string): string {
  const m = US_DATE.exec(cell);
  if (!m) return cell;
  return `${m[3]}-${m[1].padStart(2, "0")}-${m[2].padStart(2, "0")}`;
}

function leftOutCategory(category: string): boolean {
  const c = category.toLowerCase();
  return (
    c.includes("transfer") ||
    c.includes("income") ||
    /loan.?payments/.test(c) ||
    /credit.?card.?payment/.test(c)
  );
}

export async function importHousehold(text: string, ledger: Ledger): Promise<HouseholdImport> {
  const body = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  const parsed = Papa.parse<string[]>(body, { delimiter: ",", skipEmptyLines: false });
  if (parsed.errors.length > 0) throw new Error(householdMessages.quotes);
  const rows = parsed.data;
  // The line feed that ends the last line starts no row of its own.
  const last = rows[rows.length - 1];
  if (rows.length > 1 && last.length === 1 && last[0] === "" && /[\r\n]$/.test(body)) rows.pop();

  let headerAt = -1;
  for (let i = 0; i < Math.min(HEADER_WITHIN, rows.length); i++) {
    const names = rows[i].map(normalise);
    if (names.includes("date") && names.includes("merchant") && names.includes("currency")) {
      headerAt = i;
      break;
    }
  }
  if (headerAt < 0) throw new Error(householdMessages.header);
  const header = rows[headerAt].map(normalise);
  const has = (name: string) => header.includes(name);
  let scheme: Scheme;
  if (HOUSEHOLD.every(has)) scheme = "household";
  else if (BANK.every(has)) scheme = "bank";
  else throw new Error(householdMessages.scheme);
  const seen = new Set<string>();
  for (const name of header) {
    if (name === "") continue;
    if (seen.has(name)) throw new Error(householdMessages.repeated);
    seen.add(name);
  }
  if (rows.length > MAX_ROWS) throw new Error(householdMessages.tooMany);

  const column = new Map<string, number>();
  header.forEach((name, i) => {
    if (name !== "" && !column.has(name)) column.set(name, i);
  });
  const required = scheme === "household" ? HOUSEHOLD_REQUIRED : BANK_REQUIRED;
  const lastRequired = Math.max(...required.map((name) => column.get(name)!));

  const known = new Set<string>();
  for (const t of ledger.transactions) {
    known.add(t.id);
    if (t.sourceId) known.add(t.sourceId);
  }
  const currency = ledger.settings.currency;
  const accepted: Transaction[] = [];
  const errors: string[] = [];
  let omitted = 0;
  let duplicates = 0;

  for (let i = headerAt + 1; i < rows.length; i++) {
    const cells = rows[i];
    if (isBlankRow(cells)) continue;
    const cell = (name: string): string => {
      const at = column.get(name);
      return at === undefined ? "" : (cells[at] ?? "").trim();
    };
    try {
      if (cells.length < header.length && cells.length <= lastRequired) throw new RowError(householdMessages.missing);
      // A cell past the header means an unquoted comma moved the cells after it:
      // read by position, "$1,234.56" would become 1.00.
      if (cells.some((c, at) => at >= header.length && c.trim() !== "")) throw new RowError(householdMessages.quotes);
      const treatment = scheme === "household" ? normalise(cell("treatment")) : "spending";
      if (!["spending", "income", "refund", "savings"].includes(treatment)) {
        omitted++;
        continue;
      }
      if (scheme === "bank") {
        const pending = cell("pending").toLowerCase();
        if (
          !["false", "0", "no"].includes(pending) ||
          cell("linked transfer id") !== "" ||
          leftOutCategory(cell("source category"))
        ) {
          omitted++;
          continue;
        }
      }
      const key = scheme === "household" ? cell("row key") : cell("transaction id");
      if (key === "") throw new RowError(householdMessages.key);
      if (cell("currency").toUpperCase() !== currency) throw new RowError(householdMessages.currency(currency));
      const { amount, negative } = readSignedAmount(scheme === "household" ? cell("signed amount") : cell("amount"));
      if (scheme === "bank" && negative) {
        omitted++;
        continue;
      }
      const kind = treatment as Treatment;
      const type = kind === "income" ? "income" : kind === "savings" ? "savings" : "expense";
      if (kind === "savings" && negative) throw new RowError(householdMessages.withdrawal);
      const categoryName =
        (scheme === "household" ? cell("budget category") : cell("source category")) || "Uncategorized";
      const id = "import-" + (await ledgerDigest(key));
      if (known.has(id) || known.has(key)) {
        duplicates++;
        continue;
      }
      const merchant = cell("merchant");
      const person = cell("person");
      const candidate: Record<string, unknown> = {
        id,
        date: isoDate(cell("date")),
        type,
        amount,
        category: categoryName,
        description: merchant || categoryName,
        sourceId: id,
      };
      if (type === "expense" && (negative || kind === "refund")) candidate.refund = true;
      if (merchant) candidate.merchant = merchant;
      if (person) candidate.person = person;
      const checked = TransactionSchema.safeParse(candidate);
      if (!checked.success || codePoints(categoryName) > MAX_CATEGORY) throw new RowError(householdMessages.fields);
      accepted.push(checked.data as Transaction);
      known.add(id);
    } catch (e) {
      errors.push(`Row ${i + 1} — ${errorText(e)}`);
    }
  }

  const appended = appendImportedRows(ledger, accepted, false);
  return {
    data: appended.data,
    added: appended.added,
    duplicates: appended.duplicates + duplicates,
    errors,
    omitted,
  };
}
