import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { createEmptyLedger } from "../core/records";
import type { Ledger } from "../core/records";
import { householdMessages, importHousehold, readSignedAmount } from "./household";

const importId = (key: string) => "import-" + createHash("sha256").update(key, "utf8").digest("hex");

const HOUSEHOLD_HEADER = "Date,Merchant,Currency,Person,Signed Amount,Treatment,Budget Category,Row Key";
const BANK_HEADER = "Date,Merchant,Currency,Amount,Transaction ID,Pending,Linked Transfer ID,Source Category";

function ledger(): Ledger {
  return createEmptyLedger();
}

describe("signed amounts", () => {
  it.each([
    ["12.50", 12.5, false],
    ["(12.50)", 12.5, true],
    ["-$12.50", 12.5, true],
    ["$-12.50", 12.5, true],
    ["+$7", 7, false],
    ["$1,234.56", 1234.56, false],
    ["1234567.8", 1234567.8, false],
  ])("%s reads as %s, negative %s", (cell, amount, negative) => {
    expect(readSignedAmount(cell)).toEqual({ amount, negative });
  });

  it.each([
    ["1,23", householdMessages.signed],
    ["12.345", householdMessages.signed],
    ["12,34,567", householdMessages.signed],
    ["abc", householdMessages.signed],
    ["0.00", "Enter an amount between 0.01 and 1,000,000,000."],
  ])("%s is refused", (cell, message) => {
    expect(() => readSignedAmount(cell)).toThrow(message);
  });
});

describe("household sheet", () => {
  it("imports spending, refunds, income and savings, skipping title lines and a byte-order mark", async () => {
    const text = [
      "\uFEFFMy household budget",
      "Exported tab: Transactions",
      "DATE , merchant,Currency,person,Signed  Amount,TREATMENT,budget category,ROW KEY",
      "3/7/2025,Grocer,usd,Ann,45.10,Spending,Groceries,k1",
      "2025-03-08,Grocer,USD,,(5.00),Spending,groceries,k2",
      "3/9/2025,Shop,USD,,3.00,Refund,Groceries,k3",
      "3/10/2025,Employer,USD,,-2000,Income,Salary,k4",
      "3/11/2025,,USD,,100,Savings,,k5",
      "3/12/2025,Bank,USD,,9,Transfer,,k6",
      "",
    ].join("\r\n");
    const result = await importHousehold(text, ledger());
    expect(result.errors).toEqual([]);
    expect(result.omitted).toBe(1);
    expect(result.added).toBe(5);
    const added = result.data.transactions;
    const byKey = (key: string) => added.find((t) => t.id === importId(key))!;
    expect(byKey("k1")).toMatchObject({ date: "2025-03-07", type: "expense", amount: 45.1, merchant: "Grocer", person: "Ann", description: "Grocer", sourceId: importId("k1") });
    expect(byKey("k1").refund).toBeUndefined();
    expect(byKey("k2")).toMatchObject({ type: "expense", amount: 5, refund: true, date: "2025-03-08" });
    expect(byKey("k3")).toMatchObject({ type: "expense", amount: 3, refund: true });
    expect(byKey("k4")).toMatchObject({ type: "income", amount: 2000 });
    expect(byKey("k5")).toMatchObject({ type: "savings", amount: 100, description: "Uncategorized" });
    expect(byKey("k5").merchant).toBeUndefined();
    // "Groceries" and "groceries" land in one new expense category.
    const grocery = result.data.categories.filter((c) => c.name.toLowerCase() === "groceries" && c.type === "expense");
    expect(grocery).toHaveLength(1);
    expect(byKey("k2").category).toBe(grocery[0].id);

    const again = await importHousehold(text, result.data);
    expect(again.added).toBe(0);
    expect(again.duplicates).toBe(5);
  });

  it("lists row problems by their row number in the file and imports the rest", async () => {
    const text = [
      "Title",
      HOUSEHOLD_HEADER,
      "3/7/2025,A,EUR,,1,Spending,Food,a",
      "3/7/2025,B,USD,,1.234,Spending,Food,b",
      "3/7/2025,C,USD,,-50,Savings,Pot,c",
      "3/7/2025,D,USD,,5,Spending,Food,",
      "2025/03/07,E,USD,,5,Spending,Food,e",
      "3/7/2025,F,USD",
      "3/7/2025,G,USD,,5,Spending," + "x".repeat(101) + ",g",
      "3/7/2025,H,USD,,5,Spending,Food,h",
      "3/7/2025,H again,USD,,5,Spending,Food,h",
    ].join("\n");
    const result = await importHousehold(text, ledger());
    expect(result.errors).toEqual([
      "Row 3 — Check the currency. This budget uses USD.",
      "Row 4 — Check the signed amount.",
      "Row 5 — Classify the withdrawal before importing.",
      "Row 6 — A stable row key or transaction ID is required.",
      "Row 7 — Check the date, merchant, person or category.",
      "Row 8 — Missing fields.",
      "Row 9 — Check the date, merchant, person or category.",
    ]);
    expect(result.added).toBe(1);
    expect(result.duplicates).toBe(1);
  });

  it.each([
    ["an unquoted thousands comma", HOUSEHOLD_HEADER, "3/7/2025,A,USD,,$1,234.56,Spending,Food,k1", "3/8/2025,B,USD,,2,Spending,Food,k2"],
    ["an unquoted negative amount", HOUSEHOLD_HEADER, "3/7/2025,A,USD,,-1,000.00,Refund,Food,k1", "3/8/2025,B,USD,,2,Spending,Food,k2"],
    ["a bank amount", BANK_HEADER, "3/7/2025,A,USD,$1,234.56,t1,false,,Food", "3/8/2025,B,USD,2,t2,false,,Food"],
  ])("a row with a cell past the header (%s) is a row error, never read by position", async (_case, header, bad, good) => {
    const result = await importHousehold([header, bad, good].join("\n"), ledger());
    expect(result.errors).toEqual(["Row 2 — " + householdMessages.quotes]);
    expect(result.data.transactions.map((t) => t.amount)).toEqual([2]);
  });

  it("keeps empty cells past the header and counts a category name in code points", async () => {
    const emoji = "\u{1F600}".repeat(100);
    const text = [HOUSEHOLD_HEADER, `3/7/2025,A,USD,,5,Spending,${emoji},k1,,`, `3/7/2025,B,USD,,5,Spending,${emoji}x,k2`].join("\n");
    const result = await importHousehold(text, ledger());
    expect(result.errors).toEqual(["Row 3 — " + householdMessages.fields]);
    expect(result.added).toBe(1);
  });

  it("knows a row by its key as well as by its import id", async () => {
    const base = ledger();
    const start: Ledger = {
      ...base,
      transactions: [
        { id: "manual", date: "2025-01-01", type: "expense", amount: 1, category: base.categories.find((c) => c.type === "expense")!.id, description: "", isRecurring: false, sourceId: "k9" },
      ],
    } as Ledger;
    const text = [HOUSEHOLD_HEADER, "3/7/2025,A,USD,,1,Spending,Food,k9", "3/7/2025,A,USD,,1,Spending,Food,manual"].join("\n");
    const result = await importHousehold(text, start);
    expect(result.added).toBe(0);
    expect(result.duplicates).toBe(2);
  });
});

