import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type Harness } from "../harness";

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

const rootState = (page: import("playwright-core").Page) =>
  page.evaluate(() => ({
    theme: document.documentElement.dataset.theme,
    palette: document.documentElement.dataset.palette,
    chrome: document.documentElement.dataset.chrome,
    paper: getComputedStyle(document.body).backgroundColor,
  }));

describe("appearance", () => {
  test("dark mode, a palette and a window style are remembered across a reload", async () => {
    const { page, watch, context } = await openApp(h, { path: "#/settings" });
    await expect(rootState(page)).resolves.toMatchObject({ theme: "light", palette: "macos-system" });
    await page.getByRole("group", { name: "Appearance" }).getByRole("button", { name: "Dark" }).click();
    await page.getByLabel("Palette").selectOption("nord");
    await page.getByLabel("Window style").selectOption("squared");
    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Settings" }).waitFor();
    await expect(rootState(page)).resolves.toEqual({
      theme: "obsidian",
      palette: "nord",
      chrome: "squared",
      paper: "rgb(46, 52, 64)",
    });
    await expect(
      page.getByRole("group", { name: "Appearance" }).getByRole("button", { name: "Dark" }).getAttribute("aria-pressed"),
    ).resolves.toBe("true");
    expect(watch.violations).toEqual([]);
    await context.close();
  });

  test("'Follow device' follows the platform's colour scheme while running", async () => {
    const { page, context } = await openApp(h);
    await page.emulateMedia({ colorScheme: "dark" });
    await expect.poll(() => rootState(page).then((s) => s.theme)).toBe("obsidian");
    await page.emulateMedia({ colorScheme: "light" });
    await expect.poll(() => rootState(page).then((s) => s.theme)).toBe("light");
    await context.close();
  });
});
