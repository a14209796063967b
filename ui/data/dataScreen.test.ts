import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPinia, setActivePinia } from "pinia";
import { effectScope } from "vue";
import { resetPlatform, setPlatform } from "../core/platform";
import { MemoryStorage } from "../core/testdata/memoryStorage";
import { writeLedgerCsv } from "../core/ledgerCsv";
import { useBudget } from "../stores/budget";
import { useWorkspace } from "../stores/workspace";
import { useLinkedLedger } from "../link/linkedLedger";
import { LINK_KEY } from "../link/linkRecord";
import { useDataScreen } from "./dataScreen";
import { dataMessages, exampleCsv, FILE_LIMIT } from "./importFile";
import { budgetMessages } from "../core/budget";
import { recoveryFailedMessage } from "./recovery";

const offered = vi.hoisted(() => ({ texts: [] as string[], works: true }));
vi.mock("./recovery", async (original) => {
  const real = await original<typeof import("./recovery")>();
  return {
    ...real,
    downloadRecovery: async () => {
      if (!offered.works) return false;
      offered.texts.push(real.recoveryText());
      return true;
    },
  };
});

const file = (name: string, text: string) => Object.assign(new Blob([text]), { name });

interface Confirm {
  type: "confirm";
  title: string;
  text: string;
  button: string;
  danger?: boolean;
  run: () => Promise<void>;
}

function setup(storage = new MemoryStorage()) {
  setPlatform({ storage });
  setActivePinia(createPinia());
  const scope = effectScope();
  const screen = scope.run(() => useDataScreen())!;
  const budget = useBudget();
  const workspace = useWorkspace();
  workspace.personal();
  workspace.ready = true;
  const dialog = () => workspace.modal as unknown as Confirm;
  return { screen, budget, workspace, storage, dialog, scope };
}

const expenseCategory = (budget: ReturnType<typeof useBudget>) =>
  budget.data.categories.find((c) => c.type === "expense")!;

describe("Import & export flows", () => {
  afterEach(() => resetPlatform());

  it("previews a transactions CSV and imports it after confirmation", async () => {
    const t = setup();
    t.screen.kind.value = "transactions";
    const text = ["id,date,type,amount,category,description", "a,2025-01-02,expense,5,Food & Dining,Tea", "b,2025-01-03,expense,x,Food & Dining,Bad", "c,2025-01-04,income,100,Salary,Pay"].join("\n");
    await t.screen.readFile(file("rows.csv", text));
    expect(t.screen.problem.value).toBe("");
    expect(t.screen.preview.value).toMatchObject({ added: 2, duplicates: 0, posts: 0, name: "rows.csv" });
    expect(t.screen.errors.value).toEqual(["Row 3 — Use a number with up to two decimal places."]);
    t.screen.confirmImport();
    expect(t.dialog()).toMatchObject({
      title: "Import rows?",
      button: "Import rows",
      danger: false,
      text: "Add 2 valid rows. 0 existing IDs and 1 invalid rows will be skipped.",
    });
    await t.dialog().run();
    expect(t.budget.transactions.map((x) => x.id)).toEqual(["a", "c"]);
    expect(t.workspace.message).toBe("Import complete");
    expect(t.screen.preview.value).toBeNull();

    // The same file again: every row is a duplicate, a preview that adds nothing.
    await t.screen.readFile(file("rows.csv", text));
    expect(t.screen.preview.value).toMatchObject({ added: 0, duplicates: 2 });
    expect(t.screen.problem.value).toBe("");
  });

  it("reads back its own example CSV as one expense", async () => {
    const t = setup();
    t.screen.kind.value = "transactions";
    await t.screen.readFile(file("template.csv", exampleCsv("2025-05-01")));
    const data = t.screen.preview.value!.data;
    const tx = data.transactions[0];
    expect(data.transactions).toHaveLength(1);
    expect(tx).toMatchObject({ amount: 12.75, type: "expense", tags: ["work"], date: "2025-05-01" });
    expect(data.categories.find((c) => c.id === tx.category)!.name).toBe("Food & Dining");
  });

  it("refuses files past the size limit and files with nothing to import", async () => {
    const t = setup();
    t.screen.kind.value = "ledger";
    await t.screen.readFile(file("big.csv", "x".repeat(FILE_LIMIT + 1)));
    expect(t.screen.problem.value).toBe(dataMessages.tooLarge);
    t.screen.kind.value = "transactions";
    await t.screen.readFile(file("empty.csv", "date,type,amount\n2025-01-01,expense,nope"));
    expect(t.screen.problem.value).toBe(dataMessages.nothing);
    expect(t.screen.errors.value).toHaveLength(1);
    expect(t.screen.preview.value).toBeNull();
  });

  it("restoring a full CSV unlinks the linked file first; a budget changed meanwhile is refused", async () => {
    const storage = new MemoryStorage();
    const hex = "a".repeat(64);
    storage.setItem(LINK_KEY, JSON.stringify({ name: "Shared.csv", base: hex, local: hex }));
    const t = setup(storage);
    const link = useLinkedLedger();
    expect(link.file?.name).toBe("Shared.csv");

    const other = { ...t.budget.data, transactions: [{ id: "r1", date: "2025-02-01", type: "expense" as const, amount: 9, category: expenseCategory(t.budget).id, description: "Restored", isRecurring: false }] };
    t.screen.kind.value = "ledger";
    await t.screen.readFile(file("backup.csv", writeLedgerCsv(other)));
    expect(t.screen.preview.value).toMatchObject({ added: 1 });

    // An edit while the confirmation is open.
    t.screen.confirmImport();
    const dialog = t.dialog();
    expect(dialog).toMatchObject({ title: "Restore backup?", danger: true });
    t.budget.addTransaction({ date: "2025-02-02", type: "expense", amount: 1, category: expenseCategory(t.budget).id, description: "Edit" });
    await expect(dialog.run()).rejects.toThrow(dataMessages.changedSincePreview);
    expect(link.file).not.toBeNull();

    t.screen.kind.value = "ledger";
    await t.screen.readFile(file("backup.csv", writeLedgerCsv(other)));
    t.screen.confirmImport();
    await t.dialog().run();
    expect(link.file).toBeNull();
    expect(storage.getItem(LINK_KEY)).toBeNull();
    expect(t.budget.transactions.map((x) => x.description)).toEqual(["Restored"]);
    expect(t.workspace.message).toBe("Backup restored");
  });

  it("shows a JSON reader's message and posts due schedule entries into the preview", async () => {
    const t = setup();
    await t.screen.readFile(file("broken.json", "{"));
    expect(t.screen.problem.value).not.toBe("");
    expect(t.screen.preview.value).toBeNull();

    const category = expenseCategory(t.budget);
    const backup = {
      version: 1,
      transactions: [],
      recurringTransactions: [{ id: "rent", type: "expense", amount: 800, category: category.id, description: "Rent", frequency: "monthly", startDate: "2025-01-01", weekendAdjustment: "none" }],
      categories: t.budget.data.categories,
      settings: t.budget.data.settings,
    };
    t.budget.todayISO = "2025-03-15";
    await t.screen.readFile(file("backup.json", JSON.stringify(backup)));
    expect(t.screen.preview.value).toMatchObject({ added: 0, posts: 3 });
    expect(t.screen.preview.value!.data.transactions).toHaveLength(3);
  });

  it("clears transactions and schedules, keeping categories", async () => {
    const t = setup();
    t.budget.addTransaction({ date: "2025-02-02", type: "expense", amount: 1, category: expenseCategory(t.budget).id, description: "Edit" });
    const categories = t.budget.data.categories;
    t.screen.confirmClear();
    expect(t.dialog()).toMatchObject({ title: "Clear ledger and schedules?", button: "Clear ledger", danger: true });
    await t.dialog().run();
    expect(t.budget.transactions).toEqual([]);
    expect(t.budget.data.categories).toEqual(categories);
    expect(t.workspace.message).toBe("Transactions and schedules cleared");
  });
});

