// Amounts are doubles in currency units with at most two decimals. Base-2 doubles
// cannot hold most hundredths, so every sum and difference goes through whole cents.

export type Amount = number;
export type Cents = number;

/** The largest whole number a double holds exactly; cents stay within ±this. */
export const MAX_CENTS = Number.MAX_SAFE_INTEGER;
export const MAX_AMOUNT = 1_000_000_000;

const AMOUNT_INPUT = /^(?:\d+|\d*\.\d{1,2}|\d+\.)$/;

/**
 * Cents of an amount, rounding the decimal digits the amount shows (1.005 gives 101,
 * although 1.005 × 100 in floating point is 100.4999…); halves go away from zero.
 */
export function toCents(amount: Amount): Cents {
  if (typeof amount !== "number" || !Number.isFinite(amount)) throw new Error("Enter a finite amount.");
  const abs = Math.abs(amount);
  // Fast path: below 1e13 a decimal of at most 15 significant digits names exactly one
  // double, so when abs × 100 rounds to c and c ÷ 100 is abs again, the shortest text
  // of abs is c ÷ 100 and the exact rule below would give c as well.
  if (abs <= 1e13) {
    const c = Math.round(abs * 100);
    if (c / 100 === abs) return amount < 0 ? -c : c;
  }
  // The shortest round-trip text of the double, with the decimal point moved two
  // places right by adjusting its exponent.
  const text = String(abs);
  const e = text.indexOf("e");
  const shifted =
    e < 0 ? Number(text + "e2") : Number(text.slice(0, e) + "e" + (Number(text.slice(e + 1)) + 2));
  // Math.round takes halves up, and these values are never negative.
  const cents = Math.round(shifted);
  if (!Number.isFinite(cents) || cents > MAX_CENTS) throw new Error("Amount is too large.");
  return amount < 0 ? -cents : cents;
}

export function fromCents(cents: Cents): Amount {
  if (typeof cents !== "number" || !Number.isSafeInteger(cents)) throw new Error("Total is too large.");
  return cents / 100;
}

export function sumAmounts(amounts: readonly Amount[]): Amount {
  let total = 0;
  for (const a of amounts) total += toCents(a);
  return fromCents(total);
}

export function addAmounts(a: Amount, b: Amount): Amount {
  return fromCents(toCents(a) + toCents(b));
}

export function subtractAmounts(a: Amount, b: Amount): Amount {
  return fromCents(toCents(a) - toCents(b));
}

/** The two-decimals test: converting to cents and back gives the same number. */
export function hasAtMostTwoDecimals(amount: Amount): boolean {
  try {
    return fromCents(toCents(amount)) === amount;
  } catch {
    return false;
  }
}

/** True for a record amount: finite, above 0, at most one billion, two decimals at most. */
export function isValidAmount(amount: unknown): amount is Amount {
  // Within the bounds, rounding to cents and back is the two-decimals test (the
  // shortcut of `toCents` holds for every amount up to 1e13).
  return typeof amount === "number" && amount > 0 && amount <= MAX_AMOUNT && Math.round(amount * 100) / 100 === amount;
}

const formatters = new Map<string, Intl.NumberFormat>();

export function formatCurrency(amount: Amount, locale = "en-US", currency = "USD"): string {
  const key = locale + "|" + currency;
  let format = formatters.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale, {
      style: "currency",
      currency,
      minimumFractionDigits: 2,
      maximumFractionDigits: 2,
    });
    formatters.set(key, format);
  }
  // A computed zero can be −0, which would show as "-$0.00".
  return format.format(amount === 0 ? 0 : amount);
}

/**
 * The amount of a text of digits with at most one point and two decimals after it
 * (what the writer and most people write), or -1 for any other text. The cents are
 * exact, and cents ÷ 100 is the double nearest to the decimal, as `Number` gives.
 */
function plainAmount(text: string): number {
  const n = text.length;
  if (n === 0 || n > 15) return -1;
  let cents = 0;
  let point = -1;
  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0x30 && c <= 0x39) cents = cents * 10 + (c - 0x30);
    else if (c === 0x2e && point < 0) point = i;
    else return -1;
  }
  if (point < 0) return cents;
  const decimals = n - point - 1;
  if (decimals > 2 || n === 1) return -1;
  return (decimals === 0 ? cents * 100 : decimals === 1 ? cents * 10 : cents) / 100;
}

/** Reads an amount typed by the user or read from a file field. */
export function parseAmountInput(text: string): Amount {
  const plain = plainAmount(text);
  if (plain > 0 && plain <= MAX_AMOUNT) return plain;
  const trimmed = text.trim();
  if (!AMOUNT_INPUT.test(trimmed)) throw new Error("Use a number with up to two decimal places.");
  const value = Number(trimmed);
  if (!isValidAmount(value)) throw new Error("Enter an amount between 0.01 and 1,000,000,000.");
  return value;
}
