import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, storeCall, type Harness } from "../harness";

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

describe("start and storage", () => {
  test("first start shows the empty personal budget with the default categories", async () => {
    const { page, watch, context } = await openApp(h);
    await expect(page.title()).resolves.toBe("Overview · Plumo Budget");
    await page.getByRole("button", { name: /Personal budget/ }).waitFor();
    await expect(page.getByRole("navigation", { name: "Main navigation" }).innerText()).resolves.toContain(
      "On this device · USD",
    );
    await expect(page.getByRole("button", { name: "Local only" }).count()).resolves.toBe(1);

    const names = await storeCall<{ name: string }[]>(page, "category", "categories");
    expect(names.map((c) => c.name)).toEqual([
      "Salary", "Freelance", "Investments", "Other Income", "Housing", "Transportation", "Food & Dining",
      "Utilities", "Healthcare", "Entertainment", "Shopping", "Other Expenses", "Emergency Fund",
      "Retirement Savings", "Investment Account", "Down Payment Fund", "General Savings",
    ]);
    await expect(storeCall(page, "budget", "transactions")).resolves.toEqual([]);
    // Loading writes nothing; only the appearance defaults are stored.
    const stored = await page.evaluate(() => ({ ...localStorage }));
    expect(stored).toEqual({
      "plumobudget.chrome": "native-glass",
      "plumobudget.palette": "macos-system",
      "plumobudget.mode": "system",
    });
    expect(watch.violations).toEqual([]);
    expect(watch.errors).toEqual([]);
    await context.close();
  });

  test("a change survives a reload", async () => {
    const { page, watch, context } = await openApp(h);
    await storeCall(page, "budget", "addTransaction", {
      amount: 12.5,
      type: "expense",
      category: "7",
      description: "Bakery <b>bread</b>",
      date: "2025-03-04",
    });
    const rule = await storeCall<{ id: string }>(page, "budget", "addRecurringTransaction", {
      amount: 900,
      type: "expense",
      category: "5",
      description: "Rent",
      startDate: "2199-01-01",
      frequency: "monthly",
    });
    const recurring = page.getByRole("link", { name: /Recurring/ });
    await expect(recurring.innerText()).resolves.toMatch(/Recurring\s+1/);

    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Overview" }).waitFor();
    await expect(recurring.innerText()).resolves.toMatch(/Recurring\s+1/);
    await expect(storeCall(page, "budget", "getRecurringTransactionById", rule.id)).resolves.toMatchObject({
      description: "Rent",
    });

    // The search dialog lists the entry; its text is shown as text, not markup.
    await page.keyboard.press("Control+k");
    const dialog = page.getByRole("dialog", { name: "Find a transaction" });
    await dialog.waitFor();
    await expect(dialog.getByRole("button", { name: /Bakery <b>bread<\/b>/ }).innerText()).resolves.toContain(
      "Mar 4, 2025 · Food & Dining",
    );
    await expect(dialog.locator("b b").count()).resolves.toBe(0);
    expect(watch.violations).toEqual([]);
    await context.close();
  });

  test("the page runs under the content security policy", async () => {
    const { page, watch, context } = await openApp(h, { path: "#/settings" });
    const response = await page.request.get(h.server.url);
    expect(response.headers()["content-security-policy"]).toBe(h.server.policy);
    expect(h.server.policy).toMatch(/^default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; /);
    // The policy is enforced and its violations reach the watch: an inline
    // script does not run.
    await page.evaluate(() => {
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true";
      document.head.append(script);
    });
    await expect.poll(() => watch.violations.length).toBeGreaterThan(0);
    await expect(page.evaluate(() => "__inlineRan" in window)).resolves.toBe(false);
    watch.violations.length = 0;
    for (const path of ["#/", "#/transactions", "#/graph", "#/help", "#/data"]) {
      await page.goto(h.server.url + path);
      await page.getByRole("heading", { level: 1 }).waitFor();
    }
    await page.waitForTimeout(300);
    expect(watch.violations).toEqual([]);
    expect(watch.errors).toEqual([]);
    await context.close();
  });

  test("the browser build registers its service worker and opens offline after one visit", async () => {
    const { page, context, watch } = await openApp(h);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.getByRole("heading", { level: 1 }).waitFor();
    await expect(page.evaluate(() => navigator.serviceWorker.controller !== null)).resolves.toBe(true);
    await context.setOffline(true);
    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Overview" }).waitFor();
    await expect(page.getByText("Offline mode is unavailable.", { exact: false }).count()).resolves.toBe(0);
    // A screen never visited before loads from the stored files too.
    await page.getByRole("link", { name: "Help" }).click();
    await page.getByRole("heading", { level: 1, name: "Help" }).waitFor();
    expect(watch.violations).toEqual([]);
    await context.close();
  });
});
