// One check cycle of the linked-ledger store on a 50,000-transaction ledger:
// read the file, serialise the working ledger, digest both sides, decide. The
// file holds the same budget, so the cycle ends in "same" and writes nothing;
// a second row times the cycle that writes the working ledger to the file.
import { reactive, shallowRef } from "vue";
import { createEmptyLedger } from "../ui/core/records";
import type { Ledger, Transaction } from "../ui/core/records";
import { ledgerCsvRefusal, ledgerDigest, parseLedgerCsv, writeLedgerCsv } from "../ui/core/ledgerCsv";
import { createLinkedLedger } from "../ui/link/linkedLedgerCore";
import type { LinkRecord } from "../ui/link/linkRecord";

const TARGET_MS = 250;
const RUNS = 15;

function bigLedger(count: number): Ledger {
  const base = createEmptyLedger();
  const expense = base.categories.filter((c) => c.type === "expense");
  const transactions: Transaction[] = [];
  for (let i = 0; i < count; i++) {
    const day = String((i % 28) + 1).padStart(2, "0");
    const month = String((Math.floor(i / 28) % 12) + 1).padStart(2, "0");
    transactions.push({
      id: `tx-${i.toString(36)}-${(i * 2654435761) % 1_000_003}`,
      date: `20${20 + (i % 6)}-${month}-${day}`,
      type: "expense",
      amount: ((i * 37) % 20_000) / 100 + 1,
      category: expense[i % expense.length].id,
      description: i % 7 === 0 ? `Groceries, week ${i % 52}` : `Purchase ${i}`,
      isRecurring: false,
      ...(i % 5 === 0 ? { tags: ["home", "weekly"] } : {}),
      ...(i % 3 === 0 ? { merchant: "Corner Shop" } : {}),
    } as Transaction);
  }
  return { ...base, transactions };
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const ledger = bigLedger(50_000);
  const fileText = writeLedgerCsv(ledger);
  const digest = await ledgerDigest(fileText);
  let stored: LinkRecord | null = { name: "Budget.csv", base: digest, local: digest };
  let disk = fileText;
  const data = shallowRef(ledger);
  const store = createLinkedLedger({
    budget: reactive({ data, demo: false, error: "", commit: (l: Ledger) => (data.value = l), sync: () => {} }),
    workspace: reactive({ ready: true, modal: null, open: () => {}, toast: () => {} }),
    files: {
      supported: () => true,
      pick: async () => null,
      read: async () => ({ name: "Budget.csv", text: disk }),
      write: async (text) => {
        disk = text;
      },
      forget: async () => {},
    },
    records: {
      read: () => stored,
      write: (r) => {
        stored = r;
      },
    },
    csv: { write: writeLedgerCsv, parse: parseLedgerCsv, refusal: ledgerCsvRefusal, digest: ledgerDigest },
  });

  const same: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    await store.check(true);
    same.push(performance.now() - t0);
    if (store.problem.value) throw new Error(store.problem.value);
  }

  const write: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const extra = { ...ledger.transactions[0], id: `edit-${i}`, description: `Edit ${i}` };
    data.value = { ...data.value, transactions: [...data.value.transactions, extra] };
    const t0 = performance.now();
    await store.check(true);
    write.push(performance.now() - t0);
    if (store.problem.value) throw new Error(store.problem.value);
  }

  const rows = [
    ["same (read, serialise, two digests)", median(same)],
    ["write (same plus reader check and write)", median(write)],
  ] as const;
  console.log(`ledger: 50,000 transactions, ${(fileText.length / 1e6).toFixed(1)} MB of CSV; median of ${RUNS} runs`);
  for (const [name, ms] of rows) {
    console.log(`${name.padEnd(44)} ${ms.toFixed(1).padStart(8)} ms   target < ${TARGET_MS} ms   ${ms < TARGET_MS ? "ok" : "OVER"}`);
  }
}

await main();
