// axe-core over every screen and the dialogs, in light and dark, with the example
// budget shown (so lists, charts and limits are on the page) and with a new user's
// empty budget, and over the narrow layout. A new screen is one more line in
// `screens`; the first test fails until every route of the route table has its line.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type Harness } from "../harness";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** Route path and its page heading. */
const screens: [path: string, heading: string][] = [
  ["/", "Overview"],
  ["/transactions", "Transactions"],
  ["/receipts", "Receipts"],
  ["/budgets", "Budgets"],
  ["/recurring", "Recurring"],
  ["/graph", "Spending graph"],
  ["/connect", "Personal AI"],
  ["/data", "Import & export"],
  ["/settings", "Settings"],
  ["/help", "Help"],
];

/** Dialogs: the screen they open from, how, and their heading. */
const dialogs: [path: string, open: (page: Page) => Promise<void>, heading: string][] = [
  ["/", (page) => page.locator(".add-button").click(), "Add transaction"],
  ["/", (page) => page.locator(".search-button").click(), "Find a transaction"],
  ["/budgets", (page) => page.getByRole("button", { name: "Add category" }).click(), "Add category"],
  ["/recurring", (page) => page.getByRole("button", { name: "Add schedule" }).click(), "Add schedule"],
  ["/transactions", (page) => page.locator(".list .entry-row").first().click(), "Edit transaction"],
];

const themes = ["light", "dark"] as const;

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

interface Finding {
  id: string;
  targets: string[];
}

/** Runs axe on the page as it is now; each finding with the elements it names. */
async function audit(page: Page): Promise<Finding[]> {
  // Evaluated through the debugger, which the page's script policy does not govern.
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run(context: Document, options: object): Promise<any> } }).axe;
    const result = await axe.run(document, { resultTypes: ["violations"] });
    return result.violations.map((v: any) => ({
      id: v.id,
      targets: v.nodes.map((n: any) => String(n.target.join(" "))),
    }));
  });
}

async function show(page: Page, path: string, heading: string): Promise<void> {
  await page.evaluate((p) => (location.hash = "#" + p), path);
  await page.getByRole("heading", { level: 1, name: heading, exact: true }).waitFor();
  // Let transitions and late layout (charts) settle before colours are read.
  await page.waitForTimeout(200);
}

describe("accessibility", () => {
  test("every route of the route table is audited", () => {
    const table = readFileSync(new URL("../../ui/shell/routes.ts", import.meta.url), "utf8");
    const routed = [...table.matchAll(/\bpath: "(\/[^":]*)"/g)].map((m) => m[1]);
    expect(routed.length).toBeGreaterThan(0);
    expect(screens.map(([path]) => path).sort()).toEqual(routed.sort());
  });

  test.each(themes)("axe finds nothing on any screen or dialog in %s, example or empty budget", async (theme) => {
    // The scheme is set before the page opens, so no colour transition is caught halfway.
    const context = await h.browser.newContext({ viewport: { width: 1330, height: 890 }, colorScheme: theme });
    const { page, watch } = await openApp(h, { path: "#/help", context });
    const findings: Record<string, Finding[]> = {};
    const record = async (name: string) => {
      const found = await audit(page);
      if (found.length > 0) findings[name] = found;
    };
    await record("empty budget /help");
    await show(page, "/", "Overview");
    await record("empty budget /");

    await show(page, "/help", "Help");
    await page.getByRole("button", { name: "Explore example budget" }).click();
    await page.getByRole("button", { name: "Return to my budget" }).waitFor();
    for (const [path, heading] of screens) {
      await show(page, path, heading);
      await record("example " + path);
    }
    for (const [path, open, heading] of dialogs) {
      await show(page, path, screens.find(([p]) => p === path)![1]);
      await open(page);
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("heading", { name: heading }).waitFor();
      await page.waitForTimeout(200);
      await record("dialog " + heading);
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
    }

    // The narrow layout, with its navigation dialog.
    await page.setViewportSize({ width: 390, height: 844 });
    await show(page, "/", "Overview");
    await record("390 px /");
    await page.getByRole("button", { name: "Open navigation" }).click();
    await page.getByRole("dialog").waitFor();
    await page.waitForTimeout(200);
    await record("390 px navigation");
    expect(findings).toEqual({});
    expect(watch.errors).toEqual([]);
    await context.close();
  });
});
