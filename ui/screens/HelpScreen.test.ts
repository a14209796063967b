// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import { createEmptyLedger, type Transaction } from "../core/records";
import HelpScreen from "./HelpScreen.vue";
import { cleanUp, mountWithStores, type Mounted } from "./testdata/withStores";

let m: Mounted | undefined;
afterEach(() => {
  cleanUp(m);
  m = undefined;
});

const mine: Transaction = {
  id: "t1", date: "2025-06-01", type: "expense", amount: 9, category: "7", description: "Mine", isRecurring: false,
};

describe("Help screen", () => {
  it("switches to the example budget and back without writing storage", async () => {
    m = await mountWithStores(HelpScreen, { today: "2025-06-18", ledger: { ...createEmptyLedger(), transactions: [mine] } });
    const stored = m.storage.getItem("plumobudget.ledger.v1");
    const writes = m.storage.writes;
    const button = () => m!.wrapper.findAll("button").find((b) => /budget$/.test(b.text()))!;
    expect(button().text()).toBe("Explore example budget");
    await button().trigger("click");
    await nextTick();
    expect(m.budget.demo).toBe(true);
    expect(button().text()).toBe("Return to my budget");
    expect(m.budget.transactions.some((t) => t.id === "t1")).toBe(false);
    await button().trigger("click");
    await nextTick();
    expect(m.budget.demo).toBe(false);
    expect(button().text()).toBe("Explore example budget");
    expect(m.budget.transactions).toEqual([mine]);
    expect(m.storage.writes).toBe(writes);
    expect(m.storage.getItem("plumobudget.ledger.v1")).toBe(stored);
  });

  it("links into the screens by route", async () => {
    m = await mountWithStores(HelpScreen, { today: "2025-06-18" });
    const links = Object.fromEntries(m.wrapper.findAll("a").map((a) => [a.text(), a.attributes("href")]));
    expect(links).toEqual({
      Recurring: "/recurring",
      Budgets: "/budgets",
      "spending graph": "/graph",
      "Import & export": "/data",
      Receipts: "/receipts",
      "Personal AI": "/connect",
    });
  });
});
