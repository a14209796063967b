import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, storeCall, type Harness } from "../harness";

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

const heading = (page: import("playwright-core").Page) => page.getByRole("heading", { level: 1 });

describe("routes, month and dialogs", () => {
  test("every sidebar link leads to its screen, heading and title", async () => {
    const { page, watch, context } = await openApp(h);
    const nav = page.getByRole("navigation", { name: "Main navigation" });
    const table: [string, string, boolean][] = [
      ["Transactions", "#/transactions", true],
      ["Receipts", "#/receipts", false],
      ["Budgets", "#/budgets", true],
      ["Recurring", "#/recurring", false],
      ["Spending graph", "#/graph", true],
      ["Personal AI", "#/connect", true],
      ["Import & export", "#/data", false],
      ["Settings", "#/settings", false],
      ["Help", "#/help", false],
      ["Overview", "#/", true],
    ];
    for (const [name, hash, month] of table) {
      await nav.getByRole("link", { name, exact: true }).click();
      await heading(page).filter({ hasText: name }).waitFor();
      expect(new URL(page.url()).hash).toBe(hash);
      await expect(page.title()).resolves.toBe(name + " · Plumo Budget");
      await expect(nav.getByRole("link", { name, exact: true }).getAttribute("aria-current")).resolves.toBe("page");
      await expect(page.getByRole("button", { name: "Next month" }).count()).resolves.toBe(month ? 1 : 0);
    }
    expect(watch.violations).toEqual([]);
    await context.close();
  });

  test("the alias and unknown paths", async () => {
    const { page, context } = await openApp(h, { path: "#/insights" });
    await heading(page).filter({ hasText: "Spending graph" }).waitFor();
    expect(new URL(page.url()).hash).toBe("#/insights");
    await expect(
      page.getByRole("link", { name: "Spending graph" }).getAttribute("aria-current"),
    ).resolves.toBe("page");
    await page.goto(h.server.url + "#/nowhere");
    await heading(page).filter({ hasText: "Overview" }).waitFor();
    expect(new URL(page.url()).hash).toBe("#/");
    await expect(page.title()).resolves.toBe("Overview · Plumo Budget");
    await context.close();
  });

  test("the month stepper moves the month and 'This month' brings it back", async () => {
    const { page, context } = await openApp(h);
    const current = await storeCall<string>(page, "workspace", "month");
    const label = (month: string) =>
      new Date(Number(month.slice(0, 4)), Number(month.slice(5, 7)) - 1, 1).toLocaleString("en-US", {
        month: "long",
        year: "numeric",
      });
    const period = page.locator(".period");
    await expect(period.innerText()).resolves.toContain(label(current));
    await expect(page.getByRole("button", { name: "This month" }).count()).resolves.toBe(0);

    await page.getByRole("button", { name: "Next month" }).click();
    await page.getByRole("button", { name: "Next month" }).click();
    await page.getByRole("button", { name: "Previous month" }).click();
    const next = await storeCall<string>(page, "workspace", "month");
    expect(next > current).toBe(true);
    await expect(period.innerText()).resolves.toContain(label(next));

    // The month survives a change of screen; the field picks a month directly.
    await page.getByRole("link", { name: "Budgets" }).click();
    await heading(page).filter({ hasText: "Budgets" }).waitFor();
    await expect(period.innerText()).resolves.toContain(label(next));
    await page.getByLabel("Budget month").fill("2031-07");
    await expect(period.innerText()).resolves.toContain("July 2031");

    await page.getByRole("button", { name: "This month" }).click();
    await expect(period.innerText()).resolves.toContain(label(current));
    await expect(page.getByRole("button", { name: "This month" }).count()).resolves.toBe(0);
    await context.close();
  });

  test("shortcuts open dialogs, one at a time, and Escape closes them", async () => {
    const { page, watch, context } = await openApp(h);
    await page.keyboard.press("Control+k");
    const search = page.getByRole("dialog", { name: "Find a transaction" });
    await search.waitFor();
    await expect(page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).resolves.toBe(
      "Search all months",
    );
    await expect(search.innerText()).resolves.toContain("Recent transactions · up to 40 entries");
    await expect(search.innerText()).resolves.toContain("No matching transactions.");
    // With a dialog open the shortcuts open nothing else.
    await page.keyboard.press("Control+Shift+N");
    await expect(page.getByRole("dialog").count()).resolves.toBe(1);
    await page.keyboard.press("Escape");
    await expect(page.getByRole("dialog").count()).resolves.toBe(0);

    await page.keyboard.press("Control+Shift+N");
    await page.getByRole("dialog", { name: "Add transaction" }).waitFor();
    await page.getByRole("button", { name: "Close" }).click();
    await expect(page.getByRole("dialog").count()).resolves.toBe(0);

    // A change of route closes an open dialog.
    await page.getByRole("button", { name: "Search transactions" }).click();
    await search.waitFor();
    await page.evaluate(() => (location.hash = "#/help"));
    await heading(page).filter({ hasText: "Help" }).waitFor();
    await expect(page.getByRole("dialog").count()).resolves.toBe(0);
    expect(watch.violations).toEqual([]);
    await context.close();
  });

  test("narrow windows open the navigation as a dialog that closes on a choice", async () => {
    const { page, context } = await openApp(h, { width: 390, height: 780 });
    await expect(page.getByRole("button", { name: "Toggle sidebar" }).isVisible()).resolves.toBe(false);
    await page.getByRole("button", { name: "Open navigation" }).click();
    const dialog = page.getByRole("dialog", { name: "Navigation" });
    await dialog.waitFor();
    await dialog.getByRole("link", { name: "Recurring" }).click();
    await heading(page).filter({ hasText: "Recurring" }).waitFor();
    await expect(page.getByRole("dialog").count()).resolves.toBe(0);
    await context.close();
  });

  test("the example budget from the switcher and back", async () => {
    const { page, context } = await openApp(h);
    const switcher = page.getByRole("button", { name: /On this device/ });
    const popupItem = page.getByRole("button", { name: "Example budget", exact: true });
    // Escape, a press outside and focus moving away each close the popup.
    await switcher.click();
    await popupItem.waitFor();
    await page.keyboard.press("Escape");
    await expect(popupItem.count()).resolves.toBe(0);
    await switcher.click();
    await page.getByRole("heading", { level: 1 }).click();
    await expect(popupItem.count()).resolves.toBe(0);
    await switcher.click();
    await expect(switcher.getAttribute("aria-expanded")).resolves.toBe("true");
    await page.getByRole("link", { name: "Overview" }).focus();
    await expect(popupItem.count()).resolves.toBe(0);
    await switcher.click();
    await popupItem.click();
    await page.getByRole("button", { name: "Example", exact: true }).waitFor();
    await expect(page.locator(".notice.sample").innerText()).resolves.toContain("Example budget");
    await page.getByRole("button", { name: "Use my budget" }).click();
    await page.getByRole("button", { name: "Local only" }).waitFor();
    await expect(page.evaluate(() => localStorage.getItem("plumobudget.ledger.v1"))).resolves.toBeNull();
    await context.close();
  });
});

