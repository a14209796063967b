// A client ends its server with a signal, also while an apply is writing.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { writeLedgerCsv } from "../ui/core/ledgerCsv";
import type { Transaction } from "../ui/core/records";
import { connect, folderNames, initializeRequest, ledgerWith, rawSession, tempFolder, writeLedgerFile } from "./testdata/harness";

const sha256 = (bytes: Buffer | string) => createHash("sha256").update(bytes).digest("hex");

let folder: ReturnType<typeof tempFolder>;
beforeEach(() => {
  folder = tempFolder();
});
afterEach(() => folder.remove());

function largeLedger(count: number) {
  const transactions: Transaction[] = [];
  for (let i = 0; i < count; i++) {
    transactions.push({
      id: `t${i}`,
      amount: (i % 500) + 0.25,
      type: "expense",
      category: "7",
      description: `Groceries and a long description to widen the row, number ${i}`.padEnd(180, "."),
      date: `2025-${String((i % 12) + 1).padStart(2, "0")}-${String((i % 28) + 1).padStart(2, "0")}`,
      isRecurring: false,
    });
  }
  return ledgerWith(transactions);
}

describe("ending the connector", () => {
  it.each(["SIGTERM", "SIGINT", "SIGHUP"] as const)("on %s during an apply leaves no lock or temporary file and the file whole", async (signal) => {
    const path = join(folder.path, "Budget.csv");
    const ledger = largeLedger(50_000);
    const before = writeLedgerFile(path, ledger);
    const session = await connect(["--ledger", path, "--write"]);
    const { version } = await session.json("list_budget_categories", { limit: 1 });
    const preview = await session.json("preview_budget_changes", { version, changes: [{ action: "delete_transaction", id: "t7" }] });
    const lock = join(folder.path, ".Budget.csv.plumobudget.lock");
    const apply = session.call("apply_budget_changes", { previewId: preview.previewId }).catch(() => null);
    // Wait (blocking, so nothing else runs here) for the lock, then end the process at once.
    const deadline = Date.now() + 20_000;
    while (!existsSync(lock) && Date.now() < deadline);
    expect(existsSync(lock)).toBe(true);
    process.kill(session.pid, signal);
    await apply;
    await session.close().catch(() => {});
    expect(folderNames(folder.path)).toEqual(["Budget.csv"]);
    // Whole: the old text, or exactly the previewed one.
    const after = sha256(readFileSync(path));
    expect([sha256(before), sha256(writeLedgerCsv({ ...ledger, transactions: ledger.transactions.filter((t) => t.id !== "t7") }))]).toContain(after);
  });

  it("finishes the apply under way when standard input closes, then exits with status 0", async () => {
    const path = join(folder.path, "Budget.csv");
    const ledger = largeLedger(50_000);
    writeLedgerFile(path, ledger);
    const raw = rawSession(["--ledger", path, "--write"]);
    raw.send(initializeRequest(1, "2025-11-25"));
    await raw.response(1);
    raw.send({ jsonrpc: "2.0", method: "notifications/initialized" });
    const call = async (id: number, name: string, args: object) => {
      raw.send({ jsonrpc: "2.0", id, method: "tools/call", params: { name, arguments: args } });
      return JSON.parse((await raw.response(id)).result.content[0].text);
    };
    const { version } = await call(2, "list_budget_categories", { limit: 1 });
    const { previewId } = await call(3, "preview_budget_changes", { version, changes: [{ action: "delete_transaction", id: "t9" }] });
    raw.send({ jsonrpc: "2.0", id: 4, method: "tools/call", params: { name: "apply_budget_changes", arguments: { previewId } } });
    const lock = join(folder.path, ".Budget.csv.plumobudget.lock");
    const deadline = Date.now() + 20_000;
    while (!existsSync(lock) && Date.now() < deadline);
    raw.child.stdin.end();
    expect(await raw.exit()).toEqual({ code: 0, signal: null });
    expect(folderNames(folder.path)).toEqual(["Budget.csv"]);
    expect(readFileSync(path, "utf8")).toBe(writeLedgerCsv({ ...ledger, transactions: ledger.transactions.filter((t) => t.id !== "t9") }));
  });
});
