// The transaction form's working values and its save steps, without the
// component: what it proposes on opening, the checks in their order, and the
// fields it hands to the budget store.
import { isValidDate } from "../core/dates";
import { parseAmountInput } from "../core/money";
import type { Category, EntryType, Transaction } from "../core/records";

export interface FormValues {
  type: EntryType;
  amount: string;
  date: string;
  description: string;
  category: string;
  refund: boolean;
  person: string;
  tags: string;
}

export interface EntryRequest {
  entry?: Transaction;
  kind?: EntryType;
  category?: string;
}

export const messages = {
  date: "Enter a valid date.",
  category: "Choose a category.",
} as const;

export function joinTags(tags: readonly string[] | undefined): string {
  return (tags ?? []).join(", ");
}

/** The proposed date of a new entry: today in the current month, else the 1st of the selected one. */
export function proposedDate(todayISO: string, month: string): string {
  return todayISO.startsWith(month + "-") ? todayISO : month + "-01";
}

export function initialValues(
  request: EntryRequest,
  todayISO: string,
  month: string,
  ofType: (type: EntryType) => readonly Category[],
): FormValues {
  const entry = request.entry;
  if (entry) {
    return {
      type: entry.type,
      amount: entry.amount.toFixed(2),
      date: entry.date,
      description: entry.description ?? "",
      category: entry.category,
      refund: entry.refund === true,
      person: entry.person ?? "",
      tags: joinTags(entry.tags),
    };
  }
  const type = request.kind ?? "expense";
  return {
    type,
    amount: "",
    date: proposedDate(todayISO, month),
    description: "",
    category: request.category ?? ofType(type)[0]?.id ?? "",
    refund: false,
    person: "",
    tags: "",
  };
}

/** Tags typed as text: cut at commas, trimmed, empty pieces dropped, exact repeats dropped. */
export function parseTags(text: string): string[] {
  const seen = new Set<string>();
  const tags: string[] = [];
  for (const piece of text.split(",")) {
    const tag = piece.trim();
    if (tag === "" || seen.has(tag)) continue;
    seen.add(tag);
    tags.push(tag);
  }
  return tags;
}

export type EntryFields = Pick<Transaction, "date" | "description" | "category" | "amount" | "type"> & {
  person?: string;
  refund?: true;
  tags?: string[];
};

/**
 * Steps 1 to 4 of a save: amount, date, category, then the fields. Throws the
 * first failure's message. `person` and `refund` are always named so that an
 * update removes a stored value the form cleared.
 */
export function buildEntryFields(
  values: FormValues,
  entry: Transaction | undefined,
  categoriesOfType: readonly Category[],
): EntryFields {
  const amount = parseAmountInput(values.amount);
  if (!isValidDate(values.date)) throw new Error(messages.date);
  if (!categoriesOfType.some((c) => c.id === values.category)) throw new Error(messages.category);
  const person = values.person.trim();
  const keepTags = entry !== undefined && values.tags === joinTags(entry.tags);
  return {
    date: values.date,
    description: values.description.trim(),
    category: values.category,
    amount,
    type: values.type,
    person: person === "" ? undefined : person,
    refund: values.type === "expense" && values.refund ? true : undefined,
    tags: keepTags ? entry.tags : parseTags(values.tags),
  };
}

/** The same fields without the unnamed ones, for a new record. */
export function withoutAbsent<T extends object>(fields: T): Partial<T> {
  const out: Partial<T> = {};
  for (const [key, value] of Object.entries(fields)) if (value !== undefined) (out as Record<string, unknown>)[key] = value;
  return out;
}

export function savedToast(editing: boolean, duplicate: boolean, date: string, todayISO: string): string {
  if (duplicate) return "Transaction duplicated";
  if (editing) return "Transaction updated";
  return date > todayISO ? "Added to your forecast" : "Transaction added";
}

export function deleteConfirmText(entry: Transaction, name: (id: string) => string, money: (v: number) => string): string {
  const label = entry.description || name(entry.category);
  return label + " · " + money(entry.amount) + " on " + entry.date + ". This cannot be undone.";
}

export function receiptNote(entry: Transaction): string {
  return (
    "Receipt item · " + (entry.merchant ?? "") + " · " + (entry.receiptId ?? "").slice(-8) + ". Changes affect this line only."
  );
}

/** The note under the fields: the forecast note for a future date, else the savings note. */
export function dateNote(values: Pick<FormValues, "date" | "type">, todayISO: string): string {
  if (values.date > todayISO) return "Future entries count toward your forecast until their date arrives.";
  if (values.type === "savings") return "Savings reduce what\u2019s available without adding to spending.";
  return "";
}

/** A failure as the form shows it: the store's message, which for a refusal by the record rules names every issue. */
