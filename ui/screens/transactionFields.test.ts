import { describe, expect, it } from "vitest";
import type { Category, EntryType, Transaction } from "../core/records";
import {
  buildEntryFields,
  dateNote,
  deleteConfirmText,
  initialValues,
  parseTags,
  receiptNote,
  savedToast,
  withoutAbsent,
  type FormValues,
} from "./transactionFields";

const cats = [
  { id: "1", name: "Salary", type: "income" },
  { id: "5", name: "Housing", type: "expense" },
  { id: "7", name: "Food & Dining", type: "expense" },
] as Category[];
const ofType = (type: EntryType) => cats.filter((c) => c.type === type);

const entry = {
  id: "t1",
  date: "2026-03-04",
  type: "expense",
  amount: 12.5,
  category: "7",
  description: "Lunch",
  tags: ["a,b", "c"],
  person: "Sam",
  refund: true,
  merchant: "Deli",
  receiptId: "0123456789abcdef",
  isRecurring: false,
} as Transaction;

const values = (v: Partial<FormValues> = {}): FormValues => ({
  type: "expense",
  amount: "10",
  date: "2026-03-05",
  description: "",
  category: "5",
  refund: false,
  person: "",
  tags: "",
  ...v,
});

describe("opening", () => {
  it("proposes today in the current month and the 1st of another month", () => {
    expect(initialValues({}, "2026-03-16", "2026-03", ofType).date).toBe("2026-03-16");
    expect(initialValues({}, "2026-03-16", "2026-01", ofType).date).toBe("2026-01-01");
  });

  it("takes the kind, the category preset or the first category of the type", () => {
    expect(initialValues({}, "2026-03-16", "2026-03", ofType)).toMatchObject({ type: "expense", category: "5", amount: "" });
    expect(initialValues({ kind: "income" }, "2026-03-16", "2026-03", ofType).category).toBe("1");
    expect(initialValues({ kind: "savings" }, "2026-03-16", "2026-03", ofType).category).toBe("");
    expect(initialValues({ category: "7" }, "2026-03-16", "2026-03", ofType).category).toBe("7");
  });

  it("copies an edited entry with the amount at two decimals and tags joined", () => {
    expect(initialValues({ entry }, "2026-03-16", "2026-05", ofType)).toEqual({
      type: "expense",
      amount: "12.50",
      date: "2026-03-04",
      description: "Lunch",
      category: "7",
      refund: true,
      person: "Sam",
      tags: "a,b, c",
    });
  });
});

describe("save checks, in order", () => {
  it.each([
    ["empty amount", values({ amount: "", date: "x", category: "?" }), "Use a number with up to two decimal places."],
    ["three decimals", values({ amount: "1.005" }), "Use a number with up to two decimal places."],
    ["zero", values({ amount: "0", date: "2026-02-30" }), "Enter an amount between 0.01 and 1,000,000,000."],
    ["bad date before category", values({ date: "2026-02-30", category: "1" }), "Enter a valid date."],
    ["date out of range", values({ date: "2200-01-01" }), "Enter a valid date."],
    ["category of another type", values({ category: "1" }), "Choose a category."],
    ["no category", values({ category: "" }), "Choose a category."],
  ])("%s", (_label, v, message) => {
    expect(() => buildEntryFields(v, undefined, ofType(v.type))).toThrow(message);
  });

  it("builds trimmed fields; person and refund are named so an update clears them", () => {
    const fields = buildEntryFields(values({ description: "  Rent ", person: "  ", refund: true, type: "income", category: "1" }), undefined, ofType("income"));
    expect(fields).toEqual({
      date: "2026-03-05",
      description: "Rent",
      category: "1",
      amount: 10,
      type: "income",
      person: undefined,
      refund: undefined,
      tags: [],
    });
    expect("person" in fields && "refund" in fields).toBe(true);
    expect(withoutAbsent(fields)).toEqual({ date: "2026-03-05", description: "Rent", category: "1", amount: 10, type: "income", tags: [] });
  });

  it("keeps an expense refund only when the box is ticked", () => {
    expect(buildEntryFields(values({ refund: true }), undefined, ofType("expense")).refund).toBe(true);
    expect(buildEntryFields(values({ refund: false }), undefined, ofType("expense")).refund).toBeUndefined();
  });

  it("parses tags: trimmed, empty dropped, exact repeats dropped", () => {
    expect(parseTags("food, Food, , food")).toEqual(["food", "Food"]);
    expect(parseTags("")).toEqual([]);
  });

  it("keeps the stored tags exactly while the text is untouched, also one with a comma", () => {
    const v = initialValues({ entry }, "2026-03-16", "2026-03", ofType);
    expect(buildEntryFields(v, entry, ofType("expense")).tags).toBe(entry.tags);
    expect(buildEntryFields({ ...v, tags: "a,b, c " }, entry, ofType("expense")).tags).toEqual(["a", "b", "c"]);
  });
});

describe("texts", () => {
  it("toasts by the kind of save", () => {
    expect(savedToast(true, false, "2026-04-01", "2026-03-16")).toBe("Transaction updated");
    expect(savedToast(true, true, "2026-03-01", "2026-03-16")).toBe("Transaction duplicated");
    expect(savedToast(false, false, "2026-03-17", "2026-03-16")).toBe("Added to your forecast");
    expect(savedToast(false, false, "2026-03-16", "2026-03-16")).toBe("Transaction added");
  });

  it("names the category in the delete confirmation when there is no description", () => {
    const name = (id: string) => cats.find((c) => c.id === id)?.name ?? "Uncategorized";
    const money = (v: number) => "$" + v.toFixed(2);
    expect(deleteConfirmText({ ...entry, description: "" }, name, money)).toBe(
      "Food & Dining · $12.50 on 2026-03-04. This cannot be undone.",
    );
  });

  it("shows the last 8 characters of the receipt id and the right date note", () => {
    expect(receiptNote(entry)).toBe("Receipt item · Deli · 89abcdef. Changes affect this line only.");
    expect(dateNote({ date: "2026-03-17", type: "savings" }, "2026-03-16")).toBe(
      "Future entries count toward your forecast until their date arrives.",
    );
    expect(dateNote({ date: "2026-03-16", type: "savings" }, "2026-03-16")).toBe(
      "Savings reduce what\u2019s available without adding to spending.",
    );
    expect(dateNote({ date: "2026-03-16", type: "expense" }, "2026-03-16")).toBe("");
  });
});
