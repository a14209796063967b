// Managed start-up on a temporary copy of the application's folder tree:
// <config>/linked-ledger.json and <config>/assistants/<client>/ with the
// connector script, "access.json" and "summary.json".
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { bundlePath, connect, connectInProcess, ledgerWith, runToExit, tempFolder, tx, whenWriteRereads, writeLedgerFile } from "./testdata/harness";

const ACCESS_CHANGED = "Access changed in Plumo Budget. Reconnect and restart the client.";
const NOT_CONNECTED = "Connect this client in Plumo Budget before starting the connector.\n";
const USAGE = "Pass an absolute path to a summary JSON or --ledger <absolute CSV path> [--write].\n";

let root: ReturnType<typeof tempFolder>;
let clientFolder: string;
let script: string;
let ledgerPath: string;
let linkPath: string;
let accessPath: string;
let summaryPath: string;

beforeEach(() => {
  root = tempFolder();
  const config = join(root.path, "config", "com.plumoplumo.plumobudget");
  clientFolder = join(config, "assistants", "codex");
  mkdirSync(clientFolder, { recursive: true, mode: 0o700 });
  script = join(clientFolder, "plumobudget-mcp.cjs");
  copyFileSync(bundlePath, script);
  ledgerPath = join(root.path, "Budget.csv");
  writeLedgerFile(ledgerPath, ledgerWith([tx("2025-03-01", 5, { id: "lunch" })]));
  linkPath = join(config, "linked-ledger.json");
  writeFileSync(linkPath, JSON.stringify(ledgerPath));
  accessPath = join(clientFolder, "access.json");
  summaryPath = join(clientFolder, "summary.json");
  writeFileSync(
    summaryPath,
    JSON.stringify({ format: "plumobudget.summary.v1", currency: "USD", month: "2025-03", asOf: "2025-03-02", posted: { income: 0, spent: 5, setAside: 0, available: -5 }, spending: [] }),
  );
});
afterEach(() => root.remove());

function grant(mode: string, file: string, extra: object = {}): string {
  const text = JSON.stringify({ file, mode, generation: "g1", ...extra });
  writeFileSync(accessPath, text);
  return text;
}

describe("managed start", () => {
  it.each([
    ["edit", 8],
    ["read", 5],
  ])("serves the grant's file in %s mode", async (mode, tools) => {
    grant(mode, ledgerPath);
    const session = await connect(["--managed"], script);
    try {
      expect((await session.client.listTools()).tools).toHaveLength(tools);
      expect((await session.json("find_budget_transactions")).count).toBe(1);
    } finally {
      await session.close();
    }
  });

  const refused: [string, () => void][] = [
    ["no grant", () => {}],
    ["a grant with a further key", () => grant("read", ledgerPath, { note: "x" })],
    ["a grant of another mode", () => grant("write", ledgerPath)],
    ["an empty generation", () => grant("read", ledgerPath, { generation: "" })],
    ["a summary grant naming another folder's summary", () => grant("summary", join(root.path, "summary.json"))],
    ["a grant that is a symbolic link", () => {
      const real = join(root.path, "access.json");
      writeFileSync(real, JSON.stringify({ file: ledgerPath, mode: "read", generation: "g" }));
      symlinkSync(real, accessPath);
    }],
    ["a grant over 16 KiB", () => grant("read", ledgerPath, { generation: "g".repeat(16_384) })],
    ["a grant that is no JSON", () => writeFileSync(accessPath, "{")],
  ];
  it.each(refused)("ends on %s with the connect message", async (_name, make) => {
    make();
    expect(runToExit(["--managed"], script)).toEqual({ status: 1, stderr: NOT_CONNECTED, stdout: "" });
  });

  it("sends a grant whose file is no absolute CSV path to the usage message", async () => {
    grant("read", "Budget.csv");
    expect(runToExit(["--managed"], script)).toEqual({ status: 1, stderr: USAGE, stdout: "" });
  });
});

