// Turns the text of one shop receipt (recognised or typed) into a receipt draft:
// merchant, date, printed total, tax, discount, prepaid part and item lines with
// suggestions. It reads the ledger only to learn from earlier receipt items. Lines
// it cannot place are skipped; the totals check stops a draft that does not add up
// from being saved.

import { isValidDate } from "../core/dates";
import { MAX_AMOUNT, toCents, type Cents } from "../core/money";
import type { Ledger } from "../core/records";
import { MAX_LINE_DESCRIPTION, moneyCents, moneyText, type PrepaidLabel, type ReceiptDraft, type ReceiptLine } from "./draft";
import { foldText } from "./foldText";
import { checkProductCode } from "./productCode";
import { learnReceiptItems } from "./suggestions";

export const MAX_RECEIPT_TEXT = 60_000;
export const MAX_RECEIPT_LINES = 500;
const MAX_LINE = 1_024;
const MAX_JOIN_LINE = 600;

export const receiptMessages = {
  tooLong: "Choose one receipt at a time.",
  tooManyItems: "Use at most 500 items per receipt.",
} as const;

/**
 * An amount at the end of a prepared line; group 1 is the amount text. The leftmost
 * match counts. Only for prepared lines, whose white space comes as single spaces:
 * on long runs of white space its optional spaces backtrack without bound.
 */
export const amountPattern =
  /(?:^|\s)([-(]?\s*\$?\s*-?\s*(?:\d{1,3}(?:,\d{3})+|\d{1,10})[.,:]\s*\d{2}\s*(?:-|\)|CR\b)?)\s*(?:[A-Z]{1,2}|\*)?$/i;

// Label sets, tested against the folded label.
export const totalLabels =
  /^(?:(?:grand|sale|net|order|purchase|transaction|final) )?total(?: (?:due|amount|usd|sale|purchase|paid|incl tax|including tax))?$/;
export const dueLabels = /^(?:amount due|balance due|remaining due|to pay)$/;
const subtotalLabels = /^(?:subtotal|sub total)\b/;
export const taxLabels = /^(?:(?:sales|local|state|county|total|city) )?tax(?: [\d. %]+)?$|^(?:vat|gst|hst|pst)\b/;
export const paymentLabels =
  /^(?:amount(?: (?:paid|tendered|charged|approved|usd))?$|cash\b|change\b|tender|visa\b|debit\b|credit\b|master ?card|amex|discover\b|card\b|auth|appr|payment|paid\b|balance\b|remaining balance|cashback|cash back|rounding|eft\b|bank card|purchase$|cardholder|transaction amount|total tender|total payment|total change|ebt\b|check tender|cashier|tip suggested)/;
export const summaryLabels = new RegExp(
  "^(?:" +
    [
      "subtotal", "sub total", "item sold", "items sold", "item count", "items count", "total item", "total items",
      "savings", "total sav", "total saved", "total saving", "total savings", "you saved", "total disc",
      "total discount", "total discounts", "number of items", "member no", "member id", "member number",
      "membership no", "membership id", "membership number", "reward balance", "rewards balance", "total coupon",
      "total coupons", "amount saved", "taxable", "tax exempt", "total non taxable", "instant savings total",
      "non taxable", "bob count",
    ].join("|") +
    ")\\b",
);
const prepaidLabels = /^(?:costco )?(shop card|gift card|giftcard|store credit)(?: |$)/;
const prepaidNames = new Set(["shop card", "gift card", "costco shop card", "store credit"]);
const PREPAID_LABEL: Record<string, PrepaidLabel> = {
  "shop card": "Shop Card",
  "store credit": "Store credit",
  "gift card": "Gift card",
  giftcard: "Gift card",
};

