// Screenshots of the Overview, the Transactions screen and the transaction
// form on the example budget, at the widths where their layout changes:
//   npx tsx e2e/screens-shots.ts   (after building the interface)
// They go to build/shots/screens-<width>-<name>.png.
import { mkdirSync } from "node:fs";
import { startHarness } from "./harness";

const widths = [1330, 900, 600, 390];
const out = "build/shots";
mkdirSync(out, { recursive: true });

const h = await startHarness();
try {
  for (const width of widths) {
    const context = await h.browser.newContext({ viewport: { width, height: width > 600 ? 860 : 800 } });
    const page = await context.newPage();
    page.on("pageerror", (e: Error) => console.error(String(e)));
    const shot = async (name: string, fullPage = true) => {
      await page.waitForTimeout(200);
      await page.screenshot({ path: `${out}/screens-${width}-${name}.png`, fullPage });
    };
    await page.goto(h.server.url + "#/");
    await page.getByText("Start with a paycheck or a bill.").waitFor();
    await shot("welcome", false);

    await page.goto(h.server.url + "?open=example#/");
    await page.getByText("Available after savings").waitFor();
    await shot("overview");
    await page.evaluate(() => document.getElementById("content")?.scrollTo(0, 99999));
    await shot("overview-end", false);
    await page.evaluate(() => document.getElementById("content")?.scrollTo(0, 0));
    const figure = page.locator(".cash-chart .figure");
    const box = await figure.boundingBox();
    if (box) await page.mouse.move(box.x + box.width * 0.62, box.y + box.height / 2);
    await page.locator(".cash-chart").screenshot({ path: `${out}/screens-${width}-chart.png` });
    await page.mouse.move(0, 0);

    // The middle of a month shows the actual line, the dashed forecast and the planned count.
    const mid = await context.newPage();
    await mid.clock.setFixedTime(new Date(2026, 2, 12, 10));
    await mid.goto(h.server.url + "?open=example#/");
    await mid.getByText("Available after savings").waitFor();
    await mid.waitForTimeout(200);
    await mid.screenshot({ path: `${out}/screens-${width}-overview-midmonth.png` });
    await mid.close();

    await page.evaluate(() => (location.hash = "#/transactions"));
    await page.locator(".filters").waitFor();
    await shot("transactions");
    await page.evaluate(() => document.getElementById("content")?.scrollTo(0, 99999));
    await shot("transactions-end", false);
    await page.getByRole("button", { name: "Select" }).click();
    await page.getByLabel("Period").selectOption("range");
    await shot("transactions-select", false);

    await page.locator(".list .entry-row").first().click();
    await page.getByRole("dialog").getByRole("heading", { name: "Edit transaction" }).waitFor();
    await shot("form", false);
    await context.close();
  }
} finally {
  await h.close();
}
