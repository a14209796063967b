// Receipts for the connector, through the interface's own receipt core: the
// review tool's draft and matching payments, and a reviewed receipt recorded as
// one change of a batch.

import type { Ledger, Transaction } from "../ui/core/records";
import type { ReceiptDraft } from "../ui/receipts/draft";
import { parseReceipt } from "../ui/receipts/parser";
import { saveReceipt } from "../ui/receipts/saveReceipt";
import { findPaymentMatches } from "../ui/receipts/totals";
import type { ReceiptValues } from "./changeForms";
import { ConnectorError, connectorMessages } from "./errors";

const MAX_LISTED_MATCHES = 10;

function listed(matches: readonly Transaction[]) {
  return matches.slice(0, MAX_LISTED_MATCHES).map(({ id, date, description, amount }) => ({ id, date, description, amount }));
}

/** The draft of a receipt's text, its matching payments and, with a prepaid part, those of the remaining charge. */
export function reviewReceipt(ledger: Ledger, text: string): Record<string, unknown> {
  const draft = parseReceipt(text, ledger);
  const review: Record<string, unknown> = { draft };
  if (draft.prepaid) review.remainingPaymentMatches = listed(findPaymentMatches(ledger, { ...draft, recordRemaining: true }));
  review.matches = listed(findPaymentMatches(ledger, draft));
  return review;
}

/**
 * The ledger with the receipt saved, as separate item entries or as the split of
 * `paymentId`. A receipt that some payment matches needs that payment named, so
 * an assistant never records a purchase twice.
 */
export function recordReceipt(ledger: Ledger, values: ReceiptValues, paymentId: string | undefined): Ledger {
  const draft: ReceiptDraft = {
    ...values,
    discount: values.discount ?? "",
    tax: values.tax ?? "",
    lines: values.lines.map((line) => ({ ...line, person: line.person ?? "", tags: line.tags ?? [] })),
  };
  const other = draft.prepaid ? findPaymentMatches(ledger, { ...draft, recordRemaining: !draft.recordRemaining }) : [];
  if (paymentId === undefined && (findPaymentMatches(ledger, draft).length > 0 || other.length > 0)) {
    throw new ConnectorError(connectorMessages.paymentExists);
  }
  return saveReceipt(ledger, draft, paymentId ?? "", false);
}
