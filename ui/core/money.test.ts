import { describe, expect, it } from "vitest";
import {
  addAmounts,
  formatCurrency,
  fromCents,
  hasAtMostTwoDecimals,
  isValidAmount,
  parseAmountInput,
  subtractAmounts,
  sumAmounts,
  toCents,
} from "./money";

describe("toCents", () => {
  it.each([
    [1.005, 101],
    [-1.005, -101],
    [2.675, 268],
    [0.285, 29],
    [0.125, 13],
    [-0.125, -13],
    [0.1 + 0.2, 30],
    [0.00000015, 0],
    [19.99, 1999],
    [1000000000, 100000000000],
    [0, 0],
    [90071992547409.9, 9007199254740990],
    [1e-7, 0],
    [0.005, 1],
  ])("%s → %i", (amount, cents) => {
    expect(toCents(amount)).toBe(cents);
  });

  it.each([
    [1e21, "Amount is too large."],
    [90071992547409.92, "Amount is too large."],
    [Number.MAX_VALUE, "Amount is too large."],
    [NaN, "Enter a finite amount."],
    [Infinity, "Enter a finite amount."],
    [-Infinity, "Enter a finite amount."],
    ["12" as unknown as number, "Enter a finite amount."],
  ])("%s fails with %s", (amount, message) => {
    expect(() => toCents(amount)).toThrow(message);
  });
});

describe("fromCents and the sums", () => {
  it("divides whole cents", () => {
    expect(fromCents(30)).toBe(0.3);
    expect(fromCents(101)).toBe(1.01);
    expect(fromCents(-250)).toBe(-2.5);
  });

  it.each([9007199254740992, 1.5, NaN, Infinity])("fromCents(%s) fails", (cents) => {
    expect(() => fromCents(cents)).toThrow("Total is too large.");
  });

  it("adds and subtracts exactly", () => {
    expect(sumAmounts([0.1, 0.2])).toBe(0.3);
    expect(sumAmounts([])).toBe(0);
    expect(subtractAmounts(0.3, 0.1)).toBe(0.2);
    expect(addAmounts(1.1, 2.2)).toBe(3.3);
    expect(sumAmounts(Array(10).fill(0.1))).toBe(1);
  });

  it("refuses a sum beyond whole-cent precision", () => {
    expect(() => sumAmounts([90071992547409.9, 90071992547409.9])).toThrow("Total is too large.");
  });

  it.each([
    [0.01, true],
    [12.5, true],
    [0.001, false],
    [0.1 + 0.2, false],
  ])("two-decimals test of %s is %s", (amount, expected) => {
    expect(hasAtMostTwoDecimals(amount)).toBe(expected);
  });
});

describe("formatCurrency", () => {
  it.each([
    [1234.5, "USD", "$1,234.50"],
    [-1234.5, "USD", "-$1,234.50"],
    [1234.5, "EUR", "€1,234.50"],
    [1234.5, "CAD", "CA$1,234.50"],
    [1234.5, "JPY", "¥1,234.50"],
    [1234.5, "CHF", "CHF\u00a01,234.50"],
    [5, "USD", "$5.00"],
    [-0, "USD", "$0.00"],
  ])("%s %s → %s", (amount, currency, text) => {
    expect(formatCurrency(amount, "en-US", currency)).toBe(text);
  });

  it("defaults to en-US and USD", () => {
    expect(formatCurrency(0.5)).toBe("$0.50");
  });
});

describe("parseAmountInput", () => {
  it.each([
    ["12", 12],
    ["12.5", 12.5],
    [".5", 0.5],
    ["12.", 12],
    ["  7.25\n", 7.25],
    ["\t7.25\u00a0", 7.25],
    ["1000000000", 1000000000],
    ["007.10", 7.1],
    ["0.01", 0.01],
  ])("%j → %s", (text, amount) => {
    expect(parseAmountInput(text)).toBe(amount);
  });

  it.each(["", ".", "1.234", "-5", "+5", "1,000", "1e3", "$5", "5,50", "١٢", "１２", "1 000", "Infinity"])(
    "%j has the wrong form",
    (text) => {
      expect(() => parseAmountInput(text)).toThrow("Use a number with up to two decimal places.");
    },
  );

  it.each(["0", "0.00", "0.", ".0", "1000000000.01", "99999999999"])("%j is out of range", (text) => {
    expect(() => parseAmountInput(text)).toThrow("Enter an amount between 0.01 and 1,000,000,000.");
  });
});

describe("toCents on many values", () => {
  // The rounding rule written out on the decimal text alone, without shortcuts.
  function referenceCents(amount: number): number {
    const text = String(Math.abs(amount));
    const [mantissa, exponent = "0"] = text.split("e");
    const cents = Math.round(Number(`${mantissa}e${Number(exponent) + 2}`));
    return amount < 0 ? -cents : cents;
  }

  it("agrees with the decimal rule on sums, products and random doubles", () => {
    let seed = 42;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed / 2147483648);
    const wrong: number[] = [];
    for (let i = 0; i < 5_000; i++) {
      const a = Math.round(random() * 1e6) / 100;
      const b = Math.round(random() * 1e4) / 100;
      for (const v of [a, a + b, a - b, a * 1.1, a / 3, random() * 10 ** (i % 14), -(a + b) * 1.005]) {
        if (toCents(v) !== referenceCents(v)) wrong.push(v);
        const amount = Math.abs(v) % 2e9;
        const byRule = amount > 0 && amount <= 1e9 && fromCents(referenceCents(amount)) === amount;
        if (isValidAmount(amount) !== byRule) wrong.push(amount);
      }
    }
    expect(wrong).toEqual([]);
  }, 30_000);
});
