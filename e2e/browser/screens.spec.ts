// A new user's first expense, end to end in Chromium: added from the Overview
// with the keyboard shortcut, seen in the totals, the chart and the
// Transactions screen, then edited and deleted. And the month screens at the
// widths where their layout changes must not run off the side.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openApp, startHarness, storeCall, type Harness } from "../harness";

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(async () => {
  await h?.close();
});

const minus = "\u2212";
const toast = (page: Page) => page.locator(".toast, [role='status']").filter({ hasText: /Transaction|deleted/ });

describe("first expense", () => {
  it("adds, shows, edits and deletes an expense", async () => {
    const { page, context, watch } = await openApp(h);
    await page.getByText("Start with a paycheck or a bill.").waitFor();

    await page.keyboard.press("Control+Shift+N");
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("heading", { name: "Add transaction" }).waitFor();
    const amount = dialog.getByLabel("Amount (USD)");
    expect(await amount.evaluate((el: Element) => el === document.activeElement)).toBe(true);
    expect(await dialog.getByRole("button", { name: "Expense" }).getAttribute("aria-pressed")).toBe("true");
    await page.keyboard.type("42.5");
    await dialog.getByLabel("Description").fill("Bookshop");
    await dialog.getByLabel("Category").selectOption({ label: "Shopping" });
    await dialog.getByLabel("Description").press("Enter");
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => toast(page).first().textContent()).toContain("Transaction added");

    // Totals, chart and recent list on the Overview.
    await page.getByText("Available after savings").waitFor();
    expect(await page.locator(".big").textContent()).toBe("-$42.50");
    expect(await page.locator(".strip-item").nth(1).textContent()).toContain("$42.50");
    const slider = page.getByLabel("Inspect day on chart");
    expect(await slider.getAttribute("aria-valuetext")).toMatch(/ -\$42\.50$/);
    expect(await page.locator(".cash-chart path.area").count()).toBe(1);
    await page.getByRole("button", { name: "Spending", exact: true }).click();
    expect(await slider.getAttribute("aria-valuetext")).toMatch(/ \$42\.50$/);
    expect(await page.locator(".recent .entry-row").first().textContent()).toContain("Bookshop");

    // The Transactions screen lists it; edit it there.
    await page.getByRole("link", { name: "Transactions" }).first().click();
    await page.getByRole("heading", { level: 1, name: "Transactions" }).waitFor();
    const row = page.locator(".list .entry-row").filter({ hasText: "Bookshop" });
    expect(await row.locator(".value").textContent()).toContain(minus + "$42.50");
    expect(await page.locator(".count").textContent()).toBe("1 entry");
    await row.click();
    await dialog.getByRole("heading", { name: "Edit transaction" }).waitFor();
    expect(await dialog.getByLabel("Amount (USD)").inputValue()).toBe("42.50");
    await dialog.getByLabel("Amount (USD)").fill("40");
    await dialog.getByRole("button", { name: "Save changes" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await row.locator(".value").textContent()).toContain(minus + "$40.00");
    expect(await page.locator(".ledger-totals").textContent()).toContain("Spent $40.00");

    // Delete it through the confirmation.
    await row.click();
    await dialog.getByRole("button", { name: "Delete transaction" }).click();
    await dialog.getByRole("heading", { name: "Delete this transaction?" }).waitFor();
    expect(await dialog.textContent()).toContain("Bookshop · $40.00 on ");
    await dialog.getByRole("button", { name: "Delete transaction" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("No transactions this month").waitFor();
    await page.getByRole("link", { name: "Overview" }).first().click();
    await page.getByText("Start with a paycheck or a bill.").waitFor();

    expect(watch.errors).toEqual([]);
    expect(watch.violations).toEqual([]);
    await context.close();
  });
});

describe("large totals", () => {
  // Amounts at the record limit; every total must show whole and apart from its neighbours.
  for (const width of [390, 600, 1330]) {
    it(`stay readable at ${width} px in the Overview strip and the Budgets totals`, async () => {
      const { page, context } = await openApp(h, { width, height: 860 });
      const today = await page.evaluate(() => new Date().toLocaleDateString("en-CA"));
      for (const [amount, type, category] of [[999_999_999.99, "income", "1"], [123_456_789.12, "expense", "5"], [876_543_210.98, "savings", "13"]] as const) {
        await storeCall(page, "budget", "addTransaction", { amount, type, category, description: "Big", date: today });
      }
      await storeCall(page, "category", "updateCategory", "5", { budgetLimit: 999_999_999.99 });
      for (const [path, amounts] of [["#/", ".strip-item b"], ["#/budgets", ".limit-strip b, .figures b"]]) {
        await page.evaluate((p: string) => (location.hash = p), path);
        await page.locator(amounts).first().waitFor();
        const faults = await page.evaluate((selector: string) => {
          const shown = [...document.querySelectorAll<HTMLElement>(selector)];
          const cut = shown.filter((b) => b.scrollWidth > b.clientWidth + 1 || b.getBoundingClientRect().right > document.documentElement.clientWidth);
          const boxes = shown.map((b) => b.getBoundingClientRect());
          const overlaps = boxes.flatMap((a, i) =>
            boxes.slice(i + 1).filter((b) => a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1),
          );
          return { cut: cut.map((b) => b.textContent), overlaps: overlaps.length };
        }, amounts);
        expect(faults, path).toEqual({ cut: [], overlaps: 0 });
      }
      await context.close();
    });
  }
});

describe("dialogs", () => {
  it("a double click on Save transaction saves once and opens no row beneath; focus goes back to the opener", async () => {
    const { page, context, watch } = await openApp(h, { path: "?open=example#/transactions" });
    await page.locator(".list .entry-row").first().waitFor();
    const before = await page.locator(".count").textContent();
    const add = page.locator(".add-button");
    await add.click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Amount (USD)").fill("3");
    await dialog.getByLabel("Description").fill("Double");
    const save = await dialog.getByRole("button", { name: "Save transaction" }).boundingBox();
    const x = save!.x + save!.width / 2;
    const y = save!.y + save!.height / 2;
    await page.mouse.dblclick(x, y);
    await expect.poll(() => toast(page).first().textContent()).toContain("Transaction added");
    await page.waitForTimeout(300);
    expect(await dialog.count()).toBe(0);
    // What the second click met once the dialog was gone: the ledger list.
    expect(await page.evaluate(([px, py]) => !!document.elementFromPoint(px, py)?.closest(".entry-row, .list"), [x, y])).toBe(true);
    expect(await page.locator(".count").textContent()).not.toBe(before);
    expect(await add.evaluate((el) => el === document.activeElement)).toBe(true);

    // Escape from a row's edit dialog gives the focus back to that row.
    const row = page.locator(".list .entry-row").nth(1);
    await row.focus();
    await page.keyboard.press("Enter");
    await dialog.getByRole("heading", { name: "Edit transaction" }).waitFor();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(await row.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(watch.errors).toEqual([]);
    await context.close();
  });
});

describe("narrow navigation", () => {
  it("gives the focus back to its button after a link or Escape", async () => {
    const { page, context } = await openApp(h, { width: 390, height: 844 });
    const opener = page.getByRole("button", { name: "Open navigation" });
    const focused = () => opener.evaluate((el) => el === document.activeElement);
    await opener.click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("link", { name: "Budgets" }).click();
    await page.getByRole("heading", { level: 1, name: "Budgets" }).waitFor();
    await dialog.waitFor({ state: "detached" });
    expect(await focused()).toBe(true);
    await opener.click();
    await dialog.waitFor();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(await focused()).toBe(true);
    await context.close();
  });
});

describe("layout at the breakpoints", () => {
  // 1000: a window that still has the sidebar beside the content.
  for (const width of [1330, 1000, 900, 600, 390]) {
    it(`fits ${width} px without sideways scrolling or cut filter texts`, async () => {
      const { page, context, watch } = await openApp(h, { path: "?open=example#/", width, height: 860 });
      await page.getByText("Available after savings").waitFor();
      for (const path of ["#/", "#/transactions"]) {
        await page.evaluate((p: string) => (location.hash = p), path);
        await page.locator(path === "#/" ? ".cash-chart" : ".filters").waitFor();
        const overflow = await page.evaluate(() => {
          const main = document.getElementById("content") ?? document.documentElement;
          const wide = [...main.querySelectorAll<HTMLElement>(".panel, .filters, .bar, .ledger-totals")].filter(
            (el) => el.getBoundingClientRect().right > document.documentElement.clientWidth + 1,
          );
          return { page: document.documentElement.scrollWidth - document.documentElement.clientWidth, wide: wide.length };
        });
        expect(overflow, path).toEqual({ page: 0, wide: 0 });
      }
      // Every filter control shows its whole text: the search placeholder and each choice.
      const cut = await page.evaluate(() => {
        const controls = [...document.querySelectorAll<HTMLInputElement | HTMLSelectElement>(".filters input, .filters select")];
        return controls
          .filter((el) => {
            const style = getComputedStyle(el);
            const probe = document.createElement("span");
            probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;font:" + style.font;
            probe.textContent = el instanceof HTMLSelectElement ? el.selectedOptions[0].text : el.placeholder;
            document.body.append(probe);
            const text = probe.getBoundingClientRect().width;
            probe.remove();
            const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
            // A choice also holds its arrow, about 20 px.
            return text > room - (el instanceof HTMLSelectElement ? 20 : 0);
          })
          .map((el) => el.getAttribute("aria-label"));
      });
      expect(cut).toEqual([]);
      expect(watch.errors).toEqual([]);
      await context.close();
    });
  }
});