describe("a saved budget that cannot be read", () => {
  afterEach(() => {
    resetPlatform();
    offered.texts = [];
    offered.works = true;
  });

  const damaged = '{"transactions": [tru';
  const replaces: [string, (t: ReturnType<typeof setup>) => Promise<void>][] = [
    ["restoring a backup", async (t) => {
      await t.screen.readFile(file("backup.json", JSON.stringify({ version: 1, transactions: [], categories: t.budget.data.categories })));
      t.screen.confirmImport();
    }],
    ["clearing", async (t) => t.screen.confirmClear()],
  ];

  it.each(replaces)("is written over by %s once its original was offered", async (_case, start) => {
    const storage = new MemoryStorage();
    storage.setItem("plumobudget.ledger.v1", damaged);
    const t = setup(storage);
    expect(t.budget.error).toBe(budgetMessages.open);
    // Everything else still refuses to write over it.
    expect(() => t.budget.addTransaction({ date: "2025-02-02", type: "expense", amount: 1, category: expenseCategory(t.budget).id })).toThrow(budgetMessages.open);
    await start(t);
    expect(t.dialog().text).toContain("its original file is offered for download first.");
    await t.dialog().run();
    expect(offered.texts).toEqual([damaged]);
    expect(storage.getItem("plumobudget.ledger.v1")).not.toBe(damaged);
    expect(t.budget.error).toBe("");
    t.budget.addTransaction({ date: "2025-02-02", type: "expense", amount: 1, category: expenseCategory(t.budget).id });
    expect(t.budget.transactions).toHaveLength(1);
  });

  it.each(replaces)("stays untouched by %s when its original cannot be offered", async (_case, start) => {
    offered.works = false;
    const storage = new MemoryStorage();
    storage.setItem("plumobudget.ledger.v1", damaged);
    const t = setup(storage);
    await start(t);
    await expect(t.dialog().run()).rejects.toThrow(recoveryFailedMessage);
    expect(storage.getItem("plumobudget.ledger.v1")).toBe(damaged);
    expect(t.budget.error).toBe(budgetMessages.open);
  });
});