describe("native menu commands", () => {
  test("menu events from a desktop bridge navigate and open dialogs, and wait while a dialog is open", async () => {
    const context = await h.browser.newContext({ viewport: { width: 1330, height: 890 } });
    // A stand-in for the desktop window's bridge: it records calls and answers listen with an id.
    await context.addInitScript(`
      window.__bridgeCalls = [];
      window.webkit = { messageHandlers: { plumo: { postMessage: async (m) => {
        window.__bridgeCalls.push(m.cmd + " " + JSON.stringify(m.args));
        return { ok: true, value: m.cmd === "plugin:event|listen" ? 7 : null };
      } } } };
    `);
    const { page, watch } = await openApp(h, { context });
    await expect.poll(() => page.evaluate(() => (window as any).__bridgeCalls)).toContain(
      'plugin:event|listen {"event":"menu-event"}',
    );
    const menu = (id: string) =>
      page.evaluate((id) => (window as any).__plumoEvent({ event: "menu-event", payload: id }), id);

    await menu("menu-navigate-insights");
    await heading(page).filter({ hasText: "Spending graph" }).waitFor();
    await menu("menu-export");
    await heading(page).filter({ hasText: "Import & export" }).waitFor();
    await menu("menu-add-income");
    await page.getByRole("dialog", { name: "Add transaction" }).waitFor();
    await menu("menu-about");
    await page.waitForTimeout(100);
    await expect(heading(page).innerText()).resolves.toBe("Import & export");
    await page.keyboard.press("Escape");
    await menu("menu-about");
    await heading(page).filter({ hasText: "Help" }).waitFor();
    expect(watch.violations).toEqual([]);
    await context.close();
  });
});
