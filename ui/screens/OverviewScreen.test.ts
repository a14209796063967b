// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { flushPromises } from "@vue/test-utils";
import OverviewScreen from "./OverviewScreen.vue";
import { mountScreen, words } from "./testdata/mountScreen";
import { ledger, marchLedger, schedule, tx } from "./testdata/ledgers";

afterEach(() => {
  document.body.innerHTML = "";
});

const text = words;

describe("Overview", () => {
  it("welcomes an empty ledger and switches to the month view once a schedule exists", async () => {
    const { wrapper, workspace, budget } = await mountScreen(OverviewScreen, { ledger: ledger([]), today: "2026-03-10" });
    expect(wrapper.find("h2").text()).toBe("Start with a paycheck or a bill.");
    await wrapper.findAll("button").find((b) => b.text() === "Add transaction")!.trigger("click");
    expect(workspace.modal).toEqual({ type: "entry", kind: "income" });
    budget.commit({ ...budget.data, recurringTransactions: [schedule({})] });
    await flushPromises();
    expect(wrapper.text()).toContain("Available after savings");
    expect(wrapper.text()).toContain("No posted transactions in March 2026.");
  });

  it("leads from the welcome to the import screen, and to the example budget's current month at once", async () => {
    const { wrapper, workspace, budget, router } = await mountScreen(OverviewScreen, {
      ledger: ledger([]),
      today: "2026-03-10",
      month: "2025-11",
    });
    await wrapper.find(".welcome a").trigger("click");
    await flushPromises();
    expect(router.currentRoute.value.path).toBe("/data");
    await router.push("/");
    await flushPromises();
    await wrapper.findAll("button").find((b) => b.text() === "Explore example")!.trigger("click");
    await flushPromises();
    expect(budget.demo).toBe(true);
    expect(workspace.month).toBe(budget.todayISO.slice(0, 7));
    expect(wrapper.find(".big").exists()).toBe(true);
  });

  it("shows the balance, forecast line, strip, recent list, breakdown and upcoming list of the month", async () => {
    const { wrapper, router, workspace } = await mountScreen(OverviewScreen, { ledger: marchLedger(), today: "2026-03-10" });
    expect(wrapper.find(".big").text()).toBe("$1,639.75");
    expect(text(wrapper.find(".forecast-line"))).toBe("Month-end forecast $1,559.75 · 2 planned");
    expect(wrapper.findAll(".strip-item").map(text)).toEqual(["Income $3,000.00", "Spending $1,260.25", "Set aside $100.00"]);

    const recent = wrapper.findAll(".recent .entry-row");
    expect(recent.map((r) => r.find("b").text())).toEqual(["Emergency Fund", "Returned", "Groceries", "Rent", "Paycheck"]);
    expect(text(recent[1].find(".value"))).toBe("+$20.00");
    expect(recent[1].find("small").text()).toBe("Refund · Food & Dining");
    expect(text(recent[0].find(".value"))).toBe("$100.00 Saved");
    expect(text(recent[3].find(".value"))).toBe("\u2212$1,200.00");

    expect(wrapper.findAll(".breakdown-row").map(text)).toEqual(["Housing 95% $1,200.00", "Food & Dining 5% $60.25"]);
    expect(wrapper.find(".upcoming h2").text()).toBe("Next 31 days");
    const upcoming = wrapper.findAll(".upcoming-item");
    expect(upcoming.map(text)).toEqual(["Mar 20 Power bill \u2212$50.00", "Mar 25 Gym \u2212$30.00"]);

    await upcoming[0].trigger("click");
    expect(workspace.modal).toMatchObject({ type: "entry", entry: { id: "power" } });
    workspace.close();
    await upcoming[1].trigger("click");
    await flushPromises();
    expect(router.currentRoute.value.path).toBe("/recurring");
  });

  it("links strip items and breakdown rows to the posted entries of the type or category", async () => {
    const { wrapper, router } = await mountScreen(OverviewScreen, { ledger: marchLedger(), today: "2026-03-10" });
    await wrapper.findAll(".strip-item")[1].trigger("click");
    await flushPromises();
    expect(router.currentRoute.value.fullPath).toBe("/transactions?type=expense&status=posted");
    await router.push("/");
    await flushPromises();
    await wrapper.find(".breakdown-row").trigger("click");
    await flushPromises();
    expect(router.currentRoute.value.fullPath).toBe("/transactions?category=5&status=posted");
  });

  it("shows Credit for a refund-heavy category, the link past five, and shares against positive spending", async () => {
    const entries = [
      tx("2026-03-02", 40, { category: "5" }),
      tx("2026-03-02", 30, { category: "6" }),
      tx("2026-03-02", 15, { category: "7" }),
      tx("2026-03-02", 10, { category: "8" }),
      tx("2026-03-02", 5, { category: "9" }),
      tx("2026-03-02", 50, { category: "10", refund: true }),
      tx("2026-03-02", 0.01, { category: "11" }),
    ];
    const { wrapper } = await mountScreen(OverviewScreen, { ledger: ledger(entries), today: "2026-03-10" });
    expect(wrapper.findAll(".breakdown-row").map((r) => r.find("small").text())).toEqual(["40%", "30%", "15%", "10%", "5%"]);
    expect(text(wrapper.find(".where .more"))).toBe("2 more categories");
    const segments = wrapper.findAll(".band .segment");
    expect(segments).toHaveLength(7);
    expect(segments[6].classes()).toContain("none");
  });

  it("for a later month shows zero, counts every planned entry and heads the list Coming up", async () => {
    const { wrapper, workspace } = await mountScreen(OverviewScreen, { ledger: marchLedger(), today: "2026-03-10" });
    workspace.selectMonth("2026-05");
    await flushPromises();
    expect(wrapper.find(".big").text()).toBe("$0.00");
    expect(text(wrapper.find(".forecast-line"))).toBe("Month-end forecast -$30.00 · 1 planned");
    expect(wrapper.find(".upcoming h2").text()).toBe("Coming up");
    expect(wrapper.findAll(".upcoming-item").map(text)).toEqual(["May 25 Gym \u2212$30.00"]);

    workspace.selectMonth("2026-01");
    await flushPromises();
    expect(text(wrapper.find(".forecast-line"))).toBe("Income less spending and savings for January 2026.");
    expect(wrapper.find(".upcoming").text()).toContain("No upcoming entries in this period.");
    expect(wrapper.find(".big").classes()).toContain("negative");
  });

  it("draws six trend bars, highlights the month and selects a month on click", async () => {
    const { wrapper, workspace } = await mountScreen(OverviewScreen, { ledger: marchLedger(), today: "2026-03-10" });
    const bars = wrapper.findAll(".bar");
    expect(bars.map((b) => b.find(".label").text())).toEqual(["Oct", "Nov", "Dec", "Jan", "Feb", "Mar"]);
    expect(bars[5].classes()).toContain("current");
    expect(bars[3].attributes("aria-label")).toBe("Jan 2026 spending $800.00");
    expect(bars[3].attributes("title")).toBe("January 2026 · $800.00");
    expect(bars[0].find(".fill").attributes("style")).toContain("height: 2%");
    expect(bars[5].find(".fill").attributes("style")).toContain("height: 76%");
    await bars[4].trigger("click");
    expect(workspace.month).toBe("2026-02");
  });
});
