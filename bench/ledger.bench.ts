// The ledger core at the ledger limits: validation, the CSV writer and reader and the
// digest, each against a floor measured in the same run.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { availableParallelism, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import Papa from "papaparse";
import { toStoredLedger, validateLedger } from "../ui/core/ledger";
import { ledgerDigest, parseLedgerCsv, writeLedgerCsv } from "../ui/core/ledgerCsv";
import { buildLedger, FULL_LEDGER } from "./fixtures";
import { formatMs, formatRate, printTable, timeAgainstFloor, timeMedian, type Timing } from "./timing";

// The stored JSON form is what validation reads at start-up; the writer works on the
// ledger as the budget store holds it, which is what validation gives.
const stored = JSON.parse(JSON.stringify(toStoredLedger(buildLedger(FULL_LEDGER))));
const ledger = validateLedger(stored);
const text = writeLedgerCsv(ledger);
const bytes = new TextEncoder().encode(text);
const n = ledger.transactions.length;

// The text must read back to the same text, or the numbers mean nothing.
if (writeLedgerCsv(parseLedgerCsv(text)) !== text) throw new Error("round trip changed the text");

const runs = Number(process.env.BENCH_RUNS ?? 15);
const validate = await timeMedian(() => validateLedger(stored), runs);
const [write, stringify] = await timeAgainstFloor(
  () => writeLedgerCsv(ledger),
  () => JSON.stringify(toStoredLedger(ledger)),
  runs,
);
const [read, papa] = await timeAgainstFloor(
  () => parseLedgerCsv(text),
  () => Papa.parse(text, { delimiter: "," }),
  runs,
);
const [digest, nodeSha] = await timeAgainstFloor(
  () => ledgerDigest(text),
  () => createHash("sha256").update(bytes).digest("hex"),
  runs,
);

console.log(
  `ledger: ${n.toLocaleString("en-US")} transactions, ${ledger.recurringTransactions.length} schedules, ` +
    `${ledger.categories.length.toLocaleString("en-US")} categories; CSV ${(bytes.length / 1048576).toFixed(2)} MiB; ` +
    `medians of ${runs} runs`,
);
// Medians decide; the fastest run is shown too, since a shared machine's load only
// ever adds time. Each operation alternates with its floor run by run.
const row = (name: string, t: Timing, floorName: string, floor?: Timing) => [
  name,
  formatMs(t.medianMs),
  formatMs(t.minMs),
  formatRate(n / (t.medianMs / 1000)),
  floorName,
  floor ? formatMs(floor.medianMs) : "",
  floor ? (t.medianMs / floor.medianMs).toFixed(2) + "×" : "",
  floor ? (t.minMs / floor.minMs).toFixed(2) + "×" : "",
];
console.log(`machine load average (1 min): ${loadavg()[0].toFixed(1)} on ${availableParallelism()} processors`);
printTable(
  ["operation", "median ms", "fastest ms", "transactions/s", "floor", "floor ms", "ratio", "fastest ratio"],
  [
    row("validateLedger", validate, "—"),
    row("writeLedgerCsv", write, "JSON.stringify", stringify),
    row("parseLedgerCsv", read, "Papa Parse alone", papa),
    row("ledgerDigest", digest, "node:crypto SHA-256", nodeSha),
  ],
);

const dir = mkdtempSync(join(tmpdir(), "plumo-bench-"));
let memory: { peakRssGrowth: number; heapGrowth: number; peakRss: number };
try {
  const file = join(dir, "ledger.csv");
  writeFileSync(file, text);
  const out = execFileSync(process.execPath, ["--expose-gc", "--import", "tsx", join(import.meta.dirname, "ledgerReadMemory.ts"), file], {
    encoding: "utf8",
  });
  memory = JSON.parse(out);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
const mib = (b: number) => (b / 1048576).toFixed(1) + " MiB";
console.log(
  `read memory: peak resident growth ${mib(memory.peakRssGrowth)} (peak resident ${mib(memory.peakRss)}), ` +
    `heap kept after the read ${mib(memory.heapGrowth)}; text ${mib(bytes.length)}`,
);

const checks: [string, boolean][] = [
  [`reader within 3× of Papa Parse (${(read.medianMs / papa.medianMs).toFixed(2)}×)`, read.medianMs <= 3 * papa.medianMs],
  [`writer within 2× of JSON.stringify (${(write.medianMs / stringify.medianMs).toFixed(2)}×)`, write.medianMs <= 2 * stringify.medianMs],
  [`whole read under 0.5 s (${formatMs(read.medianMs)} ms)`, read.medianMs < 500],
];
for (const [label, ok] of checks) console.log(`${ok ? "met   " : "MISSED"} ${label}`);