// Tests on the raw label.
const discountWords = /\b(?:coupon|discount|instant savings|markdown|promo savings|mfr cpn)\b/i;
// The amount pattern takes "CR" right after the digits ("1.50CR"), so the marker
// needs no word boundary before it.
const discountMarkers = /[()-]|CR\b/i;
const linkedItemCode = /\/\s*(\d{3,14})\b/;
const unitPrice = /\s@\s/;
const memberNumber = /^member(?:ship)?\s*(?:#|no|id)/i;
const itemShape = /^(?:(?:\p{L}|SKU|UPC|EAN|GTIN|ITEM)\s*#?\s+)?#?(\d{3,14})\s+(.+)$/isu;
const barcodePrefix = /^(?:UPC|EAN|GTIN)\b/i;
const LETTER = /\p{L}/u;

// Line preparation.
const DASHES = /[\u2212\u2010\u2011\u2012\u2013\u2014\uFE63\uFF0D]/g;
const LINE_BREAK = /\r\n|\r|\n/;
const labelColon = /([A-Za-z]):\s*(?=[($\d-])/g;
const noJoinWords = /^[\s\S]{0,10}\b(?:member|phone|auth|ref|seq|address)\b/i;

// Merchant.
const merchantShape = /^\p{L}[\p{L} .&'\u2019-]{1,80}$/u;
const notMerchant = /^(?:receipt|thank you|welcome|subtotal|sub total|total|tax|amount|invoice|cashier)\b/i;
const costco = /\bcostco\b/i;

/** The receipt's lines, normalised, without empty ones, with amount-only lines joined to their label. */
export function prepareReceiptLines(text: string): string[] {
  const lines: string[] = [];
  for (const raw of text.normalize("NFKC").replace(DASHES, "-").split(LINE_BREAK)) {
    // Every run of white space, not only spaces and tabs, becomes one space: runs of
    // other white space (line separators, vertical tabs) would make the amount
    // pattern's optional spaces backtrack for minutes on one line.
    const line = raw.trim().replace(/\s+/g, " ").replace(labelColon, "$1 ");
    if (line === "") continue;
    const amount = amountPattern.exec(line);
    const previous = lines.length > 0 ? lines[lines.length - 1] : undefined;
    if (amount !== null && amount.index === 0 && previous !== undefined && joinsAmount(previous)) {
      lines[lines.length - 1] = previous + " " + line;
    } else {
      lines.push(line);
    }
  }
  return lines;
}

/** Whether a line may take the amount-only line after it. */
function joinsAmount(line: string): boolean {
  if (line.length >= MAX_JOIN_LINE || amountPattern.test(line) || !LETTER.test(line)) return false;
  const rest = line.replace(/^\*+ /, "");
  return !rest.startsWith("*") && !noJoinWords.test(rest);
}

const YEAR_FIRST = /\b((?:19|20|21)\d\d)[-/](\d{1,2})[-/](\d{1,2})\b/;
const MONTH_FIRST = /\b(\d{1,2})[/.-](\d{1,2})[/.-]((?:19|20|21)\d\d|\d\d)\b/;
const COMPACT = /\b(0[1-9]|1[0-2])(0\d|[12]\d|3[01])[-/](20\d\d)\b/;

/** The receipt's date "YYYY-MM-DD" from the first date-like text, or "". */
export function findReceiptDate(text: string): string {
  let y: string;
  let m: string;
  let d: string;
  let found: RegExpExecArray | null;
  if ((found = YEAR_FIRST.exec(text))) [, y, m, d] = found;
  else if ((found = MONTH_FIRST.exec(text))) {
    [, m, d, y] = found;
    if (y.length === 2) y = "20" + y;
  } else if ((found = COMPACT.exec(text))) [, m, d, y] = found;
  else return "";
  const date = y + "-" + m.padStart(2, "0") + "-" + d.padStart(2, "0");
  return isValidDate(date) ? date : "";
}

function findMerchant(lines: readonly string[]): string {
  if (costco.test(lines.slice(0, 6).join(" "))) return "Costco";
  for (const line of lines.slice(0, 5)) {
    if (merchantShape.test(line) && !notMerchant.test(line)) return line;
  }
  return "";
}

/** The label before an amount, without leading and trailing runs of asterisks. */
function labelOf(line: string, at: number): string {
  return line.slice(0, at).replace(/^\*+\s*/, "").replace(/\s*\*+$/, "").trim();
}

/** The value of an amount text: a "," or ":" before the last two digits is the decimal point. */
function amountValue(amountText: string): number {
  const kept = amountText.replace(/[^\d.,:]/g, "").replace(/[,:](\d{2})$/, ".$1").replace(/,/g, "");
  return Number(kept);
}

/**
 * The label as the label sets see it: folded, with zeros inside words read as the
 * letter O (recognition reads "TOTAL" as "T0TAL"), and "to tal" as "total". Zeros
 * among digits stay, so a tax rate such as "TAX 10%" still reads as tax.
 */
function foldLabel(label: string): string {
  return foldText(label)
    .split(" ")
    .map((word) => (LETTER.test(word) ? word.replace(/0/g, "o") : word))
    .join(" ")
    .replace(/^to tal\b/, "total");
}

/** Parses one receipt's text against the working ledger. */
export function parseReceipt(text: string, ledger: Ledger): ReceiptDraft {
  if (text.length > MAX_RECEIPT_TEXT) throw new Error(receiptMessages.tooLong);
  const lines = prepareReceiptLines(text);
  const merchant = findMerchant(lines);
  const draft: ReceiptDraft = { merchant, date: findReceiptDate(text), total: "", discount: "", tax: "", lines: [] };
  const suggest = learnReceiptItems(ledger);

  let taxSum = 0;
  let discountSum = 0;
  let subtotal: Cents | null = null;
  let taxSeen = false;
  let totalSeen = false;
  let prepaidSum = 0;
  let prepaidLabel: PrepaidLabel | "" = "";
  let remaining: Cents | null = null;
  let subtotalAfterPrepaid: Cents | null = null;
  let taxAfterPrepaid: Cents | null = null;
  const byItemCode = new Map<string, ReceiptLine>();

  for (const line of lines) {
    if (line.length > MAX_LINE) continue;
    const found = amountPattern.exec(line);
    if (found === null) continue;
    const amountText = found[1];
    // The amount text begins after the white space that the match may start with.
    const amountAt = found.index + found[0].indexOf(amountText);
    if (amountAt === 0) continue;
    const label = labelOf(line, found.index);
    const value = amountValue(amountText);
    if (!Number.isFinite(value) || value > MAX_AMOUNT) continue;
    const cents = toCents(value);
    const folded = foldLabel(label);
    const isTotal = totalLabels.test(folded) || dueLabels.test(folded);
    const isSubtotal = subtotalLabels.test(folded);
    const isTax = taxLabels.test(folded);

    // A time of day reads like an amount with a colon.
    if (amountText.includes(":") && !isTotal && !isSubtotal && !isTax) continue;

    if (isTotal) {
      if (draft.total === "" && prepaidSum === 0) draft.total = moneyText(cents);
      else if (prepaidSum !== 0 && cents !== moneyCents(draft.total)) remaining = cents;
      totalSeen = true;
      continue;
    }
    if (isSubtotal) {
      if (prepaidSum !== 0) subtotalAfterPrepaid = cents;
      else if (!totalSeen) subtotal = cents;
      continue;
    }
    if (isTax) {
      const totalTax = folded.startsWith("total tax");
      if (prepaidSum !== 0 && subtotalAfterPrepaid !== null) {
        if (!(taxAfterPrepaid !== null && totalTax)) taxAfterPrepaid = (taxAfterPrepaid ?? 0) + cents;
      } else if (!totalSeen && !(taxSeen && totalTax)) {
        taxSum += cents;
        taxSeen = true;
      }
      continue;
    }
    if (subtotal !== null && taxSeen && /\btotal\b/.test(folded)) continue;

    const prepaid = prepaidLabels.exec(folded);
    if (prepaid !== null && (totalSeen || subtotal !== null || /paid|tender|redeem|applied/.test(folded))) {
      totalSeen = true;
      if (cents !== 0 && !/balance|remaining/.test(folded)) {
        prepaidSum += cents;
        prepaidLabel = PREPAID_LABEL[prepaid[1]];
      }
      continue;
    }

    if (
      cents === 0 ||
      totalSeen ||
      paymentLabels.test(folded) ||
      summaryLabels.test(folded) ||
      prepaidNames.has(folded) ||
      unitPrice.test(label) ||
      memberNumber.test(label)
    ) {
      continue;
    }

    if (discountMarkers.test(amountText) || label.startsWith("-") || discountWords.test(label)) {
      discountSum += cents;
      const linked = linkedItemCode.exec(label);
      const item = linked !== null ? byItemCode.get(linked[1]) : undefined;
      if (item !== undefined) item.discount = moneyText(moneyCents(item.discount) + cents);
      continue;
    }

    const shape = itemShape.exec(label);
    const itemCode = shape !== null ? shape[1] : undefined;
    const description = (shape !== null ? shape[2] : label).trim().slice(0, MAX_LINE_DESCRIPTION);
    if (!LETTER.test(description)) continue;
    if (draft.lines.length >= MAX_RECEIPT_LINES) throw new Error(receiptMessages.tooManyItems);
    let barcode: string | undefined;
    if (itemCode !== undefined && (itemCode.length >= 12 || barcodePrefix.test(label))) {
      barcode = checkProductCode(itemCode) || undefined;
    }
    const item: ReceiptLine = { description, amount: moneyText(cents), category: "", person: "", tags: [] };
    if (itemCode !== undefined) item.itemCode = itemCode;
    if (barcode !== undefined) item.barcode = barcode;
    const suggestion = suggest(description, merchant, itemCode, barcode);
    item.category = suggestion.category;
    item.person = suggestion.person;
    item.tags = suggestion.tags;
    if (suggestion.learned) {
      if (suggestion.description !== undefined) item.description = suggestion.description;
      if (suggestion.barcode !== undefined) item.barcode = suggestion.barcode;
      item.learned = true;
    }
    if (itemCode !== undefined) byItemCode.set(itemCode, item);
    draft.lines.push(item);
  }

  draft.tax = taxSum === 0 ? "" : moneyText(taxSum);
  draft.discount = discountSum === 0 ? "" : moneyText(discountSum);

  if (prepaidSum !== 0) {
    if (remaining === null && subtotalAfterPrepaid !== null && taxAfterPrepaid !== null) {
      remaining = subtotalAfterPrepaid + taxAfterPrepaid;
    }
    if (draft.total === "" && subtotal !== null && taxSeen && remaining !== null && subtotal + taxSum === remaining + prepaidSum) {
      draft.total = moneyText(subtotal + taxSum);
      draft.subtotalVerified = true;
    }
    draft.prepaid = { label: prepaidLabel as PrepaidLabel, amount: moneyText(prepaidSum) };
    if (remaining !== null) draft.prepaid.remaining = moneyText(remaining);
  }
  return draft;
}
