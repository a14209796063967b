import { describe, expect, it } from "vitest";
import { findReceiptDate, parseReceipt, prepareReceiptLines } from "./parser";
import { entry, ledgerWith } from "./testdata/ledgers";

const empty = ledgerWith();
const parse = (...lines: string[]) => parseReceipt(lines.join("\n"), empty);
const items = (...lines: string[]) => parse(...lines).lines.map((l) => [l.description, l.amount]);

describe("prepareReceiptLines", () => {
  it.each([
    ["normalises, collapses spaces and drops empty lines", "  Milk \t\t 6.99 \r\n\r\n\rＥＧＧＳ　2.00", ["Milk 6.99", "EGGS 2.00"]],
    ["collapses every kind of white space", "Tea\u2028\u2028 \v\f1.00", ["Tea 1.00"]],
    ["reads dashes as hyphen-minus", "Coupon \u22122.00\nSave \u20143.00", ["Coupon -2.00", "Save -3.00"]],
    ["drops the colon after a label", "Total: 12.00\nTax:$1.00\nNote: see", ["Total 12.00", "Tax $1.00", "Note: see"]],
    ["joins an amount-only line to its label", "BANANAS\n2.99", ["BANANAS 2.99"]],
    ["joins only once", "BANANAS\n2.99\n3.99", ["BANANAS 2.99", "3.99"]],
    ["keeps a member line apart", "MEMBER 111\n2.99", ["MEMBER 111", "2.99"]],
    ["keeps an asterisk line apart", "** * VOID\n2.99", ["** * VOID", "2.99"]],
    ["joins after one run of asterisks", "*** BANANAS\n2.99", ["*** BANANAS 2.99"]],
    ["a reference word past the 11th character does not count", "Organic milk ref\n2.99", ["Organic milk ref 2.99"]],
    ["a line without letters takes nothing", "1234\n2.99", ["1234", "2.99"]],
  ])("%s", (_, text, lines) => {
    expect(prepareReceiptLines(text)).toEqual(lines);
  });

  it("does not join to a line of 600 characters or more", () => {
    expect(prepareReceiptLines("A".repeat(599) + "\n1.00")).toHaveLength(1);
    expect(prepareReceiptLines("A".repeat(600) + "\n1.00")).toHaveLength(2);
  });
});

describe("findReceiptDate", () => {
  it.each([
    ["2025-01-15", "2025-01-15"],
    ["Date 2025/1/5 10:42", "2025-01-05"],
    ["05/13/24 10:42", "2024-05-13"],
    ["5.3.2025", "2025-05-03"],
    ["1/2-1999", "1999-01-02"],
    ["0513-2025", "2025-05-13"],
    ["05132025", ""],
    ["13/05/2024", ""],
    // The first rule that occurs decides, even when its date is not valid.
    ["2025-02-30 then 01/02/2025", ""],
    ["x2025-01-15", ""],
    ["no date here", ""],
  ])("%j → %j", (text, date) => {
    expect(findReceiptDate(text)).toBe(date);
  });
});

