import { describe, expect, it } from "vitest";
import { moneyCents, moneyText } from "./draft";
import { findPaymentMatches, receiptTotals } from "./totals";
import { costcoDraft, draft, line } from "./testdata/drafts";
import { entry, ledgerWith } from "./testdata/ledgers";

describe("money text", () => {
  it.each([
    ["", 0],
    ["  ", 0],
    ["0", 0],
    [" 0.00 ", 0],
    ["12.3", 1230],
    [".50", 50],
    ["7.", 700],
    ["1000000000", 100_000_000_000],
  ])("%j is %i cents", (text, cents) => {
    expect(moneyCents(text)).toBe(cents);
  });

  it.each([
    ["abc", "Use a number with up to two decimal places."],
    ["-1.00", "Use a number with up to two decimal places."],
    ["$1.00", "Use a number with up to two decimal places."],
    ["1,000.00", "Use a number with up to two decimal places."],
    ["0.000", "Use a number with up to two decimal places."],
    ["1000000000.01", "Enter an amount between 0.01 and 1,000,000,000."],
    ["00", "Enter an amount between 0.01 and 1,000,000,000."],
  ])("%j fails", (text, message) => {
    expect(() => moneyCents(text)).toThrow(message);
  });

  it("writes two decimals", () => {
    expect([moneyText(0), moneyText(5), moneyText(123456), moneyText(100_000_000_000)]).toEqual(["0.00", "0.05", "1234.56", "1000000000.00"]);
  });
});

describe("receiptTotals", () => {
  it("adds up the example receipt and shares it out", () => {
    expect(receiptTotals(costcoDraft())).toEqual({
      subtotal: 2997,
      tax: 160,
      discount: 200,
      linkedDiscount: 0,
      prepaid: 0,
      remaining: 2957,
      cardDifference: 0,
      invalidAdjustment: false,
      expected: 2957,
      total: 2957,
      posted: 2957,
      allocated: [690, 1972, 295],
      difference: 0,
    });
  });

  it.each([
    ["equal rests: the first line gets the cent", [line("1.00"), line("1.00"), line("1.00")], { tax: "0.01", total: "3.01" }, [101, 100, 100]],
    ["equal rests: the earliest lines first", [line("1.00"), line("1.00"), line("1.00")], { tax: "0.02", total: "3.02" }, [101, 101, 100]],
    ["the largest rest gets the cent", [line("1.00"), line("2.00")], { tax: "0.01", total: "3.01" }, [100, 201]],
    [
      "an item discount stays on its line",
      [line("19.99", { discount: "3.00" }), line("2.99")],
      { discount: "3.00", tax: "0.75", total: "20.73" },
      [1763, 310],
    ],
    ["a one-cent item after a large discount gets nothing", [line("0.01"), line("100.00")], { discount: "60.00", total: "40.01" }, [0, 4001]],
  ])("%s", (_, lines, fields, allocated) => {
    const totals = receiptTotals(draft({ lines, ...fields }));
    expect(totals.allocated).toEqual(allocated);
    expect(totals.allocated.reduce((a, b) => a + b, 0)).toBe(totals.expected);
  });

  it("shares amounts whose products pass 2^53 exactly", () => {
    const lines = [line("500000000.00"), line("499999999.98"), line("0.01")];
    const totals = receiptTotals(draft({ lines, tax: "0.01", total: "1000000000" }));
    expect(totals.difference).toBe(0);
    // Floating point would give each line its net value and lose the leftover cent.
    expect(totals.allocated).toEqual([50_000_000_001, 49_999_999_998, 1]);
  });

  describe("a prepaid part", () => {
    const prepaid = (remaining: string, recordRemaining?: boolean) =>
      draft({
        lines: [line("60.00"), line("40.00")],
        tax: "8.00",
        total: "108.00",
        prepaid: { label: "Shop Card", amount: "50.00", remaining },
        recordRemaining,
      });

    it("posts the full purchase, or only the remaining charge", () => {
      expect(receiptTotals(prepaid("58.00"))).toMatchObject({ cardDifference: 0, posted: 10800, remaining: 5800, allocated: [6480, 4320] });
      expect(receiptTotals(prepaid("58.00", true))).toMatchObject({ posted: 5800, allocated: [3480, 2320], invalidAdjustment: false });
    });

    it("compares the printed balance", () => {
      expect(receiptTotals(prepaid("60.00")).cardDifference).toBe(200);
      expect(receiptTotals(prepaid("  ")).cardDifference).toBe(0);
    });
  });

  it.each([
    ["a draft discount below the item discounts", { lines: [line("5.00", { discount: "2.00" })], discount: "1.00", total: "4.00" }],
    ["a discount equal to its price", { lines: [line("5.00", { discount: "5.00" }), line("1.00")], discount: "5.00", total: "1.00" }],
    ["a prepaid amount above the total", { lines: [line("5.00")], total: "5.00", prepaid: { label: "Gift card" as const, amount: "6.00" } }],
    ["only the remaining charge without a prepaid part", { lines: [line("5.00")], total: "5.00", recordRemaining: true }],
    [
      "only the remaining charge when nothing remains",
      { lines: [line("5.00")], total: "5.00", prepaid: { label: "Gift card" as const, amount: "5.00" }, recordRemaining: true },
    ],
  ])("refuses %s", (_, fields) => {
    const totals = receiptTotals(draft(fields));
    expect(totals.invalidAdjustment).toBe(true);
    expect(totals.allocated.every((c) => c === 0)).toBe(true);
  });

  it("fails on money text that is not an amount", () => {
    expect(() => receiptTotals(draft({ lines: [line("abc")] }))).toThrow("Use a number with up to two decimal places.");
    expect(() => receiptTotals(draft({ lines: [line("1.00")], prepaid: { label: "Gift card", amount: "1.00", remaining: "x" } }))).toThrow(
      "Use a number with up to two decimal places.",
    );
  });
});

describe("findPaymentMatches", () => {
  const card = (date: string, fields = {}) => entry({ amount: 29.57, date, ...fields });

  it("finds expenses of the posted amount from three days before to seven days after", () => {
    const inside = [card("2025-01-12"), card("2025-01-22"), card("2025-01-15")];
    const outside = [
      card("2025-01-11"),
      card("2025-01-23"),
      card("2025-01-15", { refund: true }),
      card("2025-01-15", { type: "income", category: "1" }),
      card("2025-01-15", { receiptId: "r" }),
      card("2025-01-15", { amount: 29.58 }),
    ];
    const ledger = ledgerWith([outside[0], inside[0], ...outside.slice(1), inside[1], inside[2]]);
    expect(findPaymentMatches(ledger, costcoDraft())).toEqual(inside);
  });

  it("matches the remaining charge when only that is posted", () => {
    const ledger = ledgerWith([card("2025-01-15", { amount: 58 }), card("2025-01-15", { amount: 108 })]);
    const prepaid = draft({
      lines: [line("100.00")],
      tax: "8.00",
      total: "108.00",
      prepaid: { label: "Shop Card", amount: "50.00" },
    });
    expect(findPaymentMatches(ledger, prepaid).map((t) => t.amount)).toEqual([108]);
    expect(findPaymentMatches(ledger, { ...prepaid, recordRemaining: true }).map((t) => t.amount)).toEqual([58]);
  });

  it.each([
    ["no valid date", { date: "2025-02-30" }],
    ["no total", { total: "" }],
    ["unreadable money text", { tax: "x" }],
  ])("finds nothing with %s", (_, fields) => {
    expect(findPaymentMatches(ledgerWith([card("2025-01-15")]), { ...costcoDraft(), ...fields })).toEqual([]);
  });
});
