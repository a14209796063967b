// Local storage in Chromium: the largest working ledger one commit can store,
// the time of one commit (adding a transaction) at several sizes, and the time
// from navigation to the frame being ready. Builds the interface first.
import { execFileSync } from "node:child_process";
import { join } from "node:path";

const dir = join(process.cwd(), "build", "bench-ui");
process.env.PLUMO_UI_DIR = dir;
execFileSync("npx", ["vite", "build", "--config", "ui/vite.config.ts", "--outDir", dir, "--emptyOutDir", "--logLevel", "warn"], {
  stdio: "inherit",
});
const { startHarness } = await import("../e2e/harness");
type Page = import("playwright-core").Page;

const saveFailed = "Could not save this change. Check available device storage and export your budget.";

/** Replaces the working ledger by one with n transactions (built in the page); the commit's error or "". */
function commitSize(page: Page, n: number): Promise<string> {
  return page.evaluate((n) => {
    const budget = (window as any).__plumoStores.get("budget");
    const words = ["Groceries", "Coffee", "Rent", "Fuel", "Lunch with team", "Pharmacy", "Train pass", "Books"];
    const transactions = [];
    for (let i = 0; i < n; i++) {
      const expense = i % 5 !== 0;
      transactions.push({
        id: crypto.randomUUID(),
        amount: Math.round(((i * 7919) % 50000) + 100) / 100,
        type: expense ? "expense" : "income",
        category: expense ? String(5 + (i % 8)) : String(1 + (i % 4)),
        description: words[i % words.length] + " " + (i % 997),
        date: `20${String(10 + (i % 16)).padStart(2, "0")}-${String(1 + (i % 12)).padStart(2, "0")}-${String(1 + (i % 28)).padStart(2, "0")}`,
        isRecurring: false,
      });
    }
    try {
      budget.commit({ ...budget.data, transactions });
      return "";
    } catch (e) {
      return (e as Error).message;
    }
  }, n);
}

/** Median time of one addTransaction, in ms. */
function commitTime(page: Page, runs = 7): Promise<number> {
  return page.evaluate((runs) => {
    const budget = (window as any).__plumoStores.get("budget");
    const times: number[] = [];
    for (let i = 0; i < runs; i++) {
      const t0 = performance.now();
      budget.addTransaction({ amount: 3.5, type: "expense", category: "7", description: "Bench", date: "2025-06-01" });
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    return times[runs >> 1];
  }, runs);
}

async function readyTime(page: Page, url: string, runs = 5): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    await page.goto(url);
    await page.getByRole("heading", { level: 1 }).waitFor();
    times.push(await page.evaluate(() => performance.getEntriesByName("plumo-ready")[0]?.startTime ?? NaN));
  }
  times.sort((a, b) => a - b);
  return times[runs >> 1];
}

const h = await startHarness();
try {
  const context = await h.browser.newContext({ viewport: { width: 1330, height: 890 } });
  const page = await context.newPage();
  const fmt = (ms: number) => ms.toFixed(1) + " ms";
  const emptyReady = await readyTime(page, h.server.url);

  // The largest size a commit can store: grow, then bisect.
  let ok = 1000;
  let bad = 0;
  for (const n of [8000, 16_000, 32_000, 50_000]) {
    const error = await commitSize(page, n);
    if (error === saveFailed) {
      bad = n;
      break;
    }
    if (error) throw new Error(error);
    ok = n;
  }
  if (bad) {
    while (bad - ok > 50) {
      const mid = (ok + bad) >> 1;
      if ((await commitSize(page, mid)) === "") ok = mid;
      else bad = mid;
    }
  }
  const largest = ok;

  // At the quota the failure shows its message and the stored copy is kept.
  const storedBefore = await page.evaluate(() => localStorage.getItem("plumobudget.ledger.v1")?.length ?? 0);
  let failureKept = "not reached (the record limit comes first)";
  if (bad) {
    const stored = await page.evaluate(() => localStorage.getItem("plumobudget.ledger.v1"));
    const error = await commitSize(page, bad + 1000);
    const after = await page.evaluate(() => localStorage.getItem("plumobudget.ledger.v1"));
    const shown = await page.getByRole("alert").filter({ hasText: saveFailed }).count();
    failureKept = error === saveFailed && after === stored && shown === 1 ? "message shown, stored ledger kept" : "FAILED";
  }

  const rows: [string, string][] = [];
  for (const n of [1000, 10_000, largest - 10]) {
    await page.goto(h.server.url);
    await page.getByRole("heading", { level: 1 }).waitFor();
    if ((await commitSize(page, n)) !== "") throw new Error(`could not store ${n} transactions`);
    rows.push([`commit (add a transaction) at ${n.toLocaleString("en-US")} transactions`, fmt(await commitTime(page))]);
  }
  const fullReady = await readyTime(page, h.server.url);

  const line = (name: string, value: string) => console.log(name.padEnd(50), value);
  line("largest ledger one commit can store", `${largest.toLocaleString("en-US")} transactions (${storedBefore.toLocaleString("en-US")} characters stored)`);
  line("quota failure path", failureKept);
  for (const [name, value] of rows) line(name, value);
  line("navigation to ready, empty ledger", fmt(emptyReady));
  line(`navigation to ready, ${(largest - 10 + 7).toLocaleString("en-US")} transactions`, fmt(fullReady));
  await context.close();
} finally {
  await h.close();
}
