// Child process of ledger.bench.ts: reads one CSV ledger and reports how far the
// read raised the process's peak memory above what it held before.
import { readFileSync } from "node:fs";
import { parseLedgerCsv } from "../ui/core/ledgerCsv";

const text = readFileSync(process.argv[2], "utf8");
const gc = (globalThis as { gc?: () => void }).gc;
gc?.();
const before = process.memoryUsage();
const peakBefore = process.resourceUsage().maxRSS * 1024;
const ledger = parseLedgerCsv(text);
const after = process.memoryUsage();
const peakAfter = process.resourceUsage().maxRSS * 1024;
process.stdout.write(
  JSON.stringify({
    transactions: ledger.transactions.length,
    rssBefore: before.rss,
    peakRssGrowth: Math.max(0, peakAfter - Math.max(before.rss, peakBefore)),
    peakRss: peakAfter,
    heapGrowth: after.heapUsed - before.heapUsed,
  }),
);
