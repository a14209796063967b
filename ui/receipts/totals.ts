// What a receipt draft adds up to, whether it balances against its printed total,
// how the amount to record is shared among the item lines in whole cents, and which
// payments already in the ledger it could replace. All arithmetic is on integer cents.

import { addDays, isValidDate } from "../core/dates";
import { toCents, type Cents } from "../core/money";
import type { Ledger, Transaction } from "../core/records";
import { moneyCents, type ReceiptDraft } from "./draft";

export interface ReceiptTotals {
  /** The sum of the line prices. */
  subtotal: Cents;
  tax: Cents;
  /** All discounts, item-linked ones included. */
  discount: Cents;
  /** The item-linked part of `discount`. */
  linkedDiscount: Cents;
  prepaid: Cents;
  /** `total` minus `prepaid`: the charge left after the prepaid part. */
  remaining: Cents;
  /** The printed balance minus `remaining`; not 0 means they disagree. */
  cardDifference: Cents;
  /** The discounts or the prepaid part make the receipt impossible to record. */
  invalidAdjustment: boolean;
  /** `subtotal` + `tax` − `discount`: the total the items imply. */
  expected: Cents;
  total: Cents;
  /** What saving records: `remaining` or `total`. */
  posted: Cents;
  /** Each line's share of the recorded amount, in line order; all 0 when it cannot be shared. */
  allocated: Cents[];
  /** `total` − `expected`; the receipt balances when it is 0. */
  difference: Cents;
}

/** Days before and after the receipt's date in which a payment or an earlier receipt counts. */
export const MATCH_DAYS_BEFORE = 3;
export const MATCH_DAYS_AFTER = 7;

/** Fails with the money-text message when any amount of the draft is not valid money text. */
export function receiptTotals(draft: ReceiptDraft): ReceiptTotals {
  const prices: Cents[] = [];
  const nets: Cents[] = [];
  for (const line of draft.lines) {
    const price = moneyCents(line.amount);
    prices.push(price);
    nets.push(price - moneyCents(line.discount));
  }
  const tax = moneyCents(draft.tax);
  const discount = moneyCents(draft.discount);
  const total = moneyCents(draft.total);
  const prepaid = moneyCents(draft.prepaid?.amount);
  const printedBalance = draft.prepaid?.remaining;

  let subtotal = 0;
  let netSum = 0;
  for (let i = 0; i < prices.length; i++) {
    subtotal += prices[i];
    netSum += nets[i];
  }
  const linkedDiscount = subtotal - netSum;
  const expected = subtotal + tax - discount;
  const remaining = total - prepaid;
  const recordRemaining = draft.recordRemaining === true;
  const posted = recordRemaining ? remaining : total;
  const toAllocate = recordRemaining ? expected - prepaid : expected;
  const cardDifference =
    printedBalance !== undefined && printedBalance.trim() !== "" ? moneyCents(printedBalance) - remaining : 0;
  const invalidAdjustment =
    discount < linkedDiscount ||
    nets.some((net) => net <= 0) ||
    prepaid > total ||
    (recordRemaining && (prepaid === 0 || remaining <= 0));
  const allocated =
    !invalidAdjustment && netSum > 0 && toAllocate > 0 ? allocate(nets, netSum, toAllocate) : nets.map(() => 0);

  return {
    subtotal,
    tax,
    discount,
    linkedDiscount,
    prepaid,
    remaining,
    cardDifference,
    invalidAdjustment,
    expected,
    total,
    posted,
    allocated,
    difference: total - expected,
  };
}

/**
 * Shares `amount` among lines in proportion to their net values: each gets the
 * integer part of its exact share, and the cents left over go to the largest
 * remainders, the earlier line first on ties. The products exceed 2^53, so the
 * arithmetic is on BigInt.
 */
function allocate(nets: readonly Cents[], netSum: Cents, amount: Cents): Cents[] {
  const sum = BigInt(netSum);
  const whole = BigInt(amount);
  const shares: Cents[] = [];
  const rests: bigint[] = [];
  let given = 0;
  for (const net of nets) {
    const product = BigInt(net) * whole;
    const share = Number(product / sum);
    shares.push(share);
    rests.push(product % sum);
    given += share;
  }
  const order = nets.map((_, i) => i);
  order.sort((a, b) => (rests[a] === rests[b] ? a - b : rests[a] > rests[b] ? -1 : 1));
  for (let k = 0; k < amount - given; k++) shares[order[k]] += 1;
  return shares;
}

/**
 * The expenses of the ledger that this receipt could replace: not refunds, not
 * already recorded from a receipt, of exactly the amount to record, dated from
 * three days before to seven days after the receipt. In ledger order.
 */
export function findPaymentMatches(ledger: Ledger, draft: ReceiptDraft): Transaction[] {
  if (!isValidDate(draft.date) || (draft.total ?? "").trim() === "") return [];
  let posted: Cents;
  try {
    posted = receiptTotals(draft).posted;
  } catch {
    return [];
  }
  const from = addDays(draft.date, -MATCH_DAYS_BEFORE);
  const to = addDays(draft.date, MATCH_DAYS_AFTER);
  const matches: Transaction[] = [];
  for (const t of ledger.transactions) {
    if (t.date < from || t.date > to || t.type !== "expense" || t.refund === true || t.receiptId !== undefined) continue;
    if (toCents(t.amount) === posted) matches.push(t);
  }
  return matches;
}