describe("bank export", () => {
  it("imports only posted positive purchases and counts the rest as left out", async () => {
    const text = [
      BANK_HEADER,
      "3/1/2025,Cafe,USD,4.50,t1,false,,Dining",
      "3/1/2025,Cafe,USD,4.50,t2,TRUE,,Dining",
      "3/1/2025,Move,USD,100,t3,no,x9,Dining",
      "3/1/2025,Card,USD,300,t4,0,,Credit Card Payment",
      "3/1/2025,Pay,USD,900,t5,0,,Income",
      "3/1/2025,Loan,USD,90,t6,0,,Loan Payments",
      "3/1/2025,Refund,USD,-4.50,t7,No,,Dining",
      "3/1/2025,Savings,USD,50,t8,false,,Transfers",
      "3/1/2025,Store,USD,12,t9,FALSE,,",
    ].join("\n");
    const result = await importHousehold(text, ledger());
    expect(result.errors).toEqual([]);
    expect(result.omitted).toBe(7);
    expect(result.added).toBe(2);
    const store = result.data.transactions.find((t) => t.id === importId("t9"))!;
    expect(store).toMatchObject({ type: "expense", amount: 12, merchant: "Store" });
    expect(result.data.categories.find((c) => c.id === store.category)!.name).toBe("Uncategorized");
  });
});

describe("file-level checks", () => {
  it.each([
    ["an unclosed quote", HOUSEHOLD_HEADER + '\n3/7/2025,"Shop,USD,,1,Spending,Food,a', householdMessages.quotes],
    ["no header", "a,b,c\n1,2,3", householdMessages.header],
    ["a header on row 33", "x\n".repeat(32) + HOUSEHOLD_HEADER, householdMessages.header],
    ["a semicolon-separated export", HOUSEHOLD_HEADER.replace(/,/g, ";") + "\n3/7/2025;A;USD;;1;Spending;Food;a", householdMessages.header],
    ["debit and credit columns instead of a signed amount", "Date,Merchant,Currency,Debit,Credit,Transaction ID,Pending,Linked Transfer ID,Source Category", householdMessages.scheme],
    ["a repeated column", HOUSEHOLD_HEADER + ",row  key", householdMessages.repeated],
    // The header and 50,033 empty lines, each ended by a line feed.
    ["too many rows", HOUSEHOLD_HEADER + "\n".repeat(50_034), householdMessages.tooMany],
  ])("refuses %s", async (_, text, message) => {
    await expect(importHousehold(text, ledger())).rejects.toThrow(message);
  });

  it("accepts 50,033 rows: the line feed that ends the last one is no further row", async () => {
    const result = await importHousehold(HOUSEHOLD_HEADER + "\n".repeat(50_033), ledger());
    expect(result.errors).toEqual([]);
  });

  it("finds a header on row 32", async () => {
    const text = "x\n".repeat(31) + HOUSEHOLD_HEADER + "\n3/7/2025,A,USD,,1,Spending,Food,a";
    const result = await importHousehold(text, ledger());
    expect(result.added).toBe(1);
  });
});
