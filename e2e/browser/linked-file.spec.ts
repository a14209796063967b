// The linked CSV in Chromium through the File System Access interface. Headless
// Chromium cannot drive its file and folder pickers, so the pickers are replaced
// by functions that hand back handles from the origin-private file system; the
// rest (permissions, exclusive writable streams, the handle kept in IndexedDB)
// is the browser's own.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { openApp, startHarness, storeCall, type Harness } from "../harness";

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

/** Pickers that answer with OPFS handles: the folder is the OPFS root. */
async function fakePickers(page: Page, options: { newName?: string; open?: string } = {}) {
  await page.evaluate(async ({ newName, open }) => {
    const root = await navigator.storage.getDirectory();
    const w = window as unknown as Record<string, unknown>;
    w.showDirectoryPicker = async () => root;
    w.showOpenFilePicker = async () => [await root.getFileHandle(open ?? "Budget.csv")];
    w.showSaveFilePicker = async () => {
      throw new Error("the save picker must not be used to create a linked file");
    };
    w.prompt = () => newName ?? "Plumo Budget.csv";
  }, options);
}

function readOpfs(page: Page, name: string): Promise<string | null> {
  return page.evaluate(async (name) => {
    const root = await navigator.storage.getDirectory();
    try {
      return await (await (await root.getFileHandle(name)).getFile()).text();
    } catch {
      return null;
    }
  }, name);
}

function writeOpfs(page: Page, name: string, text: string): Promise<void> {
  return page.evaluate(
    async ({ name, text }) => {
      const root = await navigator.storage.getDirectory();
      const w = await (await root.getFileHandle(name, { create: true })).createWritable();
      await w.write(text);
      await w.close();
    },
    { name, text },
  );
}

async function addExpense(page: Page, description: string, amount = 12.5) {
  const categories = await storeCall<{ id: string; type: string }[]>(page, "category", "categories");
  const food = categories.find((c: { type: string }) => c.type === "expense")!;
  await storeCall(page, "budget", "addTransaction", {
    date: "2025-03-07",
    type: "expense",
    amount,
    category: food.id,
    description,
  });
}

const panel = (page: Page) => page.getByRole("region", { name: "Budget file" });

describe("linked CSV in the browser", () => {
  test("create, save a change, adopt an outside change, report a conflict, survive a reload", async () => {
    const { page, context, watch } = await openApp(h, { path: "#/data" });
    await fakePickers(page);
    await panel(page).getByRole("button", { name: "Create linked CSV" }).click();
    await panel(page).getByText("Up to date with the file on this device.", { exact: false }).waitFor();
    await page.getByText("Linked Plumo Budget.csv").waitFor();
    const created = (await readOpfs(page, "Plumo Budget.csv"))!;
    expect(created.startsWith("record,id,date,type,amount,")).toBe(true);
    expect(created).toContain("\r\nend,plumobudget.v1,");

    await addExpense(page, "Lunch");
    await expect
      .poll(() => readOpfs(page, "Plumo Budget.csv"), { timeout: 5000 })
      .toContain("Lunch");

    // Another program edits the file; the next check adopts it.
    const onDisk = (await readOpfs(page, "Plumo Budget.csv"))!;
    await writeOpfs(page, "Plumo Budget.csv", onDisk.replace("Lunch", "Dinner"));
    await panel(page).getByRole("button", { name: "Check file" }).click();
    await page.getByText("Updated from Plumo Budget.csv").waitFor();
    const txs = await storeCall<{ description: string }[]>(page, "budget", "transactions");
    expect(txs.map((t: { description: string }) => t.description)).toEqual(["Dinner"]);

    // Both change: the conflict is reported and nothing is written.
    const agreed = (await readOpfs(page, "Plumo Budget.csv"))!;
    const theirs = agreed.replace("Dinner", "Breakfast");
    await writeOpfs(page, "Plumo Budget.csv", theirs);
    await addExpense(page, "Snack", 3);
    await panel(page).getByText("Both copies changed.", { exact: false }).waitFor({ timeout: 5000 });
    expect(await readOpfs(page, "Plumo Budget.csv")).toBe(theirs);
    await panel(page).getByRole("button", { name: "Use file version" }).waitFor();

    // The link and the handle survive a reload.
    await page.reload();
    await page.getByRole("heading", { level: 1 }).waitFor();
    await panel(page).getByText("Plumo Budget.csv").first().waitFor();
    expect(watch.errors).toEqual([]);
    await context.close();
  });

  test("creating never replaces an existing file", async () => {
    const { page, context } = await openApp(h, { path: "#/data" });
    await writeOpfs(page, "Taken.csv", "someone else's data");
    await fakePickers(page, { newName: "Taken.csv" });
    await panel(page).getByRole("button", { name: "Create linked CSV" }).click();
    await panel(page).getByText("Choose a new name or open the existing CSV.").waitFor();
    expect(await readOpfs(page, "Taken.csv")).toBe("someone else's data");
    await fakePickers(page, { newName: "notes.txt" });
    await panel(page).getByRole("button", { name: "Create linked CSV" }).click();
    await panel(page).getByText("Choose a .csv file.").waitFor();
    expect(await readOpfs(page, "notes.txt")).toBeNull();
    await context.close();
  });

  test("open an existing CSV: preview, confirm, adopt", async () => {
    // A ledger CSV written by another window of the app.
    const source = await openApp(h, { path: "#/data" });
    await addExpense(source.page, "From elsewhere", 40);
    await fakePickers(source.page, { newName: "Budget.csv" });
    await panel(source.page).getByRole("button", { name: "Create linked CSV" }).click();
    await panel(source.page).getByText("Up to date with the file on this device.", { exact: false }).waitFor();
    const text = (await readOpfs(source.page, "Budget.csv"))!;
    await source.context.close();

    const { page, context } = await openApp(h, { path: "#/data" });
    await writeOpfs(page, "Budget.csv", text);
    await fakePickers(page, { open: "Budget.csv" });
    await panel(page).getByRole("button", { name: "Open existing CSV" }).click();
    await panel(page).getByText("1 transactions · 0 schedules", { exact: false }).waitFor();
    await panel(page).getByRole("button", { name: "Use file version" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Use this file" }).click();
    await page.getByText("Opened Budget.csv").waitFor();
    const txs = await storeCall<{ description: string }[]>(page, "budget", "transactions");
    expect(txs.map((t: { description: string }) => t.description)).toEqual(["From elsewhere"]);
    await context.close();
  });
});
