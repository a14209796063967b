import { afterAll, afterEach, beforeEach, describe, expect, it } from "vitest";
import { createHash } from "node:crypto";
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { addDays, formatIsoDate } from "../ui/core/dates";
import { parseLedgerCsv, writeLedgerCsv } from "../ui/core/ledgerCsv";
import type { Ledger, Schedule } from "../ui/core/records";
import {
  connect,
  connectInProcess,
  folderNames,
  ledgerWith,
  tempFolder,
  tx,
  whenWriteRereads,
  writeLedgerFile,
  type Session,
} from "./testdata/harness";

const FALLBACK =
  "Unable to validate the CSV or the requested entries. Check file access, dates, categories, totals and duplicate receipts.";
const BUSY = "The file is busy or read-only. Check the folder and try again.";
const INVALID_PREVIEW = "Invalid or expired preview. Preview again.";
const UNDO_UNAVAILABLE = "Undo is unavailable. Check the current file.";

const sha256 = (bytes: Buffer | string) => createHash("sha256").update(bytes).digest("hex");
const today = formatIsoDate(new Date());

const paused: Schedule = {
  id: "gym",
  amount: 30,
  type: "expense",
  category: "10",
  description: "Gym",
  startDate: "2020-01-01",
  frequency: "monthly",
  paused: true,
};
const base = (): Ledger => {
  const ledger = ledgerWith(
    [
      tx("2025-03-01", 12.5, { id: "lunch", description: "Lunch", merchant: "Deli" }),
      tx("2025-03-02", 40, { id: "fuel", category: "6", description: "Fuel" }),
      tx("2025-03-03", 2000, { id: "pay", type: "income", category: "1", description: "Salary" }),
    ],
    { recurringTransactions: [paused] },
  );
  ledger.categories = ledger.categories.map((c) => (c.id === "11" ? { ...c, budgetLimit: 100 } : c));
  return ledger;
};

let folder: ReturnType<typeof tempFolder>;
let path: string;
let session: Session;
beforeEach(async () => {
  folder = tempFolder();
  path = join(folder.path, "Budget.csv");
  writeLedgerFile(path, base());
  session = await connect(["--ledger", path, "--write"]);
});
afterEach(async () => {
  await session.close();
  folder.remove();
});

async function version(): Promise<string> {
  return (await session.json("list_budget_categories", { limit: 1 })).version;
}
async function preview(changes: unknown[]) {
  return session.call("preview_budget_changes", { version: await version(), changes });
}
async function previewOk(changes: unknown[]) {
  return session.json("preview_budget_changes", { version: await version(), changes });
}
const update = (id: string, values: object) => ({ action: "update_transaction", id, values });

