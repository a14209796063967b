// Whether a second reading of a receipt replaces the first: only when the first
// does not add up and the second reads the same receipt with exactly one price
// changed and then adds up. Anything else keeps the first reading.

import { createEmptyLedger } from "../core/records";
import type { ReceiptDraft } from "./draft";
import { parseReceipt } from "./parser";
import { receiptTotals } from "./totals";

/** Parsed without learned suggestions, so that only the text counts. */
function parsePlain(text: string): ReceiptDraft {
  return parseReceipt(text, createEmptyLedger());
}

function balances(draft: ReceiptDraft): boolean {
  return receiptTotals(draft).difference === 0;
}

function sameReceipt(a: ReceiptDraft, b: ReceiptDraft): boolean {
  return (
    a.total === b.total &&
    a.tax === b.tax &&
    a.discount === b.discount &&
    JSON.stringify(a.prepaid) === JSON.stringify(b.prepaid) &&
    a.merchant === b.merchant &&
    a.date === b.date &&
    a.lines.length === b.lines.length
  );
}

/** The first text, or the second from `readAgain` when that one fixes exactly one price. */
export async function recheckOneAmount(first: string, readAgain: () => Promise<string>): Promise<string> {
  try {
    const a = parsePlain(first);
    if (a.total === "" || a.lines.length === 0 || balances(a)) return first;
    const second = await readAgain();
    const b = parsePlain(second);
    if (!sameReceipt(a, b) || !balances(b)) return first;
    let changed = 0;
    for (let i = 0; i < a.lines.length; i++) {
      const x = a.lines[i];
      const y = b.lines[i];
      if (x.itemCode !== y.itemCode || x.discount !== y.discount || x.description.toLowerCase() !== y.description.toLowerCase()) {
        return first;
      }
      if (x.amount !== y.amount) changed++;
    }
    return changed === 1 ? second : first;
  } catch {
    return first;
  }
}
