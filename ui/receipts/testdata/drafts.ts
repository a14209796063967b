// Receipt drafts for the tests, built from prices and a few fields.

import type { ReceiptDraft, ReceiptLine } from "../draft";

export function line(amount: string, fields: Partial<ReceiptLine> = {}): ReceiptLine {
  return { description: "Item " + amount, amount, category: "Groceries", person: "", tags: [], ...fields };
}

export function draft(fields: Partial<ReceiptDraft> & { lines: ReceiptLine[] }): ReceiptDraft {
  return { merchant: "Costco", date: "2025-01-15", total: "", discount: "", tax: "", ...fields };
}

/** The example receipt: three items, a coupon, tax, total 29.57. */
export function costcoDraft(): ReceiptDraft {
  return draft({
    total: "29.57",
    discount: "2.00",
    tax: "1.60",
    lines: [
      line("6.99", { description: "Milk", tags: ["groceries"] }),
      line("19.99", { description: "Boys jeans", category: "Boys\u2019 clothing", person: "Boys", tags: ["clothing"] }),
      line("2.99", { description: "Bananas", tags: ["groceries"] }),
    ],
  });
}
