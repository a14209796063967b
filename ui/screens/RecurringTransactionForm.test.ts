// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { defineComponent, h, nextTick } from "vue";
import { createEmptyLedger, type Schedule, type Transaction } from "../core/records";
import { cleanUp, mountWithStores, type Mounted } from "./testdata/withStores";

const Blank = defineComponent({ render: () => h("div") });
let m: Mounted | undefined;
afterEach(() => {
  cleanUp(m);
  m = undefined;
});

async function openForm(today: string, request: { rule?: Schedule; from?: Transaction } = {}, extra = {}) {
  m = await mountWithStores(Blank, { today, ledger: { ...createEmptyLedger(), ...extra } });
  m.workspace.open({ type: "rule", ...request });
  await nextTick();
  await nextTick();
  return m;
}

const form = () => m!.wrapper.find("form");
const field = (label: string) => {
  const el = m!.wrapper.findAll("label").find((l) => l.text().startsWith(label));
  if (!el) throw new Error("no field " + label);
  return el.find("input, select");
};
const preview = () => (m!.wrapper.find(".hint").exists() ? m!.wrapper.find(".hint").text() : null);
const problem = () => m!.wrapper.find(".problem").text();
async function save() {
  await form().trigger("submit");
  await nextTick();
}

describe("schedule form preview and saving", () => {
  it("previews and posts the occurrences due through today", async () => {
    await openForm("2025-06-18");
    expect(m!.wrapper.find("#dialog-title").text()).toBe("Add schedule");
    await field("Description").setValue("Coffee");
    await field("Amount (USD)").setValue("3.50");
    await field("Repeat").setValue("daily");
    await field("First date").setValue("2025-06-08");
    expect(preview()).toBe("11 entries will post now. Next due Jun 19, 2025.");
    await save();
    expect(m!.workspace.modal).toBeNull();
    expect(m!.workspace.message).toBe("Schedule saved");
    expect(m!.budget.transactions).toHaveLength(11);
    expect(m!.budget.recurringTransactions[0]).toMatchObject({ description: "Coffee", amount: 3.5, lastGenerated: "2025-06-18" });
  });

  it("counts the transaction it was made from as the first occurrence", async () => {
    const from = { id: "t1", date: "2025-06-18", type: "expense", amount: 900, category: "5", description: "Rent", isRecurring: false } as Transaction;
    await openForm("2025-06-18", { from }, { transactions: [from] });
    expect(m!.wrapper.text()).toContain("The original transaction counts as the first occurrence.");
    expect((field("Amount (USD)").element as HTMLInputElement).value).toBe("900.00");
    expect(preview()).toBe("0 entries will post now. Next due Jul 18, 2025.");
    await field("First date").setValue("2025-05-18");
    expect(m!.wrapper.text()).not.toContain("The original transaction counts");
    expect(preview()).toBe("2 entries will post now. Next due Jul 18, 2025.");
    await field("First date").setValue("2025-06-18");
    await save();
    expect(m!.budget.transactions).toEqual([from]);
    expect(m!.budget.recurringTransactions[0].lastGenerated).toBe("2025-06-18");
  });

  it("previews a future start and a past end", async () => {
    await openForm("2025-06-18");
    await field("First date").setValue("2025-07-02");
    expect(preview()).toBe("0 entries will post now. Next due Jul 2, 2025.");
    await field("First date").setValue("2025-03-01");
    await field("End date (optional)").setValue("2025-05-31");
    expect(preview()).toBe("3 entries will post now. No later payments scheduled.");
  });

  it.each([
    ["", "Use a number with up to two decimal places."],
    ["12.345", "Use a number with up to two decimal places."],
    ["0", "Enter an amount between 0.01 and 1,000,000,000."],
    ["12", "Check dates, category and selected days. The end must be on or after the start."],
  ])("tests the amount %j before the schedule rules", async (amount, message) => {
    await openForm("2025-06-18");
    await field("Repeat").setValue("custom");
    const monday = m!.wrapper.findAll(".days input")[1];
    await monday.setValue(false);
    expect(preview()).toBeNull();
    await field("Amount (USD)").setValue(amount);
    await save();
    expect(problem()).toBe(message);
    expect(m!.workspace.modal?.type).toBe("rule");
    expect(m!.budget.recurringTransactions).toHaveLength(0);
  });

  it("keeps ticked weekdays in ticking order and month days without repeats", async () => {
    await openForm("2025-06-18");
    await field("Amount (USD)").setValue("5");
    await field("Repeat").setValue("custom");
    const boxes = m!.wrapper.findAll(".days input");
    await boxes[1].setValue(false);
    await boxes[3].setValue(true);
    await boxes[1].setValue(true);
    await field("Custom schedule").setValue("monthly");
    await field("Days, separated by commas").setValue("1, 15, 1");
    await field("Custom schedule").setValue("weekly");
    await save();
    expect(m!.budget.recurringTransactions[0].customFrequency).toEqual({ type: "weekly", weekdays: [3, 1] });
  });

  it.each([
    ["1, 15, 1", [1, 15]],
    ["31, -1", [31, -1]],
    ["1, 15,", null],
    ["\u22121", null],
  ])("reads the month days %j", async (text, days) => {
    await openForm("2025-06-18");
    await field("Amount (USD)").setValue("5");
    await field("Repeat").setValue("custom");
    await field("Custom schedule").setValue("monthly");
    await field("Days, separated by commas").setValue(text);
    await save();
    if (days) expect(m!.budget.recurringTransactions[0].customFrequency).toEqual({ type: "monthly", monthDays: days });
    else expect(problem()).toBe("Check dates, category and selected days. The end must be on or after the start.");
  });

  it("edits a paused rule without posting, keeping it paused and dropping the custom pattern", async () => {
    const rule: Schedule = {
      id: "r1", amount: 20, type: "expense", category: "8", description: "Phone", startDate: "2025-01-05",
      frequency: "custom", customFrequency: { type: "interval", intervalDays: 14 }, lastGenerated: "2025-03-02", paused: true,
    };
    await openForm("2025-06-18", { rule }, { recurringTransactions: [rule] });
    expect(m!.wrapper.find("#dialog-title").text()).toBe("Edit schedule");
    expect(m!.wrapper.text()).toContain("Posted entries through Mar 2, 2025 won’t change.");
    expect(preview()).toBe("0 entries will post now. No later payments scheduled.");
    expect((field("Interval in days").element as HTMLInputElement).value).toBe("14");
    await field("Repeat").setValue("monthly");
    await save();
    const saved = m!.budget.recurringTransactions[0];
    expect(saved).toMatchObject({ id: "r1", paused: true, frequency: "monthly", lastGenerated: "2025-03-02" });
    expect(saved.customFrequency).toBeUndefined();
    expect(m!.budget.transactions).toHaveLength(0);
  });

  it("takes the first category of a new type", async () => {
    await openForm("2025-06-18");
    expect((field("Category").element as HTMLSelectElement).value).toBe("5");
    await field("Amount (USD)").setValue("5");
    await field("Type").setValue("savings");
    await field("Type").setValue("income");
    await save();
    expect(m!.budget.recurringTransactions[0]).toMatchObject({ type: "income", category: "1" });
  });
});
