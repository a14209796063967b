import { describe, expect, it } from "vitest";
import type { Transaction } from "../core/records";
import {
  categoryNames,
  clampPage,
  countText,
  filtersActive,
  matchingTransactions,
  pageCount,
  pageOf,
  queryValue,
  reverseDateRuns,
  sortTransactions,
  type TransactionFilters,
} from "./transactionsQuery";

const names = categoryNames([
  { id: "5", name: "Housing" },
  { id: "7", name: "Food & Dining" },
  { id: "1", name: "Salary" },
]);

function t(id: string, date: string, amount: number, more: Partial<Transaction> = {}): Transaction {
  return { id, date, amount, type: "expense", category: "7", description: "", isRecurring: false, ...more } as Transaction;
}

const ledger: Transaction[] = [
  t("a", "2026-03-02", 12.5, { description: "Lunch", tags: ["work", "team"] }),
  t("b", "2026-03-02", 40, { description: "Groceries", refund: true }),
  t("c", "2026-03-15", 900, { category: "5", description: "Rent", isRecurring: true }),
  t("d", "2026-02-27", 12.5, { description: "Coffee", person: "Sam", merchant: "Bean Bar" }),
  t("e", "2026-03-20", 3000, { type: "income", category: "1", description: "Pay", receiptId: "r1" }),
  t("f", "2026-04-01", 12, { description: "Future snack", receiptId: "r1", sourceId: "src-9", barcode: "12345678" }),
];

const base: TransactionFilters = {
  search: "",
  type: "",
  category: "",
  status: "",
  period: "month",
  from: "",
  through: "",
  receipt: null,
  month: "2026-03",
  todayISO: "2026-03-16",
};

const lists = { transactions: ledger, newestFirst: sortTransactions(ledger.slice(), "newest") };
const ids = (f: Partial<TransactionFilters>, order: "newest" | "oldest" | "amount" = "newest") =>
  matchingTransactions(lists, { ...base, ...f }, order, names).map((x) => x.id);

describe("filters", () => {
  it.each([
    ["the selected month", {}, ["e", "c", "a", "b"]],
    ["all months", { period: "all" as const }, ["f", "e", "c", "a", "b", "d"]],
    ["a range with open end", { period: "range" as const, from: "2026-03-15" }, ["f", "e", "c"]],
    ["a range, both ends inclusive", { period: "range" as const, from: "2026-02-27", through: "2026-03-02" }, ["a", "b", "d"]],
    ["a range whose start is after its end", { period: "range" as const, from: "2026-03-20", through: "2026-03-01" }, []],
    ["type", { type: "income" }, ["e"]],
    ["a type that is none of the three", { type: "bogus" }, []],
    ["category", { category: "5" }, ["c"]],
    ["posted", { status: "posted", period: "all" as const }, ["c", "a", "b", "d"]],
    ["future", { status: "future", period: "all" as const }, ["f", "e"]],
    ["recurring", { status: "recurring" }, ["c"]],
    ["an unknown status filters nothing", { status: "later" }, ["e", "c", "a", "b"]],
    ["receipt, across months", { receipt: "r1", period: "all" as const }, ["f", "e"]],
  ])("%s", (_label, f, expected) => {
    expect(ids(f)).toEqual(expected);
  });

  it.each([
    ["refund", ["b"]],
    ["TEAM", ["a"]],
    ["  dining ", ["f", "a", "b", "d"]],
    ["12.5", ["a", "d"]],
    ["12.50", []],
    ["sam", ["d"]],
    ["bean", ["d"]],
    ["src-9", ["f"]],
    ["12345678", ["f"]],
    ["2026-02", ["d"]],
    ["r1", []],
  ])("search %j", (search, expected) => {
    expect(ids({ search, period: "all" })).toEqual(expected);
  });
});

describe("sort", () => {
  it("keeps ledger order for equal keys in every order", () => {
    expect(ids({ period: "all" }, "newest")).toEqual(["f", "e", "c", "a", "b", "d"]);
    expect(ids({ period: "all" }, "oldest")).toEqual(["d", "a", "b", "c", "e", "f"]);
    // 12.5 twice: a before d as in the ledger; the refund sorts by its amount.
    expect(ids({ period: "all" }, "amount")).toEqual(["e", "c", "b", "a", "d", "f"]);
  });

  it("turns newest-first into oldest-first by date runs, as a stable sort would", () => {
    const many = Array.from({ length: 200 }, (_, i) => ({ id: "x" + i, date: "2026-0" + (1 + ((i * 7) % 9)) + "-01" }) as Transaction);
    const newest = sortTransactions(many.slice(), "newest");
    expect(reverseDateRuns(newest)).toEqual(sortTransactions(many.slice(), "oldest"));
    expect(reverseDateRuns([])).toEqual([]);
  });
});

describe("paging and counts", () => {
  it("gives 3 pages for 61 entries and clamps the page when entries go", () => {
    const many = Array.from({ length: 61 }, (_, i) => i);
    expect(pageCount(61)).toBe(3);
    expect(pageCount(60)).toBe(2);
    expect(pageCount(0)).toBe(0);
    expect(pageOf(many, 2)).toEqual([60]);
    expect(pageOf(many, 1)).toHaveLength(30);
    expect(clampPage(2, pageCount(30))).toBe(0);
    expect(clampPage(2, 0)).toBe(0);
    expect(clampPage(1, 3)).toBe(1);
  });

  it("counts entries and tells when filters are active", () => {
    expect([0, 1, 2].map(countText)).toEqual(["0 entries", "1 entry", "2 entries"]);
    expect(filtersActive(base)).toBe(false);
    expect(filtersActive({ ...base, status: "later" })).toBe(true);
    expect(filtersActive({ ...base, receipt: "" })).toBe(true);
    expect(filtersActive({ ...base, period: "all" })).toBe(true);
    expect(queryValue(["x", "y"])).toBe("x");
    expect(queryValue(null)).toBe("");
  });
});
