// How fast the Overview and the Transactions screen answer on large ledgers, in
// Chromium on the built interface: a ledger of 10,000 transactions and the
// largest one that local storage holds. Each time runs from the action to the
// patched and laid-out page (the next task after Vue's update, plus a forced
// layout), so it includes the store's commit and the month summary.
//   npx tsx bench/screens.bench.ts
import { execFileSync } from "node:child_process";
import { cpus, loadavg } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { launchChromium } from "../e2e/harness";
import { startServer } from "../e2e/server";
import { createDefaultCategories } from "../ui/core/records";
import { formatMs, printTable } from "./timing";

const repo = resolve(fileURLToPath(new URL("..", import.meta.url)));
const uiDir = join(repo, "build", "bench-ui");
const key = "plumobudget.ledger.v1";
const target = 100;

const words = ["Groceries", "Coffee", "Rent", "Fuel", "Pharmacy", "Books", "Cinema", "Lunch", "Internet", "Shoes"];
const people = ["", "", "", "Sam", "Kids", "Shared"];
const expenseCats = ["5", "6", "7", "8", "9", "10", "11", "12"];

function pad(n: number) {
  return String(n).padStart(2, "0");
}

/** A stored ledger of n transactions over the 36 months up to today's month. */
function ledgerText(n: number, today: Date): string {
  const transactions = [];
  for (let i = 0; i < n; i++) {
    const back = i % 36;
    const d = new Date(today.getFullYear(), today.getMonth() - back, 1 + (i % 28));
    const kind = i % 10 === 0 ? "income" : i % 10 === 1 ? "savings" : "expense";
    const t: Record<string, unknown> = {
      id: "b" + i.toString(36).padStart(6, "0") + "-0000-4000-8000-000000000000",
      amount: kind === "income" ? 2500 + (i % 7) * 10 : Math.round(((i * 37) % 20000) + 101) / 100,
      type: kind,
      category: kind === "income" ? "1" : kind === "savings" ? "13" : expenseCats[i % expenseCats.length],
      description: words[i % words.length] + " " + (i % 97),
      date: d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()),
      isRecurring: false,
    };
    if (i % 4 === 0) t.tags = ["t" + (i % 13)];
    if (people[i % people.length]) t.person = people[i % people.length];
    if (kind === "expense" && i % 50 === 7) t.refund = true;
    transactions.push(t);
  }
  // A few monthly schedules whose cursor is today, so nothing is due on load
  // but the rest of the month has planned entries.
  const todayText = today.getFullYear() + "-" + pad(today.getMonth() + 1) + "-" + pad(today.getDate());
  const recurringTransactions = [5, 8, 10, 12].map((category, k) => ({
    id: "bench-rule-" + k,
    amount: 20 + k * 15,
    type: "expense",
    category: String(category),
    description: "Monthly " + k,
    startDate: "2024-01-" + pad(3 + k * 6),
    lastGenerated: todayText,
    frequency: "monthly",
  }));
  return JSON.stringify({
    version: 1,
    transactions,
    recurringTransactions,
    categories: createDefaultCategories(),
    settings: { currency: "USD", startOfWeek: 0, defaultCategories: true },
  });
}

/** The most characters one value may hold in this browser's local storage. */
async function storageCapacity(page: Page): Promise<number> {
  return page.evaluate((key) => {
    let lo = 0;
    let hi = 1 << 24;
    while (lo < hi) {
      const mid = Math.ceil((lo + hi) / 2);
      try {
        localStorage.setItem(key, "x".repeat(mid));
        lo = mid;
      } catch {
        hi = mid - 1;
      }
    }
    localStorage.removeItem(key);
    return lo;
  }, key);
}

