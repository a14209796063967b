import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { formatIsoDate } from "../ui/core/dates";
import { createEmptyLedger, type Schedule } from "../ui/core/records";
import { connect, ledgerWith, tempFolder, tx, writeLedgerFile, type Session } from "./testdata/harness";

const FALLBACK =
  "Unable to validate the CSV or the requested entries. Check file access, dates, categories, totals and duplicate receipts.";
const NO_SUMMARY = "No valid summary. Export a Plumo Budget personal AI snapshot at the configured path.";

const sha256 = (bytes: Buffer | string) => createHash("sha256").update(bytes).digest("hex");

const folder = tempFolder();
afterAll(() => folder.remove());

const schedule: Schedule = {
  id: "rent",
  amount: 900,
  type: "expense",
  category: "5",
  description: "Rent",
  startDate: "2025-01-01",
  frequency: "monthly",
  lastGenerated: "2025-01-01",
} as Schedule;

const many = Array.from({ length: 45 }, (_, i) => tx(`2025-02-${String((i % 28) + 1).padStart(2, "0")}`, i + 1, { id: `p${i}` }));
const ledger = ledgerWith(
  [
    ...many,
    tx("2025-03-02", 10, { id: "a", description: "First of the day" }),
    tx("2025-03-02", 11, { id: "b", merchant: "corner market" }),
    tx("2025-03-01", 12, { id: "c", tags: ["holiday"], category: "11" }),
    tx("2025-03-05", 13, { id: "d", person: "Alex", itemCode: "12345" }),
    tx("2024-12-31", 14, { id: "e", barcode: "4006381333931" }),
  ],
  { recurringTransactions: [schedule] },
);
const ledgerPath = join(folder.path, "Budget.csv");
const text = writeLedgerFile(ledgerPath, ledger);

describe("read tools", () => {
  let session: Session;
  beforeAll(async () => {
    session = await connect(["--ledger", ledgerPath]);
  });
  afterAll(() => session.close());

  it("pages categories and schedules in ledger order with the file's version", async () => {
    const version = sha256(readFileSync(ledgerPath));
    const categories = await session.json("list_budget_categories", { offset: 15, limit: 5 });
    expect(categories).toEqual({ count: 17, offset: 15, rows: createEmptyLedger().categories.slice(15), version });
    expect(await session.json("list_budget_schedules")).toEqual({ count: 1, offset: 0, rows: [schedule], version });
  });

  it.each([
    [{ month: "2025-02", offset: 40 }, 45, 5],
    [{ month: "2025-02", offset: 45 }, 45, 0],
    [{ from: "2025-03-05", to: "2025-03-01" }, 0, 0],
    [{ from: "2025-03-01", to: "2025-03-02" }, 3, 3],
    [{ categoryId: "11" }, 1, 1],
    [{ categoryId: "Shopping" }, 0, 0],
    [{ categoryId: "", query: "" }, 50, 40],
  ])("filters %j to %i matches, %i rows", async (args, count, rows) => {
    const page = await session.json("find_budget_transactions", args);
    expect([page.count, page.rows.length]).toEqual([count, rows]);
  });

  it("orders newest first, one date in ledger order", async () => {
    const page = await session.json("find_budget_transactions", { from: "2025-03-01" });
    expect(page.rows.map((t: { id: string }) => t.id)).toEqual(["d", "a", "b", "c"]);
  });

  it.each([
    ["CORNER", "b"],
    ["HOLIDAY", "c"],
    ["alex", "d"],
    ["234", "d"],
    ["4006381", "e"],
    ["FIRST of", "a"],
  ])("finds %s in any text field", async (query, id) => {
    const page = await session.json("find_budget_transactions", { query });
    expect(page.rows.map((t: { id: string }) => t.id)).toEqual([id]);
  });

  it("summarises a month with the category names, forecast, budgets and the read-only flag", async () => {
    const summary = await session.json("get_budget_summary", { month: "2025-03" });
    expect(Object.keys(summary)).toEqual([
      "format", "currency", "month", "asOf", "posted", "spending", "forecast", "budgets", "version", "writable",
    ]);
    expect(summary.spending).toEqual([
      { category: "Food & Dining", amount: 34 },
      { category: "Shopping", amount: 12 },
    ]);
    expect(summary.forecast).toMatchObject({ expense: 46 });
    expect(summary.budgets[0].category).toMatchObject({ id: "5", name: "Housing" });
    expect(summary.writable).toBe(false);
    expect(summary.version).toBe(sha256(text));
  });

  it("defaults to the current local month as of today", async () => {
    const summary = await session.json("get_budget_summary");
    const today = formatIsoDate(new Date());
    expect([summary.month, summary.asOf]).toEqual([today.slice(0, 7), today]);
  });
});

