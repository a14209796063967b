// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { reactive } from "vue";
import { flushPromises, type DOMWrapper } from "@vue/test-utils";
import ReceiptEditor from "./ReceiptEditor.vue";
import ReceiptChoice from "./ReceiptChoice.vue";
import { mountScreen, words } from "../screens/testdata/mountScreen";
import { ledger, tx } from "../screens/testdata/ledgers";
import type { ReceiptDraft } from "./draft";
import { costcoDraft, draft as makeDraft, line } from "./testdata/drafts";

afterEach(() => {
  document.body.innerHTML = "";
});

async function editor(d: ReceiptDraft = costcoDraft(), props: Record<string, unknown> = {}) {
  const draft = reactive(d);
  const m = await mountScreen(ReceiptEditor, {
    ledger: ledger([tx("2025-01-16", 29.57, { id: "pay", description: "Card payment" })]),
    today: "2025-01-20",
    props: { draft, matches: [], problem: "", duplicate: false, guessedDate: false, rechecking: false, otherMatch: false, target: "", again: false, ...props },
  });
  const ed = m.wrapper.findComponent(ReceiptEditor);
  const form = () => m.wrapper.find("form");
  const text = () => words(form());
  const button = (name: string) =>
    m.wrapper.findAll("button").find((b) => words(b) === name || b.attributes("aria-label") === name);
  const input = (name: string) =>
    m.wrapper.findAll("label").find((l) => words(l).startsWith(name))!.find("input") as DOMWrapper<HTMLInputElement>;
  return { ...m, draft, ed, form, text, button, input };
}

function touch(type: string, points: { x: number; y: number }[], changed: { x: number; y: number }[] = []) {
  const event = new Event(type, { bubbles: true, cancelable: true });
  const list = (ps: { x: number; y: number }[]) => ps.map((p) => ({ clientX: p.x, clientY: p.y }));
  Object.defineProperty(event, "touches", { value: list(points) });
  Object.defineProperty(event, "changedTouches", { value: list(changed) });
  return event;
}

describe("Receipt editor", () => {
  it("moves by swipes that are long and flat enough", async () => {
    const e = await editor();
    const swipe = async (dx: number, dy: number) => {
      const el = e.form().element;
      el.dispatchEvent(touch("touchstart", [{ x: 200, y: 200 }]));
      const end = touch("touchend", [], [{ x: 200 + dx, y: 200 + dy }]);
      el.dispatchEvent(end);
      await flushPromises();
      return end.defaultPrevented;
    };
    expect(await swipe(-60, 30)).toBe(true);
    expect(e.text()).toContain("Item 2 of 3");
    expect(await swipe(-60, 40)).toBe(false);
    expect(await swipe(-50, 0)).toBe(false);
    expect(e.text()).toContain("Item 2 of 3");
    expect(await swipe(60, 10)).toBe(true);
    expect(e.text()).toContain("Item 1 of 3");
    // Two fingers, or a start inside a field, record nothing.
    const el = e.form().element;
    el.dispatchEvent(touch("touchstart", [{ x: 200, y: 200 }, { x: 220, y: 200 }]));
    el.dispatchEvent(touch("touchend", [], [{ x: 100, y: 200 }]));
    await flushPromises();
    expect(e.text()).toContain("Item 1 of 3");
  });

  it("moves with the arrow keys, but not from a field or with a modifier", async () => {
    const e = await editor();
    await e.form().trigger("keydown", { key: "ArrowRight" });
    expect(e.text()).toContain("Item 2 of 3");
    await e.input("Description").trigger("keydown", { key: "ArrowRight" });
    await e.form().trigger("keydown", { key: "ArrowRight", shiftKey: true });
    expect(e.text()).toContain("Item 2 of 3");
    await e.form().trigger("keydown", { key: "ArrowRight" });
    await e.form().trigger("keydown", { key: "ArrowRight" });
    expect(e.text()).toContain("Check receipt");
    await e.form().trigger("keydown", { key: "ArrowLeft" });
    expect(e.text()).toContain("Item 3 of 3");
    expect(e.text()).toContain("Review totals");
  });

  it("removes a line and puts it back", async () => {
    const e = await editor(makeDraft({ total: "1.00", lines: [line("1.00", { description: "Gum" })] }));
    await e.button("Remove item 1")!.trigger("click");
    expect(e.draft.lines).toHaveLength(0);
    expect(e.text()).toContain("Check receipt");
    expect(e.text()).toContain("0 items");
    expect(e.text()).toContain("Item removed");
    await e.button("Undo removal")!.trigger("click");
    expect(e.draft.lines.map((l) => l.description)).toEqual(["Gum"]);
    expect(e.text()).toContain("Item 1 of 1");
  });

  it("keeps the order discount in step with the draft's discount", async () => {
    const e = await editor(
      makeDraft({ total: "20.00", discount: "5.00", lines: [line("15.00", { discount: "3.00" }), line("10.00")] }),
    );
    await e.button("All items (2)")!.trigger("click");
    const order = e.input("Order discount");
    expect(order.element.value).toBe("2.00");
    expect(e.text()).toContain("Total matches");
    await order.setValue("1.00");
    expect(e.draft.discount).toBe("4.00");
    expect(e.text()).toContain("Difference -$1.00");
    await order.setValue("x");
    expect(e.text()).toContain("Enter positive amounts with up to two decimal places.");
    expect(e.text()).not.toContain("Purchase total");
    expect(e.draft.discount).toBe("4.00");
  });

  it("enables saving only for a balanced, complete receipt and a confirmed duplicate", async () => {
    const e = await editor();
    await e.button("All items (3)")!.trigger("click");
    const save = () => e.button("Save receipt")!;
    expect(save().attributes("disabled")).toBeUndefined();
    await e.input("Total paid").setValue("29.00");
    expect(save().attributes("disabled")).toBeDefined();
    expect(e.text()).toContain("Difference -$0.57");
    await e.input("Total paid").setValue("29.57");
    e.draft.lines[1].category = "";
    await flushPromises();
    expect(save().attributes("disabled")).toBeDefined();
    await e.button("Check 1 item before saving")!.trigger("click");
    expect(e.text()).toContain("Item 2 of 3");
    e.draft.lines[1].category = "Clothing";
    await e.form().trigger("keydown", { key: "ArrowRight" });
    await e.form().trigger("keydown", { key: "ArrowRight" });
    await e.wrapper.setProps({});
    await e.form().trigger("submit");
    expect(e.ed.emitted("save")).toHaveLength(1);

    const d = await editor(costcoDraft(), { duplicate: true, problem: "A similar receipt is already saved." });
    await d.button("All items (3)")!.trigger("click");
    expect(d.button("Save receipt")!.attributes("disabled")).toBeDefined();
    expect(d.form().find("[role=alert]").text()).toBe("A similar receipt is already saved.");
    await d.input("This is a different purchase.").setValue(true);
    expect(d.ed.emitted("update:again")).toEqual([[true]]);
  });

  it("offers the matching payments and names the split", async () => {
    const e = await editor(costcoDraft(), { matches: [tx("2025-01-16", 29.57, { id: "pay", description: "Card payment" })] });
    await e.button("All items (3)")!.trigger("click");
    const select = e.form().find("select");
    expect(select.findAll("option").map((o) => o.text())).toEqual([
      "Choose how to record this receipt",
      "Split Card payment · Jan 16, 2025 · $29.57",
      "Separate purchase · add the amount again",
    ]);
    await select.setValue("pay");
    expect(e.ed.emitted("update:target")).toEqual([["pay"]]);
  });
});

