// The assistant connector on a ledger at the record limit (50,000 transactions,
// 500 schedules, 1,000 categories), every figure a round trip through the stdio
// client to the bundled script run by the project's Node: start-up to the first
// answer, a text search, the month summary, and a 100-change preview (updates and
// deletions, since the ledger is full) then its apply. The reads are set against
// the interface's open path of the same file in process: read the bytes, decode,
// `parseLedgerCsv`, `ledgerDigest`. Last, the connector's resident memory while
// one preview after another replaces the held one: it holds one preview only.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { availableParallelism, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { buildConnector } from "../connector/build.mjs";
import { validateLedger } from "../ui/core/ledger";
import { ledgerDigest, parseLedgerCsv, writeLedgerCsv } from "../ui/core/ledgerCsv";
import { buildLedger, FULL_LEDGER } from "./fixtures";
import { formatMs, printTable, timeMedian, type Timing } from "./timing";

const TARGETS = { readRatio: 1.5, previewMs: 500, applyMs: 1000, startMs: 300 };
const runs = Number(process.env.BENCH_RUNS ?? 9);

const script = await buildConnector();
const dir = mkdtempSync(join(tmpdir(), "plumo-connector-bench-"));
const path = join(dir, "Budget.csv");
const ledger = validateLedger(buildLedger(FULL_LEDGER));
const original = writeLedgerCsv(ledger);
writeFileSync(path, original);

function transport(): StdioClientTransport {
  return new StdioClientTransport({ command: process.execPath, args: [script, "--ledger", path, "--write"], stderr: "inherit" });
}

async function call(client: Client, name: string, args: Record<string, unknown> = {}): Promise<any> {
  const result = await client.callTool({ name, arguments: args });
  const text = (result.content as { text: string }[])[0].text;
  if (result.isError) throw new Error(`${name}: ${text}`);
  return JSON.parse(text);
}

try {
  const start = await timeMedian(async () => {
    const client = new Client({ name: "bench", version: "1" });
    await client.connect(transport());
    await client.close();
  }, runs, 1);

  const client = new Client({ name: "bench", version: "1" });
  const served = transport();
  await client.connect(served);
  const residentMiB = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${served.pid}/status`, "utf8"))![1]) / 1024;

  const open = await timeMedian(async () => {
    const text = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(readFileSync(path));
    parseLedgerCsv(text);
    await ledgerDigest(text);
  }, runs);
  const find = await timeMedian(() => call(client, "find_budget_transactions", { query: "coffee", limit: 40 }), runs);
  const summary = await timeMedian(() => call(client, "get_budget_summary", { month: "2024-06" }), runs);

  // 50 updates and 50 deletions, a new set on each run so every preview changes the file.
  const ids = ledger.transactions.map((t) => t.id);
  let round = 0;
  const changes = () => {
    const base = (round++ * 100) % (ids.length - 100);
    return ids.slice(base, base + 100).map((id, i) =>
      i < 50 ? { action: "update_transaction", id, values: { description: `Checked ${round}` } } : { action: "delete_transaction", id },
    );
  };
  const previews: number[] = [];
  const applies: number[] = [];
  for (let i = 0; i < runs + 1; i++) {
    writeFileSync(path, original);
    const { version } = await call(client, "list_budget_categories", { limit: 1 });
    let t = performance.now();
    const preview = await call(client, "preview_budget_changes", { version, changes: changes() });
    const previewMs = performance.now() - t;
    t = performance.now();
    await call(client, "apply_budget_changes", { previewId: preview.previewId });
    const applyMs = performance.now() - t;
    if (i > 0) {
      previews.push(previewMs);
      applies.push(applyMs);
    }
  }
  writeFileSync(path, original);
  const { version } = await call(client, "list_budget_categories", { limit: 1 });
  await call(client, "preview_budget_changes", { version, changes: changes() });
  const heldOne = residentMiB();
  for (let i = 0; i < 20; i++) await call(client, "preview_budget_changes", { version, changes: changes() });
  const heldAfter = residentMiB();
  await client.close();

  const timing = (times: number[]): Timing => {
    const sorted = [...times].sort((a, b) => a - b);
    return { medianMs: sorted[sorted.length >> 1], minMs: sorted[0], runs: sorted.length };
  };
  const preview = timing(previews);
  const apply = timing(applies);

  console.log(
    `ledger: 50,000 transactions, 500 schedules, 1,000 categories; CSV ${(Buffer.byteLength(original) / 1048576).toFixed(2)} MiB; ` +
      `medians of ${runs} runs; Node ${process.versions.node}`,
  );
  console.log(`machine load average (1 min): ${loadavg()[0].toFixed(1)} on ${availableParallelism()} processors`);
  const ratio = (t: Timing) => (t.medianMs / open.medianMs).toFixed(2) + "×";
  printTable(
    ["round trip", "median ms", "fastest ms", "against", "target"],
    [
      ["start-up to first answer", formatMs(start.medianMs), formatMs(start.minMs), "", `< ${TARGETS.startMs} ms`],
      ["interface open path (in process)", formatMs(open.medianMs), formatMs(open.minMs), "1.00×", ""],
      ["find_budget_transactions (text)", formatMs(find.medianMs), formatMs(find.minMs), ratio(find), `≤ ${TARGETS.readRatio}×`],
      ["get_budget_summary", formatMs(summary.medianMs), formatMs(summary.minMs), ratio(summary), `≤ ${TARGETS.readRatio}×`],
      ["preview, 100 changes", formatMs(preview.medianMs), formatMs(preview.minMs), "", `< ${TARGETS.previewMs} ms`],
      ["apply", formatMs(apply.medianMs), formatMs(apply.minMs), "", `< ${TARGETS.applyMs} ms`],
    ],
  );
  console.log(
    `connector resident memory: ${heldOne.toFixed(0)} MiB with a preview held, ` +
      `${heldAfter.toFixed(0)} MiB after 20 more previews replaced it (${(heldAfter / heldOne).toFixed(2)}×; one preview is held at a time)`,
  );
} finally {
  rmSync(dir, { recursive: true, force: true });
}