describe("what the reads refuse", () => {
  it("takes a byte-order mark into the version and reads the ledger as without it", async () => {
    const path = join(folder.path, "Marked.csv");
    writeLedgerFile(path, ledger, "\uFEFF");
    const session = await connect(["--ledger", path]);
    try {
      const page = await session.json("find_budget_transactions", { query: "corner" });
      expect(page.count).toBe(1);
      expect(page.version).toBe(sha256(readFileSync(path)));
      expect(page.version).not.toBe(sha256(text));
    } finally {
      await session.close();
    }
  });

  const refused: [string, () => string][] = [
    ["a symbolic link to a valid ledger", () => {
      const path = join(folder.path, "Link.csv");
      symlinkSync(ledgerPath, path);
      return path;
    }],
    ["a missing file", () => join(folder.path, "Gone.csv")],
    ["a folder", () => {
      const path = join(folder.path, "Folder.csv");
      mkdirSync(path);
      return path;
    }],
    ["invalid UTF-8", () => {
      const path = join(folder.path, "Broken.csv");
      writeFileSync(path, Buffer.concat([Buffer.from(text.slice(0, 200)), Buffer.from([0xc3, 0x28]), Buffer.from(text.slice(200))]));
      return path;
    }],
    ["a file that is no ledger", () => {
      const path = join(folder.path, "Other.csv");
      writeFileSync(path, "date,amount\n2025-01-01,4\n");
      return path;
    }],
  ];
  it.each(refused)("answers every read tool on %s with the fallback message", async (_name, make) => {
    const path = make();
    const session = await connect(["--ledger", path]);
    try {
      for (const tool of ["get_budget_summary", "list_budget_categories", "list_budget_schedules", "find_budget_transactions"]) {
        expect(await session.call(tool)).toEqual({ text: FALLBACK, isError: true });
      }
    } finally {
      await session.close();
    }
  });
});

describe("summary mode", () => {
  const snapshot = {
    format: "plumobudget.summary.v1",
    currency: "USD",
    month: "2025-02",
    asOf: "2025-02-28",
    posted: { income: 1, spent: 2, setAside: 3, available: -4 },
    spending: [{ category: "Category 1", amount: 2 }],
  };
  const path = join(folder.path, "summary.json");

  async function summaryAnswer(content: string | Buffer) {
    writeFileSync(path, content);
    const session = await connect([path]);
    try {
      return await session.call("get_budget_summary", { month: "2025-01" });
    } finally {
      await session.close();
    }
  }

  it("returns the file's summary as read, ignoring arguments", async () => {
    const answer = await summaryAnswer(JSON.stringify(snapshot, null, 2));
    expect(answer).toEqual({ text: JSON.stringify(snapshot), isError: false });
  });

  it("reads a file of exactly 512 KiB and refuses one byte more", async () => {
    const base = JSON.stringify(snapshot);
    const exact = base + " ".repeat(524_288 - base.length);
    expect((await summaryAnswer(exact)).isError).toBe(false);
    expect(await summaryAnswer(exact + " ")).toEqual({ text: NO_SUMMARY, isError: true });
  });

  it.each([
    ["an extra member", JSON.stringify({ ...snapshot, forecast: {} })],
    ["no JSON", "{"],
    ["an empty file", ""],
  ])("answers %s with the summary fallback", async (_name, content) => {
    expect(await summaryAnswer(content)).toEqual({ text: NO_SUMMARY, isError: true });
  });
});