describe("Receipt chip picker", () => {
  async function picker(props: Record<string, unknown>) {
    const m = await mountScreen(ReceiptChoice, { ledger: ledger([]), today: "2025-01-20", props });
    return m.wrapper.findComponent(ReceiptChoice);
  }

  it("adds typed tags once and clears a person chosen again", async () => {
    const tags = await picker({ label: "Tags", options: ["groceries"], tags: ["a"] });
    await tags.find("button[aria-label='Edit · Choose tags']").trigger("click");
    const field = tags.find("input");
    await field.setValue("a, b, a,  c ");
    expect(tags.findAll("button").find((b) => b.text() === "Add")).toBeDefined();
    await field.trigger("keydown", { key: "Enter" });
    expect(tags.emitted("update:tags")).toEqual([[["a", "b", "c"]]]);
    expect(tags.find("input").exists()).toBe(false);

    const person = await picker({ label: "Person", options: ["Me", "Kids"], modelValue: "Me" });
    await person.findAll("button").find((b) => b.text() === "Me")!.trigger("click");
    expect(person.emitted("update:modelValue")).toEqual([[""]]);
    const category = await picker({ label: "Category", options: ["Groceries"], modelValue: "Groceries" });
    await category.findAll("button").find((b) => b.text() === "Groceries")!.trigger("click");
    expect(category.emitted("update:modelValue")).toBeUndefined();
  });

  it("disables unselected tags at 64", async () => {
    const many = Array.from({ length: 64 }, (_, i) => "t" + i);
    const tags = await picker({ label: "Tags", options: ["other"], tags: many });
    await tags.find("button[aria-label='Edit · Choose tags']").trigger("click");
    expect(tags.text()).toContain("Type to narrow the list.");
    await tags.find("input").setValue("oth");
    const other = tags.findAll("button").find((b) => b.text() === "other")!;
    expect(other.attributes("disabled")).toBeDefined();
    await tags.find("input").trigger("keydown", { key: "Enter" });
    expect(tags.emitted("update:tags")).toEqual([[many]]);
  });
});
