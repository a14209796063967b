// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { flushPromises } from "@vue/test-utils";
import TransactionForm from "./TransactionForm.vue";
import { mountScreen } from "./testdata/mountScreen";
import { ledger, tx } from "./testdata/ledgers";
import type { Transaction } from "../core/records";

afterEach(() => {
  document.body.innerHTML = "";
});

const receiptLine = () =>
  tx("2026-03-04", 12.5, {
    id: "line-1",
    description: "Milk",
    person: "Sam",
    tags: ["dairy,fresh", "kids"],
    refund: true,
    merchant: "Corner Shop",
    sourceId: "src-1",
    receiptId: "rcpt-0123456789",
    itemCode: "12345",
    barcode: "4006381333931",
  });

const posted = () =>
  tx("2026-03-01", 30, {
    id: "due:gym:2026-03-01",
    category: "10",
    description: "Gym",
    isRecurring: true,
    recurringId: "gym",
    scheduledDate: "2026-03-01",
  });

async function open(props: Record<string, unknown>, entries: Transaction[] = [], month = "2026-03") {
  const m = await mountScreen(TransactionForm, { ledger: ledger(entries), today: "2026-03-10", month, props });
  const field = (label: string) => m.wrapper.findAll("label").find((l) => l.text().startsWith(label))!.find("input, select");
  const button = (name: string) =>
    m.wrapper.findAll("button").find((b) => b.text() === name || b.attributes("aria-label") === name)!;
  const submit = async () => {
    await m.wrapper.find("form").trigger("submit");
    await flushPromises();
  };
  const problem = () => m.wrapper.find(".problem").text();
  m.workspace.open({ type: "entry", ...props });
  return { ...m, field, button, submit, problem };
}

describe("new transaction", () => {
  it("proposes today in the current month, the 1st in another, expense with its first category", async () => {
    const a = await open({});
    expect((a.field("Date").element as HTMLInputElement).value).toBe("2026-03-10");
    expect((a.field("Category").element as HTMLSelectElement).value).toBe("5");
    expect(a.wrapper.find("[aria-pressed='true']").text()).toBe("Expense");
    expect(a.field("Amount (USD)").attributes("data-focus")).toBeDefined();
    document.body.innerHTML = "";
    const b = await open({ kind: "income" }, [], "2026-01");
    expect((b.field("Date").element as HTMLInputElement).value).toBe("2026-01-01");
    expect((b.field("Category").element as HTMLSelectElement).value).toBe("1");
  });

  it("checks amount, then date, then category, and keeps the dialog open on a failure", async () => {
    const f = await open({});
    await f.field("Amount").setValue("12,50");
    await f.field("Date").setValue("2026-02-30");
    await f.submit();
    expect(f.problem()).toBe("Use a number with up to two decimal places.");
    await f.field("Amount").setValue("0");
    await f.submit();
    expect(f.problem()).toBe("Enter an amount between 0.01 and 1,000,000,000.");
    await f.field("Amount").setValue("12.5");
    await f.submit();
    expect(f.problem()).toBe("Enter a valid date.");
    expect(f.budget.transactions).toHaveLength(0);
    expect(f.workspace.modal).not.toBeNull();
  });

  it("shows the record rules' refusal of the tags as the store words it, and saves nothing", async () => {
    const f = await open({});
    await f.field("Amount").setValue("5");
    await f.field("Tags").setValue(Array.from({ length: 65 }, (_, i) => "t" + i).join(","));
    await f.submit();
    expect(f.problem()).toMatch(/^tags \u2014 /);
    expect(f.budget.transactions).toHaveLength(0);
    expect(f.workspace.modal).not.toBeNull();
  });

  it("saves with the trimmed fields, selects the date's month and announces a future entry", async () => {
    const f = await open({});
    await f.field("Amount").setValue("  8.40 ");
    await f.field("Date").setValue("2026-04-02");
    await f.field("Description").setValue("  Books  ");
    await f.field("Person").setValue("   ");
    await f.field("Tags").setValue("food, Food, , food");
    await f.submit();
    expect(f.wrapper.find(".problem").exists()).toBe(false);
    const saved = f.budget.transactions[0];
    expect(saved).toMatchObject({ amount: 8.4, date: "2026-04-02", description: "Books", category: "5", tags: ["food", "Food"], isRecurring: false });
    expect(saved).not.toHaveProperty("person");
    expect(saved).not.toHaveProperty("refund");
    expect(f.workspace.month).toBe("2026-04");
    expect(f.workspace.modal).toBeNull();
    expect(f.workspace.message).toBe("Added to your forecast");
  });

  it("shows the forecast or savings note, and a type change takes the new type's first category", async () => {
    const f = await open({});
    await f.field("Date").setValue("2026-03-11");
    expect(f.wrapper.text()).toContain("Future entries count toward your forecast until their date arrives.");
    await f.field("Date").setValue("2026-03-10");
    await f.button("Savings").trigger("click");
    expect(f.wrapper.text()).toContain("Savings reduce what\u2019s available without adding to spending.");
    expect(f.wrapper.text()).not.toContain("Refund · subtract from spending");
    await f.field("Amount").setValue("5");
    await f.submit();
    expect(f.budget.transactions[0]).toMatchObject({ type: "savings", category: "13" });
    expect(f.workspace.message).toBe("Transaction added");
  });

  it("offers to create a category when the type has none, and cannot save without one", async () => {
    const base = ledger([]);
    const f = await mountScreen(TransactionForm, {
      ledger: { ...base, categories: base.categories.filter((c) => c.type !== "savings") },
      today: "2026-03-10",
      props: { kind: "savings" },
    });
    expect(f.wrapper.findAll("select option")).toHaveLength(0);
    await f.wrapper.find("input[inputmode='decimal']").setValue("5");
    await f.wrapper.find("form").trigger("submit");
    expect(f.wrapper.find(".problem").text()).toBe("Choose a category.");
    await f.wrapper.findAll("button").find((b) => b.text() === "Create a category first")!.trigger("click");
    expect(f.workspace.modal).toEqual({ type: "category", kind: "savings" });
  });
});

