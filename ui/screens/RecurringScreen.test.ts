// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import { setPlatform } from "../core/platform";
import { createEmptyLedger, type Schedule, type Transaction } from "../core/records";
import RecurringScreen from "./RecurringScreen.vue";
import { cleanUp, mountWithStores, type Mounted } from "./testdata/withStores";

let m: Mounted | undefined;
afterEach(() => {
  cleanUp(m);
  m = undefined;
});

const rent: Schedule = {
  id: "rent", amount: 900, type: "expense", category: "5", description: "Rent", startDate: "2025-01-10",
  frequency: "monthly", lastGenerated: "2025-03-10",
};
const posted: Transaction[] = ["2025-01-10", "2025-02-10", "2025-03-10"].map((date) => ({
  id: "due:rent:" + date, date, type: "expense", amount: 900, category: "5", description: "Rent",
  isRecurring: true, recurringId: "rent", scheduledDate: date,
}));

function setToday(date: string) {
  const [y, mo, d] = date.split("-").map(Number);
  setPlatform({ now: () => new Date(y, mo - 1, d, 12) });
  m!.workspace.sync();
}

const rows = () => m!.wrapper.findAll(".rule-row").map((r) => r.text());
const button = (label: string) => m!.wrapper.find(`[aria-label="${label}"]`);

describe("Recurring screen", () => {
  it("pauses, then resumes from tomorrow skipping the missed entries", async () => {
    m = await mountWithStores(RecurringScreen, {
      today: "2025-03-20",
      ledger: { ...createEmptyLedger(), transactions: posted, recurringTransactions: [rent] },
    });
    expect(rows()[0]).toContain("Apr 10, 2025");
    await button("Pause Rent").trigger("click");
    expect(m.workspace.message).toBe("Schedule paused");
    expect(rows()[0]).toContain("Paused");
    expect(button("Resume Rent").attributes("title")).toBe("Resume from tomorrow");

    setToday("2025-06-10");
    await nextTick();
    expect(m.budget.transactions).toHaveLength(3);

    await button("Resume Rent").trigger("click");
    expect(m.workspace.message).toBe("Schedule resumed. Missed entries were skipped.");
    expect(m.budget.recurringTransactions[0]).toMatchObject({ paused: false, lastGenerated: "2025-06-10" });
    expect(m.budget.transactions).toHaveLength(3);
    expect(rows()[0]).toContain("Jul 10, 2025");

    setToday("2025-07-10");
    expect(m.budget.transactions.map((t) => t.date)).toEqual([...posted.map((t) => t.date), "2025-07-10"]);
  });

  it("stops a schedule through the confirmation and keeps what it posted", async () => {
    m = await mountWithStores(RecurringScreen, {
      today: "2025-03-20",
      ledger: { ...createEmptyLedger(), transactions: posted, recurringTransactions: [{ ...rent, description: "" }] },
    });
    expect(rows()[0]).toContain("Housing");
    await button("Stop ").trigger("click");
    await nextTick();
    const dialog = m.wrapper.find("dialog");
    expect(dialog.find("#dialog-title").text()).toBe("Stop this schedule?");
    expect(dialog.text()).toContain("Remove Housing from future forecasts. Posted transactions will stay in the ledger.");
    const stop = dialog.findAll("button").find((b) => b.text() === "Stop schedule")!;
    expect(stop.classes()).toContain("destructive");
    await stop.trigger("click");
    await nextTick();
    await nextTick();
    expect(m.budget.recurringTransactions).toEqual([]);
    expect(m.budget.transactions.map((t) => t.recurringId)).toEqual(["rent", "rent", "rent"]);
    expect(m.workspace.message).toBe("Schedule removed");
    expect(m.workspace.modal).toBeNull();
    expect(m.wrapper.text()).toContain("Plan a regular payment");
  });

  it("keeps the schedule and reports the store's refusal when another window changed the budget", async () => {
    m = await mountWithStores(RecurringScreen, {
      today: "2025-03-20",
      ledger: { ...createEmptyLedger(), transactions: posted, recurringTransactions: [rent] },
    });
    const refusal = "This budget changed in another window. Reload before editing.";
    m.storage.items.set("plumobudget.ledger.v1", JSON.stringify({ version: 1, ...createEmptyLedger() }));
    await button("Pause Rent").trigger("click");
    expect(m.workspace.message).toBe(refusal);
    expect(m.budget.recurringTransactions[0].paused).toBeUndefined();

    await button("Stop Rent").trigger("click");
    await nextTick();
    const dialog = m.wrapper.find("dialog");
    await dialog.findAll("button").find((b) => b.text() === "Stop schedule")!.trigger("click");
    await nextTick();
    await nextTick();
    expect(dialog.find(".problem").text()).toBe(refusal);
    expect(m.workspace.modal).not.toBeNull();
    expect(m.workspace.message).toBe(refusal);
    expect(m.budget.recurringTransactions).toEqual([rent]);
  });

  it("orders by next due day, paused and ended last in ledger order, and sums the next 30 days", async () => {
    const base = { type: "expense", category: "8", frequency: "monthly" } as const;
    const list: Schedule[] = [
      { ...base, id: "a", amount: 10, description: "Ended", startDate: "2024-01-05", endDate: "2024-06-05", lastGenerated: "2024-06-05" },
      { ...base, id: "b", amount: 20, description: "Late", startDate: "2025-04-15" },
      { ...base, id: "c", amount: 30, description: "Paused", startDate: "2025-01-01", paused: true },
      { ...base, id: "d", amount: 40, description: "Soon", startDate: "2025-04-02", weekendAdjustment: "previous" },
      { id: "e", amount: 1000, type: "income", category: "1", description: "Pay", startDate: "2025-04-15", frequency: "monthly" },
      { id: "f", amount: 50, type: "savings", category: "13", description: "Save", startDate: "2025-05-20", frequency: "monthly" },
    ];
    m = await mountWithStores(RecurringScreen, {
      today: "2025-03-20",
      ledger: { ...createEmptyLedger(), recurringTransactions: list },
    });
    expect(rows()).toHaveLength(6);
    const titles = m.wrapper.findAll(".rule-row .grow b").map((b) => b.text());
    expect(titles).toEqual(["Soon", "Late", "Pay", "Save", "Ended", "Paused"]);
    const text = rows();
    expect(text[0]).toContain("Utilities · Monthly · Weekends on Fri");
    expect(text[0]).toContain("\u2212$40.00");
    expect(text[2]).toContain("+$1,000.00");
    expect(text[4]).toContain("Ended");
    expect(button("Pause Ended").exists()).toBe(false);
    expect(button("Resume Paused").exists()).toBe(true);
    // Apr 2 (Wed), Apr 15 twice; May 20 is the 61st day.
    expect(m.wrapper.text()).toContain("3 planned entries");
    const strip = m.wrapper.find(".budget-stats").text();
    expect(strip).toContain("$1,000.00");
    expect(strip).toContain("$60.00");
    expect(strip).toContain("$0.00");
  });
});
