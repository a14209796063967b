// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushPromises } from "@vue/test-utils";
import TransactionsScreen from "./TransactionsScreen.vue";
import { mountScreen, words } from "./testdata/mountScreen";
import { ledger, marchLedger, tx } from "./testdata/ledgers";

const exportTransactionsCsv = vi.hoisted(() => vi.fn(async (..._args: unknown[]) => true));
vi.mock("../data/exports", async (original) => ({
  ...(await original<typeof import("../data/exports")>()),
  exportTransactionsCsv,
}));

beforeEach(() => exportTransactionsCsv.mockClear());
afterEach(() => {
  document.body.innerHTML = "";
});

const text = words;

function many(n: number) {
  return Array.from({ length: n }, (_, i) =>
    tx("2026-03-" + String((i % 28) + 1).padStart(2, "0"), i + 1, { id: "m" + i, description: "Item " + i }),
  );
}

async function screen(entries = marchLedger(), at = "/transactions") {
  const m = await mountScreen(TransactionsScreen, { ledger: entries, today: "2026-03-10", route: "/transactions", at });
  const button = (name: string) => m.wrapper.findAll("button").find((b) => text(b) === name || b.attributes("aria-label") === name);
  const select = (name: string) => m.wrapper.find(`select[aria-label='${name}']`);
  const rows = () => m.wrapper.findAll(".list .entry-row").map((r) => r.find("b").text());
  return { ...m, button, select, rows };
}

