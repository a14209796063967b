import { describe, expect, it } from "vitest";
import { foldText } from "./foldText";
import { guessCategory, learnReceiptItems } from "./suggestions";
import { entry, expenseCategory, ledgerWith } from "./testdata/ledgers";

describe("foldText", () => {
  it.each([
    ["  ", ""],
    ["Crème Brûlée!", "creme brulee"],
    ["T-SHIRT", "t shirt"],
    ["Total:", "total"],
    ["  ＴＯＴＡＬ\u00a0 Due…", "total due"],
    ["Ⅻ ½", "xii 1 2"],
  ])("%j → %j", (text, folded) => {
    expect(foldText(text)).toBe(folded);
  });
});

describe("guessCategory", () => {
  const defaults = ledgerWith();
  it.each([
    ["Bananas", "Groceries", "", ["groceries"]],
    ["Unleaded", "Transportation", "", ["fuel"]],
    ["Tylenol", "Healthcare", "", ["health"]],
    ["Paper towels", "Household", "", ["household"]],
    ["Boys jeans", "Boys\u2019 clothing", "Boys", ["clothing"]],
    ["GIRLS HOODIE", "Kids\u2019 clothing", "Kids", ["clothing"]],
    ["MENS JACKET", "Clothing", "", ["clothing"]],
    ["Milk chocolate jeans", "Clothing", "", ["clothing"]],
    ["KS MTN JCKT", "Clothing", "", ["clothing"]],
    ["T-Shirt 3pk", "Clothing", "", ["clothing"]],
    ["Heated pads", "Household", "", ["household"]],
    ["Vit D 2000", "Healthcare", "", ["health"]],
    ["Diesel", "Transportation", "", ["fuel"]],
    // Whole words only: no "pan" in "panini", no "oil" in "toile".
    ["Panini toile", "", "", []],
    ["", "", "", []],
  ])("%j", (description, category, person, tags) => {
    expect(guessCategory(description, defaults)).toEqual({ category, person, tags });
  });

  it("prefers the ledger's own expense category whose name matches the rule", () => {
    const ledger = ledgerWith([], [expenseCategory("k", "Kids Clothing"), expenseCategory("g", "Grocery Store")]);
    expect(guessCategory("GIRLS HOODIE", ledger).category).toBe("Kids Clothing");
    expect(guessCategory("Bananas", ledger).category).toBe("Grocery Store");
    // The first default expense category whose name holds "transport".
    expect(guessCategory("Unleaded", ledger).category).toBe("Transportation");
    // Only expense categories count.
    const income = ledgerWith([], [{ id: "i", name: "Grocer refunds", type: "income", color: "#000000" }]);
    expect(guessCategory("Bananas", income).category).toBe("Groceries");
  });
});

describe("learnReceiptItems", () => {
  const oatMilk = entry({
    merchant: "Fresh Mart",
    description: "Fresh Mart \u00b7 Oat milk",
    category: "g",
    person: "Me",
    tags: ["dairy"],
    receiptId: "r1",
  });
  const groceries = expenseCategory("g", "Groceries");

  it("suggests what an earlier item of the same shop was given", () => {
    const suggest = learnReceiptItems(ledgerWith([oatMilk], [groceries]));
    expect(suggest("OAT MILK", "FRESH MART")).toEqual({ category: "Groceries", person: "Me", tags: ["dairy"], learned: true });
    expect(suggest("OAT MILK", "Other Shop")).toEqual({ category: "Groceries", person: "", tags: ["groceries"] });
  });

  it.each([
    ["a refund", { refund: true }],
    ["an entry without receipt id", { receiptId: undefined }],
    ["an entry without merchant", { merchant: "" }],
    ["an entry in a missing category", { category: "gone" }],
    ["an income entry", { type: "income" as const, category: "1" }],
  ])("learns nothing from %s", (_, change) => {
    const suggest = learnReceiptItems(ledgerWith([{ ...oatMilk, ...change }], [groceries]));
    expect(suggest("OAT MILK", "Fresh Mart").learned).toBeUndefined();
  });

  it("matches by item code at the same merchant and gives the stored description", () => {
    const jeans = entry({ merchant: "Costco", description: "Costco \u00b7 KS JEANS", itemCode: "1234567", category: "6", receiptId: "r" });
    const suggest = learnReceiptItems(ledgerWith([jeans]));
    expect(suggest("JEANS KS", "Costco", "1234567")).toEqual({
      category: "Transportation",
      person: "",
      tags: [],
      learned: true,
      description: "KS JEANS",
    });
  });

  it("refuses a description match whose item code differs", () => {
    const socks = entry({ merchant: "Costco", description: "Costco \u00b7 Socks", itemCode: "111", category: "6", receiptId: "r" });
    const suggest = learnReceiptItems(ledgerWith([socks]));
    expect(suggest("Socks", "Costco", "222")).toEqual({ category: "Clothing", person: "", tags: ["clothing"] });
    expect(suggest("Socks", "Costco").learned).toBe(true);
  });

  it("matches a barcode across merchants, 8-digit and padded forms alike, and the latest entry wins", () => {
    const first = entry({ merchant: "A", description: "A \u00b7 Gum", barcode: "96385074", category: "6", receiptId: "r1" });
    const later = entry({ merchant: "B", description: "B \u00b7 Mint gum", barcode: "00000096385074", category: "9", receiptId: "r2" });
    const suggest = learnReceiptItems(ledgerWith([first, later]));
    expect(suggest("", "Elsewhere", "", "96385074")).toEqual({
      category: "Healthcare",
      person: "",
      tags: [],
      learned: true,
      description: "Mint gum",
      barcode: "96385074",
    });
  });

  it("gives the earlier entry's barcode only when it passes the check", () => {
    const coded = (barcode: string) =>
      entry({ merchant: "Costco", description: "Costco \u00b7 KS JEANS", itemCode: "1234567", barcode, category: "6", receiptId: "r" });
    expect(learnReceiptItems(ledgerWith([coded("4006381333931")]))("JEANS", "Costco", "1234567").barcode).toBe("4006381333931");
    // Eight digits, but a wrong check digit.
    const suggestion = learnReceiptItems(ledgerWith([coded("12345678")]))("JEANS", "Costco", "1234567");
    expect(suggestion).toMatchObject({ learned: true, description: "KS JEANS" });
    expect(suggestion.barcode).toBeUndefined();
  });

  it("refuses a candidate whose barcode is another product's", () => {
    const gum = entry({ merchant: "A", description: "A \u00b7 Gum", barcode: "96385074", category: "6", receiptId: "r1" });
    const suggest = learnReceiptItems(ledgerWith([gum]));
    expect(suggest("Gum", "A", "", "4006381333931").learned).toBeUndefined();
    // An invalid barcode counts as none.
    expect(suggest("Gum", "A", "", "4006381333932").learned).toBe(true);
  });

  it("strips only the entry's own merchant prefix from its description", () => {
    const renamed = entry({ merchant: "Mart", description: "Old Mart \u00b7 Tea", category: "6", receiptId: "r" });
    const suggest = learnReceiptItems(ledgerWith([renamed]));
    expect(suggest("Old Mart Tea", "Mart").learned).toBe(true);
    expect(suggest("Tea", "Mart").learned).toBeUndefined();
  });
});
