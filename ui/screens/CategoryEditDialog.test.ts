// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { defineComponent, h, nextTick } from "vue";
import { createEmptyLedger, type Category, type Transaction } from "../core/records";
import { cleanUp, mountWithStores, type Mounted } from "./testdata/withStores";

const Blank = defineComponent({ render: () => h("div") });
let m: Mounted | undefined;
afterEach(() => {
  cleanUp(m);
  m = undefined;
});

const entry: Transaction = {
  id: "t1", date: "2025-02-03", type: "expense", amount: 12, category: "10", description: "Film", isRecurring: false,
};

async function open(request: { id?: string; changes?: Partial<Category>; kind?: "income" | "expense" | "savings" }) {
  m = await mountWithStores(Blank, { today: "2025-06-18", ledger: { ...createEmptyLedger(), transactions: [entry] } });
  const edited = request.id ? { ...m.categories.getCategoryById(request.id)!, ...request.changes } : undefined;
  m.workspace.open({ type: "category", category: edited, kind: request.kind });
  await nextTick();
  await nextTick();
  return m;
}
const category = (id: string) => m!.categories.getCategoryById(id)!;
const field = (label: string) => {
  const el = m!.wrapper.findAll("label").find((l) => l.text().startsWith(label));
  if (!el) throw new Error("no field " + label);
  return el.find("input, select");
};
const buttonNamed = (text: string) => m!.wrapper.findAll("button").find((b) => b.text() === text);
async function save() {
  await m!.wrapper.find("form").trigger("submit");
  await nextTick();
}
const problem = () => m!.wrapper.find(".problem").text();

describe("category dialog", () => {
  it("adds a category with the default colour, limit and rollover", async () => {
    await open({ kind: "expense" });
    expect(m!.wrapper.find("#dialog-title").text()).toBe("Add category");
    await field("Category name").setValue("Pet care");
    expect(m!.wrapper.text()).not.toContain("Carry unused funds");
    await field("Monthly limit (USD)").setValue("80");
    await field("Carry unused funds").setValue(true);
    expect((field("Start carrying from").element as HTMLInputElement).value).toBe("2025-06");
    await save();
    expect(m!.workspace.message).toBe("Category added");
    const added = m!.categories.categories.at(-1)!;
    expect(added).toMatchObject({ name: "Pet care", type: "expense", color: "#3478d4", budgetLimit: 80, rollover: true, rolloverFrom: "2025-06" });
    expect(added.icon).toBeUndefined();
  });

  it("refuses a name its type already has, in any letter case", async () => {
    await open({ kind: "expense" });
    await field("Category name").setValue("  housing ");
    await save();
    expect(problem()).toBe("That category already exists.");
    await field("Type").setValue("savings");
    await save();
    expect(m!.workspace.message).toBe("Category added");
    expect(m!.categories.savingsCategories.at(-1)!.name).toBe("housing");
  });

  it("tests the limit before the name", async () => {
    await open({ kind: "expense" });
    await field("Category name").setValue("   ");
    await field("Monthly limit (USD)").setValue("0");
    await save();
    expect(problem()).toBe("Enter an amount between 0.01 and 1,000,000,000.");
    await field("Monthly limit (USD)").setValue("  ");
    await save();
    expect(problem()).toBe("Name your category.");
  });

  it("locks the type of a category in use and offers no Delete", async () => {
    await open({ id: "10" });
    expect(m!.wrapper.text()).toContain("Move all linked entries and schedules before deleting or changing type.");
    expect((field("Type").element as HTMLSelectElement).disabled).toBe(true);
    expect(buttonNamed("Delete")).toBeUndefined();
  });

  it("refuses a type change when the category came into use after opening", async () => {
    await open({ id: "11" });
    expect((field("Type").element as HTMLSelectElement).disabled).toBe(false);
    m!.budget.addTransaction({ date: "2025-06-01", type: "expense", amount: 5, category: "11", description: "" });
    await field("Type").setValue("income");
    await save();
    expect(problem()).toBe("A category in use cannot change type.");
    expect(category("11").type).toBe("expense");
  });

  it("removes the limit when the type leaves expense and proposes the earliest entry month", async () => {
    await open({ id: "10", changes: { budgetLimit: 40, rollover: true } });
    expect((field("Start carrying from").element as HTMLInputElement).value).toBe("2025-02");
    await field("Monthly limit (USD)").setValue("");
    await save();
    expect(category("10")).toMatchObject({ rollover: false });
    expect(category("10").budgetLimit).toBeUndefined();
    expect(category("10").rolloverFrom).toBeUndefined();
  });

  it("deletes through the confirmation, and shows the refusal when the category came into use", async () => {
    await open({ id: "11" });
    await buttonNamed("Delete")!.trigger("click");
    await nextTick();
    await nextTick();
    expect(m!.wrapper.find("#dialog-title").text()).toBe("Delete category?");
    expect(m!.wrapper.text()).toContain("Remove Shopping from this budget.");
    m!.budget.addTransaction({ date: "2025-06-01", type: "expense", amount: 5, category: "11", description: "" });
    await buttonNamed("Delete category")!.trigger("click");
    await nextTick();
    await nextTick();
    expect(problem()).toBe("Move the entries and schedules in this category before deleting it.");
    expect(m!.workspace.modal?.type).toBe("confirm");

    m!.budget.deleteTransactions(m!.budget.transactions.filter((t) => t.category === "11").map((t) => t.id));
    await buttonNamed("Delete category")!.trigger("click");
    await nextTick();
    await nextTick();
    expect(m!.categories.getCategoryById("11")).toBeUndefined();
    expect(m!.workspace.modal).toBeNull();
    expect(m!.workspace.message).toBe("");
  });
});