describe("editing", () => {
  it("keeps what the form does not show, clears person and refund when emptied or retyped", async () => {
    const line = receiptLine();
    const f = await open({ entry: line }, [line]);
    expect(f.wrapper.text()).toContain("Receipt item · Corner Shop · 23456789. Changes affect this line only.");
    expect((f.field("Amount").element as HTMLInputElement).value).toBe("12.50");
    expect((f.field("Tags").element as HTMLInputElement).value).toBe("dairy,fresh, kids");
    await f.field("Person").setValue("");
    await f.field("Description").setValue("Oat milk");
    await f.submit();
    const saved = f.budget.getTransactionById("line-1")!;
    expect(saved).toMatchObject({
      description: "Oat milk",
      tags: ["dairy,fresh", "kids"],
      refund: true,
      merchant: "Corner Shop",
      sourceId: "src-1",
      receiptId: "rcpt-0123456789",
      itemCode: "12345",
      barcode: "4006381333931",
    });
    expect(saved).not.toHaveProperty("person");
    expect(f.workspace.message).toBe("Transaction updated");
  });

  it("changing the type replaces the category and drops the refund", async () => {
    const line = receiptLine();
    const f = await open({ entry: line }, [line]);
    await f.button("Income").trigger("click");
    expect(f.wrapper.text()).not.toContain("Refund · subtract from spending");
    await f.submit();
    const saved = f.budget.getTransactionById("line-1")!;
    expect(saved).toMatchObject({ type: "income", category: "1" });
    expect(saved).not.toHaveProperty("refund");
  });

  it("keeps a posted schedule entry's id and link, with the recurring note and no Make recurring", async () => {
    const entry = posted();
    const f = await open({ entry }, [entry]);
    expect(f.wrapper.text()).toContain("Editing one entry leaves the recurring schedule unchanged.");
    expect(f.wrapper.find("[aria-label='Make recurring']").exists()).toBe(false);
    await f.field("Amount").setValue("35");
    await f.submit();
    expect(f.budget.transactions[0]).toMatchObject({
      id: "due:gym:2026-03-01",
      amount: 35,
      isRecurring: true,
      recurringId: "gym",
      scheduledDate: "2026-03-01",
    });
  });

  it("duplicates the values on screen without receipt or schedule links, skipping the field constraints", async () => {
    const line = receiptLine();
    const f = await open({ entry: line }, [line]);
    await f.field("Amount").setValue("");
    await f.button("Duplicate transaction").trigger("click");
    expect(f.problem()).toBe("Use a number with up to two decimal places.");
    await f.field("Amount").setValue("3");
    await f.button("Duplicate transaction").trigger("click");
    expect(f.budget.transactions).toHaveLength(2);
    expect(f.budget.transactions[0]).toEqual(line);
    const copy = f.budget.transactions[1];
    expect(copy.id).not.toBe(line.id);
    expect(copy).toMatchObject({ amount: 3, description: "Milk", person: "Sam", refund: true, isRecurring: false, tags: line.tags });
    for (const key of ["merchant", "sourceId", "receiptId", "itemCode", "barcode", "recurringId"]) expect(copy).not.toHaveProperty(key);
    expect(f.workspace.message).toBe("Transaction duplicated");
  });

  it("deletes through a confirmation that names the category when there is no description", async () => {
    const entry = tx("2026-03-04", 12.5, { id: "x", description: "" });
    const f = await open({ entry }, [entry]);
    await f.button("Delete transaction").trigger("click");
    const request = f.workspace.modal as { type: string; title: string; text: string; button: string; danger: boolean; run: () => void };
    expect(request).toMatchObject({
      type: "confirm",
      title: "Delete this transaction?",
      text: "Food & Dining · $12.50 on 2026-03-04. This cannot be undone.",
      button: "Delete transaction",
      danger: true,
    });
    await request.run();
    expect(f.budget.transactions).toHaveLength(0);
    expect(f.workspace.message).toBe("Transaction deleted");
  });

  it("makes a schedule from the stored entry, not the edited values", async () => {
    const entry = tx("2026-03-04", 12.5, { id: "x", description: "Lunch" });
    const f = await open({ entry }, [entry]);
    await f.field("Description").setValue("Changed");
    await f.button("Make recurring").trigger("click");
    expect(f.workspace.modal).toEqual({ type: "rule", from: entry });
  });
});
