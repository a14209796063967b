// Child process of limits.bench.ts, bundled before it runs so that no compiler
// stands between a fresh Node process and the ledger core: reads one CSV ledger,
// parses and validates it and summarises one month, then reports the time from
// this script's start (the core's modules load inside it) and the process's peak
// resident memory. With "--summary-only" it times a first `summarizeMonth` alone.
import { readFileSync } from "node:fs";

const start = performance.now();
const [file, month, asOf, mode] = process.argv.slice(2);
// The file's text as the interface gets it from a file: its bytes, decoded as UTF-8.
const readText = () => new TextDecoder().decode(readFileSync(file));
const { parseLedgerCsv } = await import("../ui/core/ledgerCsv");
const { summarizeMonth } = await import("../ui/core/engine");
let summaryMs = 0;
let transactions = 0;
if (mode === "--summary-only") {
  // The ledger is read first, outside the timing: only the summary's first call counts.
  const ledger = parseLedgerCsv(readText());
  const t = performance.now();
  const summary = summarizeMonth(ledger, month, asOf);
  summaryMs = performance.now() - t;
  transactions = summary.rows.length;
} else {
  const ledger = parseLedgerCsv(readText());
  const t = performance.now();
  summarizeMonth(ledger, month, asOf);
  summaryMs = performance.now() - t;
  transactions = ledger.transactions.length;
}
const end = performance.now();
process.stdout.write(
  JSON.stringify({
    openMs: end - start,
    sinceProcessStartMs: end,
    summaryMs,
    transactions,
    peakRss: process.resourceUsage().maxRSS * 1024,
  }),
);
