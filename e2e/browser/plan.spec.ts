// A new user plans: a monthly schedule that started last month, a category
// limit with rollover, and the example budget opened and closed from Help.
// Also leaves screenshots of these screens in build/shots for looking at.
import { mkdirSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { openApp, startHarness, storeCall, type Harness } from "../harness";

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

const shots = "build/shots";
mkdirSync(shots, { recursive: true });

function iso(d: Date): string {
  const p = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}
const shortMonths = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
function label(d: Date): string {
  return `${shortMonths[d.getMonth()]} ${d.getDate()}, ${d.getFullYear()}`;
}

const now = new Date();
const lastMonthFirst = new Date(now.getFullYear(), now.getMonth() - 1, 1);
const thisMonthFirst = new Date(now.getFullYear(), now.getMonth(), 1);
const nextMonthFirst = new Date(now.getFullYear(), now.getMonth() + 1, 1);

function stored(page: Page): Promise<string | null> {
  return page.evaluate(() => localStorage.getItem("plumobudget.ledger.v1"));
}

/** Same-document navigation: the example budget lives only as long as the page. */
async function go(page: Page, hash: string) {
  await page.evaluate((h) => (location.hash = h), hash);
  await page.waitForFunction((h) => location.hash === h, hash);
  await page.getByRole("heading", { level: 1 }).waitFor();
}

async function shoot(page: Page, name: string) {
  await page.waitForTimeout(150);
  const width = page.viewportSize()?.width ?? 0;
  await page.screenshot({ path: `${shots}/${width}-screens2-${name}.png`, fullPage: true });
}

describe("planning a month", () => {
  test("a monthly schedule that started last month posts its due entries on save", async () => {
    const { page, watch, context } = await openApp(h, { path: "#/recurring" });
    await page.getByRole("heading", { name: "Plan a regular payment" }).waitFor();
    await page.getByRole("button", { name: "Add schedule" }).click();
    const dialog = page.getByRole("dialog", { name: "Add schedule" });
    await dialog.getByLabel("Description").fill("Rent");
    await dialog.getByLabel("Amount (USD)").fill("1200");
    await dialog.getByLabel("First date").fill(iso(lastMonthFirst));
    await expect(dialog.getByLabel("Category").inputValue()).resolves.toBe("5");
    await expect(dialog.locator(".hint").innerText()).resolves.toBe(
      `2 entries will post now. Next due ${label(nextMonthFirst)}.`,
    );
    await shoot(page, "schedule-form");
    await dialog.getByRole("button", { name: "Save schedule" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Schedule saved").waitFor();

    const row = page.locator(".rule-row");
    await expect(row.innerText()).resolves.toContain(label(nextMonthFirst));
    await expect(row.innerText()).resolves.toContain("Housing · Monthly");
    // The next first of the month lies in the 30-day window unless today is the 1st of a long month.
    const windowEnd = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 30);
    const planned = nextMonthFirst <= windowEnd ? 1 : 0;
    await expect(page.getByText(`${planned} planned entries`).count()).resolves.toBe(1);

    const posted = await storeCall<{ date: string; amount: number; recurringId: string }[]>(
      page,
      "budget",
      "transactions",
    );
    expect(posted.map((t) => [t.date, t.amount])).toEqual([
      [iso(lastMonthFirst), 1200],
      [iso(thisMonthFirst), 1200],
    ]);
    expect(JSON.parse((await stored(page)) ?? "{}").transactions).toHaveLength(2);
    await shoot(page, "recurring");

    // Pausing keeps the history and shows the row as paused.
    await page.getByRole("button", { name: "Pause Rent" }).click();
    await expect(row.innerText()).resolves.toContain("Paused");
    await page.getByRole("button", { name: "Resume Rent" }).click();
    await page.getByText("Schedule resumed. Missed entries were skipped.").waitFor();

    // The posted entry of this month is on the Overview.
    await go(page, "#/");
    await page.getByRole("heading", { level: 1, name: "Overview" }).waitFor();
    await expect(page.locator("main").innerText()).resolves.toContain("Rent");
    expect(watch.violations).toEqual([]);
    expect(watch.errors).toEqual([]);
    await context.close();
  });

  test("a limit with rollover shows on Budgets and its spending on the Overview", async () => {
    const { page, watch, context } = await openApp(h, { path: "#/budgets" });
    await page.getByRole("heading", { name: "Monthly limits" }).waitFor();
    const housing = page.locator(".limit-line", { hasText: "Housing" });
    await housing.getByRole("button", { name: "Set limit" }).click();
    const dialog = page.getByRole("dialog", { name: "Edit category" });
    await dialog.getByLabel("Monthly limit (USD)").fill("500");
    await dialog.getByLabel("Carry unused funds and overspending forward").check();
    await dialog.getByLabel("Start carrying from").fill(iso(lastMonthFirst).slice(0, 7));
    await shoot(page, "category-dialog");
    await dialog.getByRole("button", { name: "Save category" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Category updated").waitFor();

    await storeCall(page, "budget", "addTransaction", {
      amount: 120,
      type: "expense",
      category: "5",
      description: "Repairs",
      date: iso(thisMonthFirst),
    });
    await expect(housing.innerText()).resolves.toContain("$120.00 spent of $1,000.00");
    await expect(housing.innerText()).resolves.toContain("$880.00 left");
    await expect(housing.innerText()).resolves.toContain("$500.00 base · $500.00 carried in");
    await expect(page.getByText("Limits with rollover").locator("..").innerText()).resolves.toContain("$1,000.00");
    await shoot(page, "budgets");

    await go(page, "#/");
    await page.getByRole("heading", { level: 1, name: "Overview" }).waitFor();
    const main = await page.locator("main").innerText();
    expect(main).toContain("Housing");
    expect(main).toContain("$120.00");
    expect(watch.violations).toEqual([]);
    expect(watch.errors).toEqual([]);
    await context.close();
  });

  test("the example budget opens from Help and closes again without reaching storage", async () => {
    const { page, watch, context } = await openApp(h, { path: "#/help" });
    await storeCall(page, "budget", "addTransaction", {
      amount: 42,
      type: "expense",
      category: "7",
      description: "Groceries",
      date: iso(thisMonthFirst),
    });
    const before = await stored(page);
    expect(before).toContain("Groceries");

    await page.getByRole("button", { name: "Explore example budget" }).click();
    await page.getByRole("button", { name: "Return to my budget" }).waitFor();
    await expect(storeCall(page, "budget", "demo")).resolves.toBe(true);
    await shoot(page, "help");

    // Changes made in the example stay in memory.
    await go(page, "#/recurring");
    const pause = page.getByRole("button", { name: /^Pause / }).first();
    await pause.click();
    await page.getByText("Schedule paused").waitFor();
    await go(page, "#/graph");
    await page.getByRole("heading", { name: "Spending by category" }).waitFor();
    await shoot(page, "graph");
    expect(await stored(page)).toBe(before);

    await go(page, "#/help");
    await page.getByRole("button", { name: "Return to my budget" }).click();
    await page.getByRole("button", { name: "Explore example budget" }).waitFor();
    await expect(storeCall(page, "budget", "demo")).resolves.toBe(false);
    const back = await storeCall<{ description: string }[]>(page, "budget", "transactions");
    expect(back.map((t) => t.description)).toEqual(["Groceries"]);
    expect(await stored(page)).toBe(before);
    expect(watch.violations).toEqual([]);
    expect(watch.errors).toEqual([]);
    await context.close();
  });

  test("a new budget's empty states show their own icon sizes", async () => {
    const { page, context } = await openApp(h, { path: "#/recurring" });
    for (const [path, size] of [
      ["#/recurring", 35],
      ["#/graph", 38],
    ] as const) {
      await go(page, path);
      const box = await page.locator(".empty > svg").boundingBox();
      expect([path, box?.width, box?.height]).toEqual([path, size, size]);
    }
    await context.close();
  });

  test.each([1330, 390])("screens at %i px", async (width) => {
    const { page, context } = await openApp(h, { path: "#/help", width, height: width > 600 ? 860 : 780 });
    await page.getByRole("button", { name: "Explore example budget" }).click();
    await page.getByRole("button", { name: "Return to my budget" }).waitFor();
    for (const [path, name] of [
      ["#/recurring", "recurring-example"],
      ["#/budgets", "budgets-example"],
      ["#/graph", "graph-example"],
      ["#/settings", "settings"],
      ["#/help", "help"],
    ]) {
      await go(page, path);
      await shoot(page, name);
      // The frame scrolls its content area, not the page.
      await page.evaluate(() => document.getElementById("content")?.scrollTo(0, 99999));
      await shoot(page, name + "-end");
      await page.evaluate(() => document.getElementById("content")?.scrollTo(0, 0));
    }
    await go(page, "#/graph");
    await page.locator(".node").nth(1).click();
    await expect(page.locator(".caption").innerText()).resolves.toMatch(/View \d+ transactions?/);
    await shoot(page, "graph-selected");
    await go(page, "#/recurring");
    await page.getByRole("button", { name: /^Edit / }).first().click();
    await page.getByRole("dialog", { name: "Edit schedule" }).waitFor();
    await shoot(page, "schedule-edit");
    await context.close();
  });
});
