// The ledger at its limits (50,000 transactions, 500 schedules, 1,000 categories),
// each operation beside its yardstick in the same run: the open path of a fresh
// process (read, parse and validate, summarise a month) and its peak memory against
// ledger-cli's `bal` of the same transactions, the writer against JSON.stringify,
// and the month summary warm and on its first call in a process.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { availableParallelism, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "esbuild";
import { summarizeMonth } from "../ui/core/engine";
import { toStoredLedger, validateLedger } from "../ui/core/ledger";
import { writeLedgerCsv } from "../ui/core/ledgerCsv";
import { buildLedger, FULL_LEDGER } from "./fixtures";
import { ledgerCliJournal } from "./ledgerCliJournal";
import { formatMs, printTable, timeAgainstFloor, timeMedian } from "./timing";

const MONTH = "2025-03";
const AS_OF = "2025-03-12";
const runs = Number(process.env.BENCH_RUNS ?? 7);
const MIB = 1024 * 1024;

const ledger = validateLedger(JSON.parse(JSON.stringify(toStoredLedger(buildLedger(FULL_LEDGER)))));
const dir = mkdtempSync(join(tmpdir(), "plumo-limits-"));

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

interface OpenRun {
  openMs: number;
  sinceProcessStartMs: number;
  summaryMs: number;
  peakRss: number;
  wallMs: number;
}

interface CliRun {
  wallMs: number;
  peakRss: number;
}

try {
  const csv = join(dir, "ledger.csv");
  const journal = join(dir, "ledger.dat");
  writeFileSync(csv, writeLedgerCsv(ledger));
  writeFileSync(journal, ledgerCliJournal(ledger));
  const script = join(dir, "openPath.mjs");
  await build({
    entryPoints: [join(import.meta.dirname, "openPath.ts")],
    bundle: true,
    format: "esm",
    platform: "node",
    target: "node20",
    outfile: script,
    logLevel: "error",
  });

  const openPath = (mode?: string): OpenRun => {
    const t = performance.now();
    const child = spawnSync(process.execPath, [script, csv, MONTH, AS_OF, ...(mode ? [mode] : [])], { encoding: "utf8" });
    const wallMs = performance.now() - t;
    if (child.status !== 0) throw new Error("open path failed: " + child.stderr);
    return { ...JSON.parse(child.stdout), wallMs };
  };
  const ledgerCli = (): CliRun => {
    const t = performance.now();
    const child = spawnSync("/usr/bin/time", ["-f", "%M", "ledger", "-f", journal, "bal"], { encoding: "utf8" });
    const wallMs = performance.now() - t;
    if (child.status !== 0) throw new Error("ledger-cli failed: " + child.stderr);
    const rss = Number(child.stderr.trim().split("\n").pop()) * 1024;
    return { wallMs, peakRss: rss };
  };

  // Alternating runs, so that the machine's load falls on both alike.
  const ours: OpenRun[] = [];
  const cli: CliRun[] = [];
  const firstSummary: number[] = [];
  openPath();
  ledgerCli();
  for (let i = 0; i < runs; i++) {
    ours.push(openPath());
    cli.push(ledgerCli());
    firstSummary.push(openPath("--summary-only").summaryMs);
  }

  const [write, stringify] = await timeAgainstFloor(
    () => writeLedgerCsv(ledger),
    () => JSON.stringify(toStoredLedger(ledger)),
    15,
  );
  const summary = await timeMedian(() => summarizeMonth(ledger, MONTH, AS_OF), 41, 10);
  // The least a month summary can do: sum the month's amounts in cents.
  const prefix = MONTH + "-";
  const floor = await timeMedian(() => {
    let cents = 0;
    for (const t of ledger.transactions) if (t.date.startsWith(prefix)) cents += Math.round(t.amount * 100);
    return cents;
  }, 41, 10);

  const openMs = median(ours.map((r) => r.openMs));
  const openWall = median(ours.map((r) => r.wallMs));
  const cliMs = median(cli.map((r) => r.wallMs));
  const openRss = median(ours.map((r) => r.peakRss));
  const cliRss = median(cli.map((r) => r.peakRss));
  const first = median(firstSummary);

  console.log(
    `ledger: ${ledger.transactions.length.toLocaleString("en-US")} transactions, ${ledger.recurringTransactions.length} schedules, ` +
      `${ledger.categories.length.toLocaleString("en-US")} categories; month ${MONTH}; medians of ${runs} fresh processes; ` +
      `load ${loadavg()[0].toFixed(1)} on ${availableParallelism()} processors`,
  );
  const ratio = (a: number, b: number) => (a / b).toFixed(2) + "×";
  const rows: [string, string, string, string, string, boolean][] = [
    ["open path, fresh process (in process)", formatMs(openMs) + " ms", "ledger-cli bal " + formatMs(cliMs) + " ms",
      ratio(openMs, cliMs), "≤ 0.50×", openMs <= 0.5 * cliMs],
    ["open path, fresh process (whole process)", formatMs(openWall) + " ms", "ledger-cli bal " + formatMs(cliMs) + " ms",
      ratio(openWall, cliMs), "", true],
    ["peak memory of the open path", (openRss / MIB).toFixed(1) + " MiB", "ledger-cli " + (cliRss / MIB).toFixed(1) + " MiB",
      ratio(openRss, cliRss), "≤ 100 MiB", openRss <= 100 * MIB],
    ["writeLedgerCsv", formatMs(write.medianMs) + " ms", "JSON.stringify " + formatMs(stringify.medianMs) + " ms",
      ratio(write.medianMs, stringify.medianMs), "≤ 2.00×", write.medianMs <= 2 * stringify.medianMs],
    ["summarizeMonth, warm", formatMs(summary.medianMs) + " ms", "sum of the month " + formatMs(floor.medianMs) + " ms",
      ratio(summary.medianMs, floor.medianMs), "≤ 3 ms", summary.medianMs <= 3],
    ["summarizeMonth, first call in a process", formatMs(first) + " ms", "the same call warm " + formatMs(summary.medianMs) + " ms",
      ratio(first, summary.medianMs), "≤ 10 ms", first <= 10],
  ];
  printTable(
    ["operation", "measured", "yardstick", "ratio", "target", ""],
    rows.map(([a, b, c, d, e, ok]) => [a, b, c, d, e, e === "" ? "" : ok ? "met" : "MISSED"]),
  );
} finally {
  rmSync(dir, { recursive: true, force: true });
}
