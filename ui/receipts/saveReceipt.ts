// Records a reviewed receipt draft in the ledger as one expense entry per item
// line, sharing one receipt id and adding up exactly to what was paid: either as a
// separate purchase or as the split of a matching payment, whose id, date, source,
// tags and schedule link the entries take over. Pure: returns a new ledger.

import { addDays, isValidDate } from "../core/dates";
import { fromCents, toCents, type Cents } from "../core/money";
import { checkLedgerEntries } from "../core/ledgerCsv";
import { CategorySchema, LIMITS, newId, TransactionSchema, type Category, type Ledger, type Transaction } from "../core/records";
import { requireRules } from "../core/rules";
import type { ReceiptDraft } from "./draft";
import { foldText } from "./foldText";
import { MAX_RECEIPT_LINES } from "./parser";
import { checkProductCode } from "./productCode";
import { ITEM_SEPARATOR } from "./suggestions";
import { findPaymentMatches, MATCH_DAYS_AFTER, MATCH_DAYS_BEFORE, receiptTotals } from "./totals";

export const saveMessages = {
  merchantAndDate: "Enter a merchant and a valid receipt date.",
  lineCount: "Use between 1 and 500 items.",
  unbalanced: "The item amounts, tax and discount must match the receipt total.",
  prepaidBalance: "Check the prepaid amount against the printed balance.",
  adjustments: "Check the item discounts and prepaid amount.",
  paymentGone: "The selected payment no longer matches the amount and date.",
  duplicate: "A similar receipt is already saved. Check the ledger before recording another.",
  lineFields: "Check the description and category for every item.",
  zeroShare: "Each item must be at least one cent after discounts. Combine zero-value items.",
} as const;

/** Colours of categories that saving creates, chosen by the category count modulo 5. */
export const NEW_CATEGORY_COLORS = ["#127A72", "#366CBD", "#A55431", "#6845C9", "#BC4A7A"] as const;

/** Each text trimmed, empty ones dropped, each kept once at its first position. */
function mergeTags(...lists: (readonly string[] | undefined)[]): string[] {
  const seen = new Set<string>();
  for (const list of lists) {
    for (const tag of list ?? []) {
      const t = tag.trim();
      if (t !== "") seen.add(t);
    }
  }
  return [...seen];
}

/** Whether the entries of some saved receipt from this merchant near the date add up to one of the amounts. */
function hasSimilarReceipt(ledger: Ledger, merchant: string, date: string, amounts: readonly Cents[]): boolean {
  const from = addDays(date, -MATCH_DAYS_BEFORE);
  const to = addDays(date, MATCH_DAYS_AFTER);
  const key = foldText(merchant);
  const sums = new Map<string, Cents>();
  for (const t of ledger.transactions) {
    if (t.receiptId === undefined || t.date < from || t.date > to) continue;
    if (foldText(t.merchant ?? "") !== key) continue;
    sums.set(t.receiptId, (sums.get(t.receiptId) ?? 0) + toCents(t.amount));
  }
  for (const sum of sums.values()) if (amounts.includes(sum)) return true;
  return false;
}

/**
 * The ledger with the receipt recorded. `paymentId` names a payment among the
 * draft's current matches to split, "" for a separate purchase; `again` confirms a
 * purchase that looks like a receipt already saved. Fails with a message and leaves
 * the ledger as it was.
 */
export function saveReceipt(ledger: Ledger, draft: ReceiptDraft, paymentId = "", again = false): Ledger {
  const merchant = (draft.merchant ?? "").trim();
  if (merchant.length < 1 || merchant.length > LIMITS.merchant || !isValidDate(draft.date)) {
    throw new Error(saveMessages.merchantAndDate);
  }
  if (draft.lines.length < 1 || draft.lines.length > MAX_RECEIPT_LINES) throw new Error(saveMessages.lineCount);
  const totals = receiptTotals(draft);
  if (totals.total <= 0 || totals.difference !== 0) throw new Error(saveMessages.unbalanced);
  if (totals.cardDifference !== 0) throw new Error(saveMessages.prepaidBalance);
  if (totals.invalidAdjustment || totals.posted <= 0) throw new Error(saveMessages.adjustments);

  let payment: Transaction | undefined;
  if (paymentId) {
    // The match rules again, now: the payment may have changed since it was shown.
    payment = findPaymentMatches(ledger, draft).find((t) => t.id === paymentId);
    if (payment === undefined) throw new Error(saveMessages.paymentGone);
  }

  if (!again) {
    const amounts = [totals.total];
    if (totals.prepaid > 0) amounts.push(totals.remaining);
    if (hasSimilarReceipt(ledger, merchant, draft.date, amounts)) throw new Error(saveMessages.duplicate);
  }

  const categories = ledger.categories.slice();
  const receiptId = newId();
  const entries: Transaction[] = [];
  draft.lines.forEach((line, i) => {
    const categoryText = (line.category ?? "").trim();
    const description = (line.description ?? "").trim();
    if (categoryText === "" || description === "") throw new Error(saveMessages.lineFields);
    const cents = totals.allocated[i];
    if (!(cents >= 1)) throw new Error(saveMessages.zeroShare);

    const wanted = categoryText.toLowerCase();
    let category = categories.find((c) => c.type === "expense" && c.name.toLowerCase() === wanted);
    if (category === undefined) {
      category = requireRules(CategorySchema, {
        id: newId(),
        name: categoryText,
        type: "expense",
        color: NEW_CATEGORY_COLORS[categories.length % NEW_CATEGORY_COLORS.length],
      }) as Category;
      categories.push(category);
    }

    // The first entry of a split is the payment itself, so it keeps its id and
    // whatever else it carries (a posted occurrence keeps its schedule link).
    const entry: Record<string, unknown> = i === 0 && payment !== undefined ? { ...payment } : { id: newId() };
    entry.type = "expense";
    entry.amount = fromCents(cents);
    entry.date = payment !== undefined ? payment.date : draft.date;
    entry.description = merchant + ITEM_SEPARATOR + description;
    entry.category = category.id;
    entry.merchant = merchant;
    entry.receiptId = receiptId;
    setOrDrop(entry, "itemCode", line.itemCode || undefined);
    setOrDrop(entry, "barcode", checkProductCode(line.barcode ?? "") || undefined);
    if (payment !== undefined) entry.sourceId = payment.sourceId ?? payment.id;
    setOrDrop(entry, "person", (line.person ?? "").trim() || undefined);
    const tags = payment !== undefined ? mergeTags(payment.tags, line.tags) : mergeTags(line.tags);
    setOrDrop(entry, "tags", tags.length > 0 ? tags : undefined);
    entries.push(requireRules(TransactionSchema, entry) as Transaction);
  });

  const kept = payment === undefined ? ledger.transactions : ledger.transactions.filter((t) => t !== payment);
  return checkLedgerEntries({
    categories,
    transactions: [...kept, ...entries],
    recurringTransactions: ledger.recurringTransactions,
    settings: ledger.settings,
  });
}

function setOrDrop(entry: Record<string, unknown>, key: string, value: unknown): void {
  if (value === undefined) delete entry[key];
  else entry[key] = value;
}
