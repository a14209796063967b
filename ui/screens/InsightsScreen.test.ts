// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import { createEmptyLedger, type Transaction } from "../core/records";
import InsightsScreen from "./InsightsScreen.vue";
import { cleanUp, mountWithStores, type Mounted } from "./testdata/withStores";

let m: Mounted | undefined;
afterEach(() => {
  cleanUp(m);
  m = undefined;
});

let n = 0;
const tx = (category: string, amount: number, type: Transaction["type"] = "expense", refund = false): Transaction => ({
  id: "t" + ++n, date: "2025-06-0" + ((n % 9) + 1), type, amount, category, description: "", isRecurring: false,
  ...(refund ? { refund } : {}),
});

// Seven expense categories, largest first: Housing 700 … Other Expenses 100.
const seven = ["5", "6", "7", "8", "9", "10", "12"].map((c, i) => tx(c, 700 - i * 100));

const nodes = () => m!.wrapper.findAll(".node");
const pager = () => m!.wrapper.find(".pager small").text();
const byLabel = (label: string) => m!.wrapper.find(`[aria-label="${label}"]`);

describe("Spending graph", () => {
  it("pages six categories at a time and turns to the page of a chosen category", async () => {
    m = await mountWithStores(InsightsScreen, {
      today: "2025-06-20",
      ledger: { ...createEmptyLedger(), transactions: [...seven, tx("1", 5000, "income")] },
    });
    expect(nodes()).toHaveLength(6);
    expect(pager()).toBe("1 / 2");
    expect(byLabel("Previous categories").attributes("disabled")).toBeDefined();
    expect(nodes()[0].text()).toContain("25%");
    expect(nodes()[0].attributes("style")).toContain("left: 22%");
    expect(m.wrapper.text()).toContain("7 categories");

    await nodes()[1].trigger("click");
    expect(nodes()[1].attributes("aria-pressed")).toBe("true");
    expect(m.wrapper.find(".hub").attributes("aria-pressed")).toBe("false");
    expect(m.wrapper.find(".caption").text()).toContain("Transportation · $600.00");
    expect(m.wrapper.find(".caption").text()).toContain("View 1 transaction");
    const opacities = m.wrapper.findAll(".curves path").map((p) => p.attributes("stroke-opacity"));
    expect(opacities).toEqual(["0.2", "0.8", "0.2", "0.2", "0.2", "0.2"]);

    await byLabel("Next categories").trigger("click");
    expect(pager()).toBe("2 / 2");
    expect(nodes()).toHaveLength(1);
    expect(nodes()[0].attributes("style")).toContain("left: 20%");
    expect(m.wrapper.find(".hub").attributes("aria-pressed")).toBe("true");
    expect(m.wrapper.find("#details-heading").text()).toBe("All spending · 7");

    await byLabel("Previous categories").trigger("click");
    const list = m.wrapper.findAll(".breakdown-list button");
    await list[6].trigger("click");
    expect(pager()).toBe("2 / 2");
    expect(list[6].attributes("aria-pressed")).toBe("true");
    expect(m.wrapper.find("#details-heading").text()).toBe("Other Expenses · 1");
    expect(m.wrapper.find(".details .panel-heading a").attributes("href")).toBe(
      "/transactions?type=expense&status=posted&category=12",
    );
    await nodes()[0].trigger("click");
    expect(m.wrapper.find("#details-heading").text()).toBe("All spending · 7");
    expect(m.wrapper.find(".details .panel-heading a").attributes("href")).toBe("/transactions?type=expense&status=posted");

    m.workspace.moveMonth(-1);
    await nextTick();
    expect(m.wrapper.text()).toContain("No posted expenses in May 2025");
  });

  it("draws a lone category full size and a credit at its smallest", async () => {
    m = await mountWithStores(InsightsScreen, {
      today: "2025-06-20",
      ledger: { ...createEmptyLedger(), transactions: [tx("5", 80), tx("7", 130, "expense", true)] },
    });
    expect(m.wrapper.find(".pager").exists()).toBe(false);
    const [housing, food] = nodes();
    expect(housing.find(".circle").text()).toBe("100%");
    expect(housing.find(".circle").attributes("style")).toContain("width: 66px");
    expect(food.find(".circle").text()).toBe("Credit");
    expect(food.find(".circle").attributes("style")).toContain("width: 30px");
    expect(m.wrapper.findAll(".curves path").map((p) => p.attributes("stroke-width"))).toEqual(["7", "1"]);
    expect(m.wrapper.find(".figures").text()).toContain("No income");
  });

  it("shows the savings rate and one category in the singular", async () => {
    m = await mountWithStores(InsightsScreen, {
      today: "2025-06-20",
      ledger: { ...createEmptyLedger(), transactions: [tx("5", 80), tx("1", 1000, "income")] },
    });
    expect(m.wrapper.text()).toContain("1 category");
    expect(m.wrapper.find(".figures").text()).toContain("Income set aside0%");
    expect(m.wrapper.find(".figures").text()).toContain("$920.00");
  });
});
