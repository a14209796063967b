// Receipts for the connector: the review tool's draft and matches, and a
// reviewed receipt recorded as part of a change batch.

import type { Ledger } from "../ui/core/records";
import type { ReceiptValues } from "./changeBatch";

export function recordReceipt(_ledger: Ledger, _values: ReceiptValues, _paymentId: string | undefined): Ledger {
  throw new Error("receipts are not available yet");
}
