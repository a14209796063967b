// Personal AI in a plain browser: the summary prompt, the two saved files and
// the hand-made connector setup, as a new user meets them.
import { readFile } from "node:fs/promises";
import { afterAll, beforeAll, expect, test } from "vitest";
import { parse as parseToml } from "smol-toml";
import { openApp, startHarness, type Harness } from "../harness";

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

test("preview, copy and save the summary, save the connector, generate a setup", async () => {
  const context = await h.browser.newContext({ viewport: { width: 1330, height: 890 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: h.server.url });
  const { page, watch } = await openApp(h, { path: "?open=example#/connect", context });
  await page.getByText("Posted totals").waitFor();

  // The preview follows the choices; names appear only when asked for.
  await page.getByText("Preview exact prompt").click();
  const preview = page.locator("pre.prompt");
  await expect.poll(() => preview.textContent()).toContain('"category": "Category 1"');
  await page.getByLabel("Include category names").check();
  await page.getByLabel("Include six months of totals").check();
  await expect.poll(() => preview.textContent()).toContain('"history"');
  const shown = (await preview.textContent())!;
  expect(shown).not.toContain('"Category 1"');

  await page.getByRole("button", { name: "Copy prompt" }).click();
  await page.getByText("Copied to clipboard").waitFor();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(shown);

  const snapshotSaved = page.waitForEvent("download");
  await page.getByRole("button", { name: "Save snapshot" }).click();
  const snapshot = await snapshotSaved;
  expect(snapshot.suggestedFilename()).toBe("plumo-summary.json");
  const snapshotText = await readFile((await snapshot.path())!, "utf8");
  expect(shown.endsWith("\n\n" + snapshotText)).toBe(true);
  expect(JSON.parse(snapshotText).format).toBe("plumobudget.summary.v1");

  await page.getByText("Advanced setup · local MCP").click();
  const scriptSaved = page.waitForEvent("download");
  await page.getByRole("button", { name: "Save MCP connector" }).click();
  const script = await scriptSaved;
  expect(script.suggestedFilename()).toBe("plumobudget-mcp.cjs");
  expect(await readFile((await script.path())!, "utf8")).toContain("plumobudget");

  // A relative folder cannot be copied; full paths give a configuration that reads back.
  const copyConfig = page.getByRole("button", { name: "Copy configuration" });
  await page.getByLabel("Read and edit my budget CSV").check();
  await page.getByLabel("Connector folder").fill("tools/ai");
  await page.getByText("Use full paths on this computer, including the CSV filename.").waitFor();
  expect(await copyConfig.isDisabled()).toBe(true);
  await page.getByLabel("Connector folder").fill("/home/ana/AI tools/");
  await page.getByLabel("Budget CSV path").fill("/home/ana/Budget “2026”.csv");
  expect(await copyConfig.isDisabled()).toBe(false);
  const config = (await page.getByLabel("Configuration text").textContent())!;
  expect(parseToml(config)).toEqual({
    mcp_servers: {
      plumobudget: {
        command: "node",
        args: ["/home/ana/AI tools/plumobudget-mcp.cjs", "--ledger", "/home/ana/Budget “2026”.csv", "--write"],
      },
    },
  });
  await copyConfig.click();
  await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(config);

  expect(watch.violations).toEqual([]);
  expect(watch.errors).toEqual([]);
  await context.close();
});

test("the panels beside the taller summary stay one gap apart, and the layout holds when a panel opens", async () => {
  const { page, context } = await openApp(h, { path: "?open=example#/connect", width: 1330 });
  await page.getByText("Posted totals").waitFor();
  const right = async () =>
    page.evaluate(() => {
      const grid = document.querySelector(".connect")!;
      const gap = parseFloat(getComputedStyle(grid).rowGap);
      const boxes = [...grid.children].filter((e) => !e.classList.contains("lead")).map((e) => e.getBoundingClientRect());
      return { gap, spaces: boxes.slice(1).map((b, i) => Math.round(b.top - boxes[i].bottom)) };
    });
  const closed = await right();
  expect(closed.spaces).toEqual([closed.gap]);
  await page.getByText("Advanced setup · local MCP").click();
  expect((await right()).spaces).toEqual([closed.gap]);
  await context.close();
});
