// The receipt draft: what the parser reads from a receipt's text, the user reviews
// and the saver records. Every amount in a draft is money text, so that the user
// can edit it freely; `moneyCents` is the one way back to integer cents.

import { fromCents, parseAmountInput, toCents, type Cents } from "../core/money";

export type PrepaidLabel = "Shop Card" | "Gift card" | "Store credit";

/** The part of the total paid with a prepaid card or store credit. */
export interface ReceiptPrepaid {
  label: PrepaidLabel;
  amount: string;
  /** The balance printed as still to pay after the prepaid part. */
  remaining?: string;
}

/** The longest item description a line holds. */
export const MAX_LINE_DESCRIPTION = 500;

export interface ReceiptLine {
  description: string;
  /** The item's price before its own discount. */
  amount: string;
  /** The store's item number, 3 to 14 digits. */
  itemCode?: string;
  /** A product code that passed `checkProductCode`. */
  barcode?: string;
  /** The name of an expense category, possibly one that does not exist yet. */
  category: string;
  person: string;
  tags: string[];
  /** The discount printed for this item; also counted in the draft's `discount`. */
  discount?: string;
  /** Category, person and tags came from an earlier saved receipt item. */
  learned?: boolean;
}

export interface ReceiptDraft {
  merchant: string;
  /** "YYYY-MM-DD", or "" when the text holds no date. */
  date: string;
  total: string;
  /** All discounts, item-linked ones included. */
  discount: string;
  /** Tax and fee lines. */
  tax: string;
  lines: ReceiptLine[];
  /** The total was rebuilt from the subtotal and tax rather than read as printed. */
  subtotalVerified?: boolean;
  prepaid?: ReceiptPrepaid;
  /** With a prepaid part: post only the remaining charge instead of the full purchase. */
  recordRemaining?: boolean;
}

/** Integer cents as money text with exactly two decimals. */
export function moneyText(cents: Cents): string {
  return fromCents(cents).toFixed(2);
}

const ZERO_TEXTS = new Set(["", "0", "0.0", "0.00"]);

/**
 * Money text to integer cents: blank and the zero texts are 0, anything else must be
 * a positive amount with at most two decimals (the amount input's messages).
 */
export function moneyCents(text: string | undefined | null): Cents {
  if (text === undefined || text === null) return 0;
  const trimmed = String(text).trim();
  if (ZERO_TEXTS.has(trimmed)) return 0;
  return toCents(parseAmountInput(trimmed));
}