describe("parseReceipt", () => {
  it("gives an empty draft for empty text", () => {
    expect(parseReceipt("", empty)).toEqual({ merchant: "", date: "", total: "", discount: "", tax: "", lines: [] });
  });

  it("reads the example receipt", () => {
    const draft = parse("Costco", "2025-01-15", "Milk 6.99", "Boys jeans 19.99", "Bananas 2.99", "Coupon -2.00", "Tax 1.60", "Total 29.57");
    expect(draft).toEqual({
      merchant: "Costco",
      date: "2025-01-15",
      total: "29.57",
      discount: "2.00",
      tax: "1.60",
      lines: [
        { description: "Milk", amount: "6.99", category: "Groceries", person: "", tags: ["groceries"] },
        { description: "Boys jeans", amount: "19.99", category: "Boys\u2019 clothing", person: "Boys", tags: ["clothing"] },
        { description: "Bananas", amount: "2.99", category: "Groceries", person: "", tags: ["groceries"] },
      ],
    });
  });

  it.each([
    ["the first of five lines that looks like a name", ["12/01/2025", "Fresh & Co.", "Milk 1.00"], "Fresh & Co."],
    ["not a greeting or a label", ["Welcome", "Receipt", "Corner Market", "Milk 1.00"], "Corner Market"],
    ["Costco anywhere in the first six lines", ["A", "B", "C", "D", "E", "Costco Wholesale #12"], "Costco"],
    ["none after the fifth line", ["1", "2", "3", "4", "5", "Late Name"], ""],
    ["at most 81 characters", ["A" + "b".repeat(81)], ""],
  ])("merchant: %s", (_, lines, merchant) => {
    expect(parse(...lines).merchant).toBe(merchant);
  });

  it("reads amounts with separators, signs and flags", () => {
    expect(items("TV 1,234.56", "Tea 12,34", "Jam 12. 99 A", "Ham $ 3.50 *", "Egg 1.00 TX")).toEqual([
      ["TV", "1234.56"],
      ["Tea", "12.34"],
      ["Jam", "12.99"],
      ["Ham", "3.50"],
      ["Egg", "1.00"],
    ]);
  });

  it("skips lines it cannot place", () => {
    expect(
      items(
        "6.99", // nothing before the amount
        "Big 1000000000.01", // over the largest amount
        "2 @ 1.50 3.00", // a unit-price line
        "1234 5.00", // no letter in the description
        "Member # 12 4.00",
        "Zero 0.00",
        "VISA 9.00",
        "Items sold 3.00",
        "Gift card 5.00", // a prepaid name alone
        "X".repeat(1025) + " 1.00",
      ),
    ).toEqual([]);
  });

  it("reads item codes, barcodes and linked discounts", () => {
    const draft = parse("E 1234567 KS JEANS 19.99 A", "UPC 036000291452 Tissue 4.00", "#4006381333932 Bad code 1.00", "0000123 / 1234567 3.00-", "TOTAL 20.99");
    expect(draft.lines).toEqual([
      { description: "KS JEANS", amount: "19.99", itemCode: "1234567", category: "Clothing", person: "", tags: ["clothing"], discount: "3.00" },
      { description: "Tissue", amount: "4.00", itemCode: "036000291452", barcode: "036000291452", category: "Household", person: "", tags: ["household"] },
      { description: "Bad code", amount: "1.00", itemCode: "4006381333932", category: "", person: "", tags: [] },
    ]);
    expect(draft.discount).toBe("3.00");
  });

  it.each([
    ["amount in parentheses", "Promo (1.50)"],
    ["credit marker", "Return 1.50 CR"],
    ["credit marker against the digits", "Return 1.50CR"],
    ["credit marker in lower case before a flag", "Return 1.50cr A"],
    ["label starting with a hyphen", "-Price cut 1.50"],
    ["discount word", "Instant Savings 1.50"],
  ])("counts a discount line: %s", (_, line) => {
    const draft = parse("Milk 3.00", line);
    expect(draft.discount).toBe("1.50");
    expect(draft.lines).toHaveLength(1);
  });

  it.each([
    ["individual lines", ["STATE TAX 0.50", "CITY TAX 0.25", "TOTAL TAX 0.75"], "0.75"],
    ["a lone total tax", ["TOTAL TAX 0.75"], "0.75"],
    ["a rate with zeros", ["TAX 10% 0.30", "SALES TAX 8.0% 0.45"], "0.75"],
    ["VAT by its word", ["VAT 20% 0.75"], "0.75"],
  ])("tax: %s", (_, lines, tax) => {
    const draft = parse("Milk 3.00", ...lines, "TOTAL 3.75");
    expect(draft.tax).toBe(tax);
    expect(draft.lines).toHaveLength(1);
  });

  it("reads a total in its misread forms and ignores what follows it", () => {
    expect(parse("Milk 2.00", "T0TAL 2.00").total).toBe("2.00");
    expect(parse("Milk 2.00", "TO TAL 2.00").total).toBe("2.00");
    const draft = parse("Milk 20.73", "TOTAL: 12:34", "VISA 20.73", "GUM 1.00", "Total 99.00");
    expect(draft.total).toBe("12.34");
    expect(draft.lines.map((l) => l.description)).toEqual(["Milk"]);
  });

  it.each([
    ["a price on the line after its name", ["BANANAS", "2.99"], [["BANANAS", "2.99"]]],
    ["a price after a member number", ["MEMBER 111", "2.99"], []],
    ["a price after a line that has one", ["Milk 1.00", "2.99"], [["Milk", "1.00"]]],
  ])("item lines: %s", (_, lines, found) => {
    expect(items(...lines)).toEqual(found);
  });

  it("skips times of day but keeps the date", () => {
    const draft = parse("05/13/24 10:42", "Milk 1.00", "Coffee 12:30");
    expect(draft.date).toBe("2024-05-13");
    expect(draft.lines.map((l) => l.description)).toEqual(["Milk"]);
  });

  it("rebuilds the total from subtotal and tax around a prepaid card", () => {
    const draft = parse("Milk 60.00", "Eggs 40.00", "SUBTOTAL 100.00", "TAX 8.00", "SHOP CARD APPLIED 50.00", "TOTAL 58.00");
    expect(draft).toMatchObject({
      total: "108.00",
      tax: "8.00",
      subtotalVerified: true,
      prepaid: { label: "Shop Card", amount: "50.00", remaining: "58.00" },
    });
    expect(draft.lines).toHaveLength(2);
  });

  it("keeps a printed total and adds the prepaid parts", () => {
    const draft = parse("Milk 30.00", "TOTAL 30.00", "GIFT CARD 10.00", "Giftcard redeemed 5.00", "Gift card balance 2.00", "BALANCE DUE 15.00");
    expect(draft).toMatchObject({ total: "30.00", prepaid: { label: "Gift card", amount: "15.00", remaining: "15.00" } });
    expect(draft.subtotalVerified).toBeUndefined();
  });

  it("takes the remaining charge from subtotal and tax printed after the prepaid part", () => {
    const draft = parse("Milk 20.00", "SUBTOTAL 20.00", "TAX 1.00", "STORE CREDIT 6.00", "SUBTOTAL 15.00", "TAX 0.00");
    expect(draft).toMatchObject({ total: "21.00", subtotalVerified: true, prepaid: { label: "Store credit", amount: "6.00", remaining: "15.00" } });
  });

  it("places learned suggestions over the line", () => {
    const jeans = entry({ merchant: "Costco", description: "Costco \u00b7 KS JEANS", itemCode: "1234567", category: "9", person: "Sam", receiptId: "r" });
    const draft = parseReceipt("Costco\nE 1234567 JEANS KS 19.99", ledgerWith([jeans]));
    expect(draft.lines).toEqual([
      { description: "KS JEANS", amount: "19.99", itemCode: "1234567", category: "Healthcare", person: "Sam", tags: [], learned: true },
    ]);
  });

  it("limits the text and the item count", () => {
    const filler = (n: number) => "Milk 1.00\n" + " ".repeat(n - 10);
    expect(() => parseReceipt(filler(60_000), empty)).not.toThrow();
    expect(() => parseReceipt(filler(60_001), empty)).toThrow("Choose one receipt at a time.");
    const many = (n: number) => Array.from({ length: n }, (_, i) => "Item " + i + " 1.00").join("\n");
    expect(parseReceipt(many(500), empty).lines).toHaveLength(500);
    expect(() => parseReceipt(many(501), empty)).toThrow("Use at most 500 items per receipt.");
  });
});