describe("the edit road", () => {
  it("previews without writing, applies exactly the preview, and undoes it byte for byte", async () => {
    const marked = "\uFEFF" + writeLedgerCsv(base());
    writeFileSync(path, marked);
    const before = readFileSync(path);
    const p = await previewOk([update("lunch", { amount: 14 }), { action: "delete_transaction", id: "fuel" }]);
    expect(readFileSync(path)).toEqual(before);
    expect(p.previewId).toMatch(/^[0-9a-f-]{36}$/);
    expect(p.expiresAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(p.currency).toBe("USD");
    expect(p.changes).toEqual([
      { table: "transactions", before: expect.objectContaining({ id: "lunch", amount: 12.5 }), after: expect.objectContaining({ id: "lunch", amount: 14 }) },
      { table: "transactions", before: expect.objectContaining({ id: "fuel" }), after: null },
    ]);

    const applied = await session.json("apply_budget_changes", { previewId: p.previewId });
    const written = readFileSync(path, "utf8");
    const expected = base();
    expected.transactions = [expected.transactions[2], { ...expected.transactions[0], amount: 14 }];
    expect(written).toBe(writeLedgerCsv(expected));
    expect(applied).toMatchObject({ saved: true, version: sha256(written) });
    expect(statSync(path).mode & 0o777).toBe(0o600);
    expect(folderNames(folder.path)).toEqual(["Budget.csv"]);

    const undone = await session.json("undo_budget_change", { undoId: applied.undoId });
    expect(readFileSync(path)).toEqual(before);
    expect(undone).toEqual({ undone: true, version: sha256(before) });
    expect(folderNames(folder.path)).toEqual(["Budget.csv"]);
    expect(await session.call("undo_budget_change", { undoId: applied.undoId })).toEqual({ text: UNDO_UNAVAILABLE, isError: true });
  });

  it("spends a preview on apply; a later preview replaces an earlier one; a wrong id leaves it held", async () => {
    const first = await previewOk([update("lunch", { amount: 1 })]);
    const second = await previewOk([update("lunch", { amount: 2 })]);
    expect(await session.call("apply_budget_changes", { previewId: first.previewId })).toEqual({ text: INVALID_PREVIEW, isError: true });
    expect(await session.call("apply_budget_changes", { previewId: crypto.randomUUID() })).toEqual({ text: INVALID_PREVIEW, isError: true });
    await session.json("apply_budget_changes", { previewId: second.previewId });
    expect(await session.call("apply_budget_changes", { previewId: second.previewId })).toEqual({ text: INVALID_PREVIEW, isError: true });
    expect(parseLedgerCsv(readFileSync(path, "utf8")).transactions.find((t) => t.id === "lunch")!.amount).toBe(2);
  });

  it("withdraws a held preview on undo", async () => {
    const applied = await session.json("apply_budget_changes", { previewId: (await previewOk([update("lunch", { amount: 3 })])).previewId });
    const held = await previewOk([update("fuel", { amount: 3 })]);
    await session.json("undo_budget_change", { undoId: applied.undoId });
    expect(await session.call("apply_budget_changes", { previewId: held.previewId })).toEqual({ text: INVALID_PREVIEW, isError: true });
  });

  it("keeps an earlier preview when a later one fails", async () => {
    const held = await previewOk([update("lunch", { amount: 5 })]);
    expect(await preview([update("lunch", { amount: 12.5 })])).toEqual({ text: "No changes to save.", isError: true });
    await session.json("apply_budget_changes", { previewId: held.previewId });
  });
});

describe("the files beside the ledger during a write", () => {
  it("holds an empty lock and one temporary file, both owner-only, under their own names", async () => {
    const inProcess = await connectInProcess({ path, mode: "edit" });
    const lock = join(folder.path, ".Budget.csv.plumobudget.lock");
    const seen: { name: string; size: number; mode: number }[] = [];
    const unhook = whenWriteRereads(path, lock, () => {
      for (const name of readdirSync(folder.path)) {
        const stat = statSync(join(folder.path, name));
        seen.push({ name, size: stat.size, mode: stat.mode & 0o777 });
      }
    });
    try {
      const { version } = await inProcess.json("list_budget_categories", { limit: 1 });
      const { previewId } = await inProcess.json("preview_budget_changes", { version, changes: [update("lunch", { amount: 4 })] });
      expect((await inProcess.json("apply_budget_changes", { previewId })).saved).toBe(true);
    } finally {
      unhook();
      await inProcess.close();
    }
    const temp = seen.find((f) => f.name.endsWith(".tmp"));
    expect(seen.map((f) => f.name).sort()).toEqual([".Budget.csv.plumobudget.lock", temp?.name, "Budget.csv"]);
    expect(temp?.name).toMatch(/^\.plumobudget-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.tmp$/);
    expect(seen.find((f) => f.name.endsWith(".lock"))).toMatchObject({ size: 0, mode: 0o600 });
    expect(temp).toMatchObject({ size: statSync(path).size, mode: 0o600 });
    expect(folderNames(folder.path)).toEqual(["Budget.csv"]);
  });
});

describe("conflicts", () => {
  it("refuses a preview from a version the file no longer has", async () => {
    const old = await version();
    writeLedgerFile(path, ledgerWith([]));
    expect(await session.call("preview_budget_changes", { version: old, changes: [update("lunch", { amount: 1 })] })).toEqual({
      text: "The CSV changed. Read it again before making a preview.",
      isError: true,
    });
  });

  it("spends the preview when the file changed before the apply, and keeps the other writer's content", async () => {
    const p = await previewOk([update("lunch", { amount: 7 })]);
    const theirs = writeLedgerFile(path, ledgerWith([tx("2025-04-01", 1, { id: "theirs" })]));
    expect(await session.call("apply_budget_changes", { previewId: p.previewId })).toEqual({ text: "The CSV changed. Preview again.", isError: true });
    expect(await session.call("apply_budget_changes", { previewId: p.previewId })).toEqual({ text: INVALID_PREVIEW, isError: true });
    expect(readFileSync(path, "utf8")).toBe(theirs);
  });

  it("refuses an undo after the file was saved again", async () => {
    const applied = await session.json("apply_budget_changes", { previewId: (await previewOk([update("lunch", { amount: 8 })])).previewId });
    const theirs = writeLedgerFile(path, ledgerWith([]));
    expect(await session.call("undo_budget_change", { undoId: applied.undoId })).toEqual({
      text: "The CSV changed. Review it and preview again.",
      isError: true,
    });
    expect(readFileSync(path, "utf8")).toBe(theirs);
    expect(folderNames(folder.path)).toEqual(["Budget.csv"]);
  });

  it("gives the busy message for a lock it did not take, spends the preview, keeps the lock and still reads", async () => {
    const p = await previewOk([update("lunch", { amount: 9 })]);
    const lock = join(folder.path, ".Budget.csv.plumobudget.lock");
    writeFileSync(lock, "");
    const before = readFileSync(path);
    expect(await session.call("apply_budget_changes", { previewId: p.previewId })).toEqual({ text: BUSY, isError: true });
    expect(await session.call("apply_budget_changes", { previewId: p.previewId })).toEqual({ text: INVALID_PREVIEW, isError: true });
    expect(existsSync(lock)).toBe(true);
    expect(readFileSync(path)).toEqual(before);
    expect((await session.json("find_budget_transactions")).count).toBe(3);
  });

  it("lets exactly one of two overlapping applies of one preview go on", async () => {
    const p = await previewOk([update("lunch", { amount: 10 })]);
    const results = await Promise.all([
      session.call("apply_budget_changes", { previewId: p.previewId }),
      session.call("apply_budget_changes", { previewId: p.previewId }),
    ]);
    expect(results.filter((r) => !r.isError)).toHaveLength(1);
    expect(results.filter((r) => r.isError)).toEqual([{ text: INVALID_PREVIEW, isError: true }]);
  });

  it("lets one of two connectors' applies at once through, the other refused, and leaves no lock", async () => {
    const other = await connect(["--ledger", path, "--write"]);
    try {
      const v = await version();
      const mine = await session.json("preview_budget_changes", { version: v, changes: [update("lunch", { amount: 11 })] });
      const theirs = await other.json("preview_budget_changes", { version: v, changes: [update("fuel", { amount: 11 })] });
      const results = await Promise.all([
        session.call("apply_budget_changes", { previewId: mine.previewId }),
        other.call("apply_budget_changes", { previewId: theirs.previewId }),
      ]);
      // Whichever came second found the lock, or the file already changed.
      expect(results.filter((r) => !r.isError)).toHaveLength(1);
      expect([BUSY, "The CSV changed. Preview again.", "The CSV changed. Review it and preview again."]).toContain(
        results.find((r) => r.isError)!.text,
      );
      expect(folderNames(folder.path)).toEqual(["Budget.csv"]);
    } finally {
      await other.close();
    }
  });
});

describe("batch rules", () => {
  it("creates a category and uses it by name in the same batch", async () => {
    const p = await previewOk([
      { action: "create_category", values: { type: "expense", name: "Pets" } },
      { action: "add_transaction", values: { type: "expense", category: "pets", amount: 20, description: "Food", date: "2025-03-04" } },
    ]);
    const [category, entry] = p.changes.map((c: { after: any }) => c.after);
    expect(category).toMatchObject({ name: "Pets", type: "expense", color: "#0F4C3A" });
    expect(entry.category).toBe(category.id);
  });

  it("gives a row key's entry the digest id once, refusing a repeat with other spaces", async () => {
    const add = (rowKey: string) => ({
      action: "add_transaction",
      rowKey,
      values: { type: "expense", category: "7", amount: 3, description: "", date: "2025-03-04" },
    });
    const p = await previewOk([add("bank:1")]);
    const id = "import-" + sha256("bank:1");
    expect(p.changes[0].after).toMatchObject({ id, sourceId: id });
    expect(await preview([add("bank:1"), add("  bank:1 ")])).toEqual({ text: "That source row is already present.", isError: true });
  });

  const refusals: [string, unknown[], string][] = [
    ["an unknown id", [update("nope", { amount: 1 })], "Unknown ID. List the current entries before editing."],
    ["a category of another type", [{ action: "add_transaction", values: { type: "expense", category: "Salary", amount: 1, description: "", date: "2025-03-04" } }],
      "Use a single matching category ID or create the category first."],
    ["a type change keeping the old category", [update("lunch", { type: "income" })], "Use a single matching category ID or create the category first."],
    ["deleting a category only a paused schedule uses", [{ action: "delete_category", id: "10" }], "Move the entries and schedules before deleting their category."],
    ["a limit on an income category", [{ action: "update_category", id: "1", values: { budgetLimit: 10 } }], "Monthly spending limits apply to expense categories."],
    ["a rename onto another category", [{ action: "update_category", id: "7", values: { name: "shopping" } }], "That category already exists."],
    ["the same values again", [update("lunch", { amount: 12.5, description: "Lunch", merchant: "Deli" })], "No changes to save."],
    ["three decimals", [update("lunch", { amount: 1.005 })], FALLBACK],
    ["the thirtieth of February", [update("lunch", { date: "2025-02-30" })], FALLBACK],
    ["a month day of 0", [{ action: "update_schedule", id: "gym", values: { frequency: "custom", customFrequency: { type: "monthly", monthDays: [0] } } }], FALLBACK],
    ["a daily schedule starting years ago", [{ action: "create_schedule", values: { type: "expense", category: "7", amount: 1, description: "", frequency: "daily", startDate: "2020-01-01" } }],
      "More than 150 records would change. Narrow the request or check schedule start dates."],
  ];
  it.each(refusals)("refuses %s", async (_name, changes, message) => {
    expect(await preview(changes)).toEqual({ text: message, isError: true });
  });

  it.each([
    ["renames a category to its own name in capitals", { action: "update_category", id: "7", values: { name: "FOOD & DINING" } }, { name: "FOOD & DINING", budgetLimit: undefined }],
    ["removes an expense limit with null", { action: "update_category", id: "11", values: { budgetLimit: null } }, { name: "Shopping", budgetLimit: undefined }],
  ])("%s", async (_name, change, after) => {
    const p = await previewOk([change]);
    expect(p.changes).toHaveLength(1);
    expect(p.changes[0].after).toEqual(expect.objectContaining({ name: after.name }));
    expect(p.changes[0].after).not.toHaveProperty("budgetLimit");
  });

  it("compares list members by content: the same tags are no change, other tags are", async () => {
    await session.json("apply_budget_changes", { previewId: (await previewOk([update("lunch", { tags: ["work"] })])).previewId });
    expect(await preview([update("lunch", { tags: ["work"] })])).toEqual({ text: "No changes to save.", isError: true });
    expect((await previewOk([update("lunch", { tags: ["home"] })])).changes).toHaveLength(1);
  });

  it("ends a schedule with null and drops the custom days of a monthly one", async () => {
    const custom = { frequency: "custom", customFrequency: { type: "weekly", weekdays: [1] }, endDate: "2030-01-01" };
    const set = await session.json("apply_budget_changes", {
      previewId: (await previewOk([{ action: "update_schedule", id: "gym", values: custom }])).previewId,
    });
    expect(set.saved).toBe(true);
    const p = await previewOk([{ action: "update_schedule", id: "gym", values: { frequency: "monthly", endDate: null } }]);
    expect(p.changes[0].after).not.toHaveProperty("customFrequency");
    expect(p.changes[0].after).not.toHaveProperty("endDate");
  });

  it("posts the occurrences of a new monthly schedule up to today", async () => {
    const start = addDays(today, -75);
    const p = await previewOk([
      { action: "create_schedule", values: { type: "expense", category: "5", amount: 900, description: "Rent", frequency: "monthly", startDate: start } },
    ]);
    const tables = p.changes.map((c: { table: string }) => c.table);
    expect(tables[tables.length - 1]).toBe("recurringTransactions");
    expect(tables.filter((t: string) => t === "transactions").length).toBeGreaterThanOrEqual(2);
    expect(p.changes[p.changes.length - 1].after.lastGenerated).toBeDefined();
  });

  it("refuses a key a change does not define, proven before any handler runs", async () => {
    // A stale version would fail in the handler; the input rules answer first.
    const { text } = await session.call("preview_budget_changes", {
      version: "0".repeat(64),
      changes: [{ action: "delete_category", id: "7", values: {} }],
    });
    expect(text).toMatch(/^MCP error -32602: Input validation error: Invalid arguments for tool preview_budget_changes: .* at changes\[0\]/);
  });

  it.each([
    ["no change", []],
    ["101 changes", Array.from({ length: 101 }, () => ({ action: "delete_transaction", id: "lunch" }))],
    ["an unknown action", [{ action: "rename_everything" }]],
    ["an unknown key in values", [update("lunch", { colour: "red" })]],
  ])("refuses %s by the input rules", async (_name, changes) => {
    const { text } = await session.call("preview_budget_changes", { version: "0".repeat(64), changes });
    expect(text).toMatch(/^MCP error -32602: Input validation error: /);
  });

  it("ignores an unknown key at the top of the arguments", async () => {
    const p = await session.json("preview_budget_changes", { version: await version(), changes: [update("lunch", { amount: 6 })], note: "x" });
    expect(p.changes).toHaveLength(1);
  });
});