describe("Transactions screen", () => {
  it("lists the month newest first with its count, totals and future note", async () => {
    const s = await screen();
    expect(s.rows()).toEqual(["Power bill", "Emergency Fund", "Returned", "Groceries", "Rent", "Paycheck"]);
    expect(s.wrapper.find(".count").text()).toBe("6 entries");
    expect(text(s.wrapper.find(".ledger-totals"))).toBe("Filtered totals Income $3,000.00 Spent $1,310.25 Saved $100.00");
    expect(s.wrapper.find(".note").text()).toContain("Includes future-dated entries. Upcoming schedule occurrences");
    expect(s.button("Clear filters")).toBeUndefined();
    expect(s.wrapper.find(".list .entry-row .date").text()).toContain("Mar 20");
  });

  it("applies type, category, status and receipt from the query, and clears them", async () => {
    const s = await screen(marchLedger(), "/transactions?type=expense&status=posted");
    expect(s.rows()).toEqual(["Returned", "Groceries", "Rent"]);
    await s.router.push("/transactions?category=5");
    await flushPromises();
    expect(s.rows()).toEqual(["Rent"]);
    await s.router.push("/transactions?status=future");
    await flushPromises();
    expect(s.rows()).toEqual(["Power bill"]);
    await s.button("Clear filters")!.trigger("click");
    await flushPromises();
    expect(s.router.currentRoute.value.fullPath).toBe("/transactions");
    expect(s.button("Clear filters")).toBeUndefined();
  });

  it.each([
    ["type=bogus", "Type"],
    ["category=999", "Category"],
    ["status=later", "Status"],
    ["type=expense&type=bogus", "Type", "expense"],
  ])("ignores a query value that matches no option: %s", async (query, filter, kept = "") => {
    const s = await screen(marchLedger(), "/transactions?" + query);
    expect((s.select(filter).element as HTMLSelectElement).value).toBe(kept);
    if (kept === "") {
      expect(s.rows()).toHaveLength(6);
      expect(s.button("Clear filters")).toBeUndefined();
    }
  });

  it("shows a receipt's items across months with its merchant", async () => {
    const entries = ledger([
      tx("2026-01-03", 2, { id: "r1", receiptId: "R", merchant: "Corner Shop", description: "Bread" }),
      tx("2026-03-03", 3, { id: "r2", receiptId: "R", description: "Jam" }),
      tx("2026-03-03", 4, { id: "o", description: "Other" }),
    ]);
    const s = await screen(entries, "/transactions?receipt=R");
    expect((s.select("Period").element as HTMLSelectElement).value).toBe("all");
    expect(s.rows()).toEqual(["Jam", "Bread"]);
    expect(text(s.wrapper.find(".receipt-line"))).toBe("Receipts · Items from this receipt Show all");
    await s.select("Sort transactions").setValue("oldest");
    expect(text(s.wrapper.find(".receipt-line"))).toContain("Items from Corner Shop");
    expect(s.wrapper.find(".list .entry-row .date").text()).toContain("Jan 3, 2026");
  });

  it("searches the month, and stepping the month returns the period to it keeping the other filters", async () => {
    const s = await screen();
    await s.wrapper.find("input[aria-label='Filter transactions']").setValue("refund");
    expect(s.rows()).toEqual(["Returned"]);
    await s.select("Period").setValue("all");
    await s.wrapper.find("input[aria-label='Filter transactions']").setValue("car");
    expect(s.rows()).toEqual(["Car repair"]);
    s.workspace.selectMonth("2026-01");
    await flushPromises();
    expect((s.select("Period").element as HTMLSelectElement).value).toBe("month");
    expect(s.rows()).toEqual(["Car repair"]);
    expect(s.button("Clear filters")).toBeDefined();
  });

  it("warns about a reversed range and shows no matches", async () => {
    const s = await screen();
    await s.select("Period").setValue("range");
    const [from, through] = s.wrapper.findAll(".range input");
    await from.setValue("2026-03-20");
    await through.setValue("2026-03-01");
    expect(s.wrapper.find(".problem").text()).toBe("End must follow start.");
    expect(s.wrapper.find(".empty h2").text()).toBe("No matches");
  });

  it("offers to add a transaction when the month is empty without filters", async () => {
    const s = await screen(marchLedger(), "/transactions");
    s.workspace.selectMonth("2025-06");
    await flushPromises();
    expect(s.wrapper.find(".empty h2").text()).toBe("No transactions this month");
    await s.button("Add a transaction")!.trigger("click");
    expect(s.workspace.modal).toEqual({ type: "entry" });
    expect(s.button("Select")!.attributes("disabled")).toBeDefined();
    expect(s.button("CSV")!.attributes("disabled")).toBeDefined();
  });

  it("pages 61 entries in 3 pages and moves to the last page left after deletions", async () => {
    const s = await screen(ledger(many(61)));
    expect(text(s.wrapper.find(".pagination"))).toBe("1 of 3");
    expect(s.button("Previous page")!.attributes("disabled")).toBeDefined();
    await s.button("Next page")!.trigger("click");
    await s.button("Next page")!.trigger("click");
    expect(text(s.wrapper.find(".pagination"))).toBe("3 of 3");
    expect(s.rows()).toHaveLength(1);
    expect(s.button("Next page")!.attributes("disabled")).toBeDefined();
    s.budget.deleteTransactions(many(61).slice(30).map((t) => t.id));
    await flushPromises();
    expect(s.wrapper.find(".pagination").exists()).toBe(false);
    expect(s.rows()).toHaveLength(30);
  });

  it("selects every matching entry across pages and deletes them after the confirmation", async () => {
    const s = await screen(ledger([...many(61), tx("2026-02-01", 5, { id: "feb" })]));
    await s.button("Select")!.trigger("click");
    const all = s.wrapper.find(".selection-bar input[type='checkbox']");
    await all.setValue(true);
    expect(text(s.wrapper.find(".selection-bar label"))).toBe("All matching · 61 selected");
    // One unticked on the first page leaves the box mixed.
    await s.wrapper.findAll(".list li input[type='checkbox']")[0].setValue(false);
    expect((all.element as HTMLInputElement).indeterminate).toBe(true);
    await all.setValue(true);
    await s.button("Delete")!.trigger("click");
    const request = s.workspace.modal as { title: string; text: string; button: string; danger: boolean; run: () => void };
    expect(request).toMatchObject({
      type: "confirm",
      title: "Delete 61 transactions?",
      text: "This removes the selected entries permanently. Recurring schedules will remain.",
      button: "Delete selected",
      danger: true,
    });
    request.run();
    await flushPromises();
    expect(s.budget.transactions.map((t) => t.id)).toEqual(["feb"]);
    expect(s.workspace.message).toBe("Selected transactions deleted");
    expect(s.button("Select")).toBeDefined();
  });

  it("uses the plural for one selected entry and keeps selection mode through a filter change", async () => {
    const s = await screen();
    await s.button("Select")!.trigger("click");
    await s.wrapper.findAll(".list li input[type='checkbox']")[1].setValue(true);
    expect(s.wrapper.findAll(".list li input")[1].attributes("aria-label")).toBe("Select  2026-03-08");
    await s.button("Delete")!.trigger("click");
    expect((s.workspace.modal as { title: string }).title).toBe("Delete 1 transactions?");
    s.workspace.close();
    await s.select("Type").setValue("income");
    expect(text(s.wrapper.find(".selection-bar label"))).toBe("All matching · 0 selected");
    expect(s.button("Done")).toBeDefined();
  });

  it("exports the selection in screen order, or all matching, with category names; shows a failure", async () => {
    const s = await screen();
    await s.select("Sort transactions").setValue("amount");
    await s.button("CSV")!.trigger("click");
    expect(exportTransactionsCsv).toHaveBeenCalledTimes(1);
    const [list, names] = exportTransactionsCsv.mock.calls[0] as [{ id: string }[], Map<string, string>];
    expect(list.map((t) => t.id)).toEqual(["pay", "rent", "save", "groceries", "power", "refund"]);
    expect(names.get("5")).toBe("Housing");

    await s.button("Select")!.trigger("click");
    expect(s.button("CSV")!.attributes("disabled")).toBeDefined();
    const boxes = s.wrapper.findAll(".list li input[type='checkbox']");
    await boxes[4].setValue(true);
    await boxes[1].setValue(true);
    await s.button("CSV")!.trigger("click");
    expect((exportTransactionsCsv.mock.calls[1][0] as { id: string }[]).map((t) => t.id)).toEqual(["rent", "power"]);

    exportTransactionsCsv.mockRejectedValueOnce(new Error("Disk full"));
    await s.button("CSV")!.trigger("click");
    await flushPromises();
    expect(s.workspace.message).toBe("Disk full");
  });
});
