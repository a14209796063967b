// The receipt core at its limits: the parser on a receipt text of the largest size
// it accepts (60,000 characters, 480 items) with the example budget's categories
// and with a full ledger to learn from, the parser on garbage of that size, and
// payment matching over 50,000 transactions against a floor that only compares
// each date with the window.

import { addDays } from "../ui/core/dates";
import { createExampleLedger } from "../ui/core/example";
import { MAX_RECEIPT_TEXT, parseReceipt } from "../ui/receipts/parser";
import { findPaymentMatches } from "../ui/receipts/totals";
import type { ReceiptDraft } from "../ui/receipts/draft";
import { buildLedger, FULL_LEDGER, seededRandom } from "./fixtures";
import { formatMs, printTable, timeAgainstFloor, timeMedian } from "./timing";

const runs = Number(process.env.BENCH_RUNS ?? 41);
const random = seededRandom(7);
const NAMES = ["KS ORGANIC BANANAS", "BOYS JEANS 2PK", "PAPER TOWELS 12", "OAT MILK 3CT", "TYLENOL 500", "KIDS HOODIE", "ROTISSERIE CHKN", "UNKNOWN ITEM"];

/** A long warehouse receipt: items with codes and flags, linked discounts, tax, total and a footer. */
function receiptText(): string {
  const lines = ["COSTCO WHOLESALE", "Store 123 - 1000 Main St", "05/13/24 10:42 Member 111222333"];
  for (let i = 0; i < 480; i++) {
    const code = 1000000 + i;
    lines.push(`E ${code} ${NAMES[i % NAMES.length]} ${(1 + random() * 50).toFixed(2)} A`);
    if (i % 20 === 0) lines.push(`0000${code % 1000} / ${code} 1.00-`);
  }
  lines.push("SUBTOTAL 9999.99", "TAX 123.45", "**** TOTAL 10123.44", "VISA 10123.44", "CHANGE 0.00");
  let text = lines.join("\n");
  const footer = "\nItems sold 480 Thank you for shopping, please come again 12:00";
  while (text.length + footer.length <= MAX_RECEIPT_TEXT) text += footer;
  return text;
}

const text = receiptText();
const example = createExampleLedger("2025-03-12");
const full = buildLedger(FULL_LEDGER);
const items = parseReceipt(text, example).lines.length;
const parseExample = await timeMedian(() => parseReceipt(text, example), runs, 10);
const parseFull = await timeMedian(() => parseReceipt(text, full), Math.ceil(runs / 2), 3);
// Garbage of the largest size: labels and amounts with long runs of other white
// space between them, which an unfolded line would make the amount pattern
// backtrack on for minutes.
const soup = ("Milk" + "\u2028 ".repeat(500) + "1.00\n").repeat(60).slice(0, MAX_RECEIPT_TEXT);
const parseSoup = await timeMedian(() => parseReceipt(soup, example), runs, 3);

// A receipt whose total equals some expense in the middle of the ledger's dates.
const target = full.transactions.find((t) => t.type === "expense" && !t.refund && !t.receiptId && t.date > "2022-06-01")!;
const draft: ReceiptDraft = {
  merchant: "Costco",
  date: target.date,
  total: target.amount.toFixed(2),
  discount: "",
  tax: "",
  lines: [{ description: "Item", amount: target.amount.toFixed(2), category: "Groceries", person: "", tags: [] }],
};
const matches = findPaymentMatches(full, draft).length;
const from = addDays(draft.date, -3);
const to = addDays(draft.date, 7);
const [matching, floor] = await timeAgainstFloor(
  () => findPaymentMatches(full, draft),
  () => {
    let n = 0;
    for (const t of full.transactions) if (t.date >= from && t.date <= to) n++;
    return n;
  },
  runs,
  10,
);

console.log(
  `receipt text: ${text.length.toLocaleString("en-US")} characters, ${items} items; ` +
    `ledgers: example (${example.categories.length} categories, ${example.transactions.length} transactions) and ` +
    `${full.transactions.length.toLocaleString("en-US")} transactions; medians`,
);
printTable(
  ["operation", "median ms", "note"],
  [
    ["parseReceipt, example budget", formatMs(parseExample.medianMs), `target < 20 ms: ${(parseExample.medianMs / 20).toFixed(2)} of it`],
    ["parseReceipt, 50,000-transaction ledger", formatMs(parseFull.medianMs), "learned index over the whole ledger"],
    ["parseReceipt, 60,000 characters of white-space soup", formatMs(parseSoup.medianMs), ""],
    ["floor: dates in the window", formatMs(floor.medianMs), ""],
    [
      "findPaymentMatches, 50,000 transactions",
      formatMs(matching.medianMs),
      `${matches} match(es); target < 10 ms: ${(matching.medianMs / 10).toFixed(2)} of it; ${(matching.medianMs / floor.medianMs).toFixed(1)}x floor`,
    ],
  ],
);