describe("access re-checks", () => {
  const changes: [string, string, () => void][] = [
    ["a new grant text", "edit", () => grant("read", ledgerPath)],
    ["the same grant in other bytes", "edit", () => writeFileSync(accessPath, JSON.stringify({ mode: "edit", file: ledgerPath, generation: "g1" }))],
    ["a forgotten link", "read", () => rmSync(linkPath)],
    ["another linked file", "read", () => writeFileSync(linkPath, JSON.stringify(join(root.path, "Other.csv")))],
  ];
  it.each(changes)("answers every call after %s with the access message", async (_name, mode, change) => {
    grant(mode, ledgerPath);
    const session = await connect(["--managed"], script);
    try {
      change();
      for (const tool of ["get_budget_summary", "find_budget_transactions", "list_budget_categories"]) {
        expect(await session.call(tool)).toEqual({ text: ACCESS_CHANGED, isError: true });
      }
    } finally {
      await session.close();
    }
  });

  it("answers again once the application restores the same bytes", async () => {
    const text = grant("read", ledgerPath);
    const session = await connect(["--managed"], script);
    try {
      grant("edit", ledgerPath);
      expect((await session.call("list_budget_categories")).text).toBe(ACCESS_CHANGED);
      writeFileSync(accessPath, text);
      expect((await session.call("list_budget_categories")).isError).toBe(false);
    } finally {
      await session.close();
    }
  });

  it("keeps a summary connector working when the link goes, but not when its grant changes", async () => {
    grant("summary", summaryPath);
    const session = await connect(["--managed"], script);
    try {
      rmSync(linkPath);
      expect((await session.call("get_budget_summary")).isError).toBe(false);
      grant("summary", summaryPath, { generation: "g2" });
      expect(await session.call("get_budget_summary")).toEqual({ text: ACCESS_CHANGED, isError: true });
    } finally {
      await session.close();
    }
  });

  it("refuses an apply whose grant changed after the preview, leaving the file", async () => {
    grant("edit", ledgerPath);
    const session = await connect(["--managed"], script);
    try {
      const { version } = await session.json("list_budget_categories", { limit: 1 });
      const p = await session.json("preview_budget_changes", { version, changes: [{ action: "delete_transaction", id: "lunch" }] });
      const before = readFileSync(ledgerPath);
      grant("read", ledgerPath);
      expect(await session.call("apply_budget_changes", { previewId: p.previewId })).toEqual({ text: ACCESS_CHANGED, isError: true });
      expect(readFileSync(ledgerPath)).toEqual(before);
      expect(readdirSync(root.path).sort()).toEqual(["Budget.csv", "config"]);
    } finally {
      await session.close();
    }
  });

  it("makes no check when started with explicit arguments", async () => {
    grant("read", ledgerPath);
    rmSync(linkPath);
    const session = await connect(["--ledger", ledgerPath], script);
    try {
      expect((await session.call("list_budget_categories")).isError).toBe(false);
    } finally {
      await session.close();
    }
  });
});

describe("the access check inside a write", () => {
  // The grant changes at the moment the write re-reads the ledger under its
  // lock, after every earlier check passed.
  it("aborts an apply whose grant changes while it holds the lock, leaving the file and no lock", async () => {
    const text = grant("edit", ledgerPath);
    const inProcess = await connectInProcess({ managedScript: script });
    const unhook = whenWriteRereads(ledgerPath, join(root.path, ".Budget.csv.plumobudget.lock"), () => grant("read", ledgerPath));
    try {
      const { version } = await inProcess.json("list_budget_categories", { limit: 1 });
      const { previewId } = await inProcess.json("preview_budget_changes", { version, changes: [{ action: "delete_transaction", id: "lunch" }] });
      const before = readFileSync(ledgerPath);
      expect(await inProcess.call("apply_budget_changes", { previewId })).toEqual({ text: ACCESS_CHANGED, isError: true });
      expect(readFileSync(ledgerPath)).toEqual(before);
      expect(readdirSync(root.path).sort()).toEqual(["Budget.csv", "config"]);
      expect(readFileSync(accessPath, "utf8")).not.toBe(text);
    } finally {
      unhook();
      await inProcess.close();
    }
  });
});
