// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import { createEmptyLedger, type Category, type Transaction } from "../core/records";
import BudgetsScreen from "./BudgetsScreen.vue";
import { cleanUp, mountWithStores, type Mounted } from "./testdata/withStores";

let m: Mounted | undefined;
afterEach(() => {
  cleanUp(m);
  m = undefined;
});

const spend = (id: string, category: string, amount: number, date = "2025-06-05", refund = false): Transaction => ({
  id, date, type: "expense", amount, category, description: "", isRecurring: false, ...(refund ? { refund } : {}),
});

function ledger(limits: Record<string, Partial<Category>>, transactions: Transaction[]) {
  const base = createEmptyLedger();
  return { ...base, categories: base.categories.map((c) => ({ ...c, ...limits[c.id] })), transactions };
}

const lines = () => m!.wrapper.findAll(".limit-line");
const names = () => lines().map((l) => l.find(".name").text());

describe("Budgets screen", () => {
  it("lists the most used limits first and totals only limited categories", async () => {
    m = await mountWithStores(BudgetsScreen, {
      today: "2025-06-20",
      ledger: ledger({ "5": { budgetLimit: 1800 }, "7": { budgetLimit: 650 } }, [
        spend("t1", "5", 1650),
        spend("t2", "7", 700),
        spend("t3", "12", 68.95),
      ]),
    });
    expect(names().slice(0, 3)).toEqual(["Food & Dining", "Housing", "Transportation"]);
    expect(names()).toHaveLength(8);
    const [food, housing] = lines().map((l) => l.text());
    expect(food).toContain("$700.00 spent of $650.00");
    expect(food).toContain("$50.00 over");
    expect(lines()[0].find(".negative").exists()).toBe(true);
    expect(housing).toContain("$1,650.00 spent of $1,800.00");
    expect(housing).toContain("$150.00 left");
    expect(housing).toContain("Edit");
    const other = lines().find((l) => l.text().includes("Other Expenses"))!;
    expect(other.text()).toContain("$68.95 spent · No limit");
    expect(other.text()).toContain("Set limit");
    expect(other.find(".track").exists()).toBe(false);
    // Each button is named with its category, so a screen reader can tell them apart.
    const named = lines().map((l) => l.find("button").attributes("aria-label"));
    expect(named.slice(0, 2)).toEqual(["Edit Food & Dining", "Edit Housing"]);
    expect(named).toContain("Set limit for Other Expenses");
    expect(new Set(named).size).toBe(named.length);
    const strip = m.wrapper.find(".limit-strip").text();
    expect(strip).toContain("Limits with rollover$2,450.00");
    expect(strip).toContain("Spent in these categories$2,350.00");
    expect(strip).toContain("Remaining$100.00");
    expect(m.wrapper.text()).toContain("8 categories");
  });

  it("shows the rollover base and carry, and over budget in the negative colour", async () => {
    m = await mountWithStores(BudgetsScreen, {
      today: "2025-03-20",
      ledger: ledger({ "5": { budgetLimit: 100, rollover: true }, "6": { rollover: true } }, [
        spend("t1", "5", 80, "2025-01-10"),
        spend("t2", "5", 130, "2025-02-10"),
        spend("t3", "5", 95, "2025-03-03"),
      ]),
    });
    const housing = lines()[0].text();
    expect(housing).toContain("$100.00 base · -$10.00 carried in");
    expect(housing).toContain("$95.00 spent of $90.00");
    expect(housing).toContain("$5.00 over");
    const transport = lines().find((l) => l.text().includes("Transportation"))!.text();
    expect(transport).toContain("· No limit");
    expect(transport).toContain("$0.00 base · $0.00 carried in");
    const balance = m.wrapper.find(".limit-strip div:last-child");
    expect(balance.text()).toBe("Over budget$5.00");
    expect(balance.find("b").classes()).toContain("negative");
  });

  it("switches tabs, keeps links per tab and notes future months", async () => {
    m = await mountWithStores(BudgetsScreen, { today: "2025-06-20", ledger: ledger({}, []) });
    expect(m.wrapper.text()).toContain("Choose a category to set your first monthly limit.");
    const link = m.wrapper.find(".limit-line a");
    expect(link.attributes("href")).toBe("/transactions?category=5&status=posted");
    m.workspace.selectMonth("2025-07");
    await nextTick();
    expect(m.wrapper.text()).toContain("Future balances are provisional.");
    const tabs = m.wrapper.findAll(".segments button");
    expect(tabs.map((t) => t.text())).toEqual(["Expenses", "Income", "Savings"]);
    await tabs[1].trigger("click");
    expect(tabs[1].attributes("aria-pressed")).toBe("true");
    expect(m.wrapper.text()).not.toContain("Future balances are provisional.");
    expect(m.wrapper.find("h2").text()).toBe("Categories");
    expect(m.wrapper.text()).toContain("4 categories");
    expect(m.wrapper.find(".category-line a").attributes("href")).toBe("/transactions?category=1");
    await m.wrapper.find(".spread > button").trigger("click");
    expect(m.workspace.modal).toEqual({ type: "category", kind: "income" });
  });

  it("says how to start when a type has no category", async () => {
    m = await mountWithStores(BudgetsScreen, {
      today: "2025-06-20",
      ledger: { ...createEmptyLedger(), categories: createEmptyLedger().categories.filter((c) => c.type !== "expense") },
    });
    expect(m.wrapper.text()).toContain("Monthly limits");
    expect(m.wrapper.text()).toContain("0 categories");
    expect(m.wrapper.text()).toContain("Add a category to start tracking expense.");
  });
});