function median(xs: number[]) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// In-page helpers, given as text so that no bundler helper leaks into the page.
const helpers = `
window.__bench = (() => {
  const settle = () => new Promise((ok) => { const c = new MessageChannel(); c.port1.onmessage = () => ok(); c.port2.postMessage(0); });
  const store = (name) => window.__plumoStores.get(name);
  const time = async (act) => { const t0 = performance.now(); act(); await settle(); document.body.getBoundingClientRect(); return performance.now() - t0; };
  return {
    async change() {
      const budget = store("budget");
      const total = [];
      const commit = [];
      for (let k = 0; k < 9; k++) {
        const t0 = performance.now();
        budget.addTransaction({ date: budget.todayISO, amount: 1 + k, type: "expense", category: "7", description: "Bench " + k });
        const t1 = performance.now();
        await settle();
        document.body.getBoundingClientRect();
        total.push(performance.now() - t0);
        commit.push(t1 - t0);
      }
      return { total, commit };
    },
    async month() {
      const workspace = store("workspace");
      const times = [];
      for (let k = 0; k < 9; k++) times.push(await time(() => workspace.moveMonth(k % 2 === 0 ? -1 : 1)));
      return times;
    },
    async search() {
      const input = document.querySelector("input[aria-label='Filter transactions']");
      const type = (value) => time(() => { input.value = value; input.dispatchEvent(new Event("input", { bubbles: true })); });
      const cold = await type("groceries");
      const warm = [];
      for (const q of ["g", "gr", "gro", "coffee", "12.5", "sam", "t7", "zz-none", "rent 4"]) warm.push(await type(q));
      return { cold, warm };
    },
  };
})();
`;

interface Row {
  label: string;
  n: number;
  change: number[];
  commit: number[];
  month: number[];
  searchCold: number;
  search: number[];
}

async function measure(page: Page, url: string, label: string, text: string, n: number): Promise<Row> {
  await page.goto(url);
  await page.evaluate(([key, text]) => localStorage.setItem(key, text), [key, text] as const);
  await page.reload();
  await page.getByText("Available after savings").waitFor({ timeout: 60_000 });

  await page.evaluate(helpers);
  const { total: change, commit } = (await page.evaluate("__bench.change()")) as { total: number[]; commit: number[] };
  const month = (await page.evaluate("__bench.month()")) as number[];

  await page.goto(url + "#/transactions");
  await page.getByLabel("Filter transactions").waitFor();
  await page.getByLabel("Period").selectOption("all");
  // A person takes longer than this to start typing; the screen prepares its search meanwhile.
  await page.waitForTimeout(400);
  await page.evaluate(helpers);
  const search = (await page.evaluate("__bench.search()")) as { cold: number; warm: number[] };
  return { label, n, change, commit, month, searchCold: search.cold, search: search.warm };
}

execFileSync("npx", ["vite", "build", "--config", "ui/vite.config.ts", "--outDir", uiDir, "--emptyOutDir", "--logLevel", "warn"], {
  cwd: repo,
  stdio: "inherit",
});
const server = await startServer(uiDir);
const browser = await launchChromium();
try {
  const context = await browser.newContext({ viewport: { width: 1330, height: 890 } });
  const page = await context.newPage();
  page.on("pageerror", (e: Error) => console.error("page error:", String(e)));
  await page.goto(server.url);
  const capacity = await storageCapacity(page);
  const today = new Date();

  // The largest ledger that leaves room for the measured changes.
  let lo = 10_000;
  let hi = 50_000;
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (ledgerText(mid + 40, today).length + key.length <= capacity) lo = mid;
    else hi = mid - 1;
  }

  const rows: Row[] = [];
  rows.push(await measure(page, server.url, "10,000 transactions", ledgerText(10_000, today), 10_000));
  rows.push(await measure(page, server.url, "largest stored", ledgerText(lo, today), lo));

  console.log(`machine load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores (figures are only meaningful near idle)`);
  console.log(`local storage holds ${capacity.toLocaleString("en-US")} characters per value; target ${target} ms`);
  console.log("A change runs from the store action to the laid-out Overview, so it includes the commit,");
  console.log("which serialises the whole ledger and writes it to local storage.\n");
  const ms = (xs: number[]) => formatMs(median(xs)) + " / " + formatMs(Math.max(...xs));
  printTable(
    ["ledger", "transactions", "change med/max ms", "of it commit med", "month step med/max", "search cold", "search med/max", "verdict"],
    rows.map((r) => [
      r.label,
      r.n.toLocaleString("en-US"),
      ms(r.change),
      formatMs(median(r.commit)),
      ms(r.month),
      formatMs(r.searchCold),
      ms(r.search),
      Math.max(...r.change, ...r.month, r.searchCold, ...r.search) <= target ? "within" : "over",
    ]),
  );
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
