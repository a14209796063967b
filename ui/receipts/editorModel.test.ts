import { describe, expect, it } from "vitest";
import {
  canSave,
  categoryOptions,
  chooseEntry,
  editorTotals,
  enterQuery,
  initialOrderDiscount,
  keyMove,
  lineSummary,
  newCategories,
  personOptions,
  ReceiptReview,
  swipeMove,
  syncOrderDiscount,
  visibleEntries,
  type KeyLike,
} from "./editorModel";
import { costcoDraft, draft, line } from "./testdata/drafts";
import { entry, expenseCategory, ledgerWith } from "./testdata/ledgers";

describe("swipe and keys", () => {
  it.each([
    [-60, 30, "next"],
    [60, 30, "back"],
    [-60, 40, null], // 60 is less than 1.7 × 40
    [-50, 0, null],
    [-55, 0, "next"],
    [10, 200, null],
  ])("a touch moving %i, %i px gives %s", (dx, dy, move) => {
    expect(swipeMove(dx, dy)).toBe(move);
  });

  const key = (k: string, more: Partial<KeyLike> = {}): KeyLike => ({
    key: k,
    altKey: false,
    metaKey: false,
    ctrlKey: false,
    shiftKey: false,
    target: null,
    ...more,
  });
  it.each([
    [key("ArrowRight"), "next"],
    [key("ArrowLeft"), "back"],
    [key("ArrowDown"), null],
    [key("ArrowRight", { shiftKey: true }), null],
    [key("ArrowLeft", { altKey: true }), null],
    [key("ArrowRight", { metaKey: true }), null],
    [key("ArrowRight", { ctrlKey: true }), null],
    [key("ArrowRight", { target: { tagName: "INPUT" } as unknown as EventTarget }), null],
    [key("ArrowLeft", { target: { tagName: "textarea" } as unknown as EventTarget }), null],
    [key("ArrowLeft", { target: { tagName: "SELECT" } as unknown as EventTarget }), null],
    [key("ArrowLeft", { target: { tagName: "DIV", isContentEditable: true } as unknown as EventTarget }), null],
    [key("ArrowLeft", { target: { tagName: "BUTTON" } as unknown as EventTarget }), "back"],
  ])("key %o gives %s", (event, move) => {
    expect(keyMove(event)).toBe(move);
  });
});

describe("review position and line identity", () => {
  it("goes past the third line to the overview and back to it", () => {
    const r = new ReceiptReview(costcoDraft());
    r.next();
    r.next();
    r.next();
    expect(r.inOverview).toBe(true);
    r.back();
    expect(r.position).toBe(2);
    r.back();
    r.back();
    r.back();
    expect(r.position).toBe(0);
  });

  it("keeps reviewed lines by identity through a removal and its undo", () => {
    const d = costcoDraft();
    const [milk, jeans, bananas] = d.lines;
    const r = new ReceiptReview(d);
    r.next(); // milk reviewed
    r.remove(); // jeans out, bananas now at 1
    expect(r.position).toBe(1);
    expect(r.current).toBe(bananas);
    expect(r.statusLine).toBe("Item removed");
    expect(r.reviewed.has(milk)).toBe(true);
    expect(r.leftToReview).toBe(1);
    r.next(); // bananas reviewed, overview
    expect(r.leftToReview).toBe(0);
    r.undoRemoval();
    expect(d.lines).toEqual([milk, jeans, bananas]);
    expect(r.current).toBe(jeans);
    expect(r.removed).toBeNull();
    expect(r.leftToReview).toBe(1);
    expect([...r.reviewed]).toEqual([milk, bananas]);
  });

  it("shows the last line after removing the last, the overview after removing the only one", () => {
    const d = costcoDraft();
    const r = new ReceiptReview(d);
    r.goTo(2);
    r.remove();
    expect(r.position).toBe(1);
    const single = draft({ lines: [line("1.00")] });
    const s = new ReceiptReview(single);
    s.remove();
    expect(s.inOverview).toBe(true);
    expect(single.lines).toHaveLength(0);
    s.undoRemoval();
    expect(single.lines).toHaveLength(1);
    expect(s.position).toBe(0);
  });

  it("applies a line to its matching later lines, which then count as reviewed and are skipped", () => {
    const d = draft({
      lines: [
        line("2.00", { description: "Oat milk", category: "Dairy", person: "Me", tags: ["dairy"], barcode: "4006381333931" }),
        line("3.00", { description: "Bread", category: "" }),
        line("2.00", { description: "OAT MILK!", category: "" }),
        line("2.00", { description: "oat milk", category: "", itemCode: "123" }),
        line("2.00", { description: "Oat  milk", category: "" }),
      ],
    });
    const r = new ReceiptReview(d);
    expect(r.leftToReview).toBe(5);
    expect(r.matching).toEqual([d.lines[2], d.lines[4]]);
    r.applyToMatching();
    expect(r.status).toBe("Applied to 2 matching items.");
    for (const i of [2, 4]) {
      expect(d.lines[i]).toMatchObject({ description: "Oat milk", category: "Dairy", person: "Me", tags: ["dairy"], barcode: "4006381333931" });
      expect(d.lines[i].tags).not.toBe(d.lines[0].tags);
    }
    expect(r.leftToReview).toBe(2); // bread and the line with its own item code
    expect(r.position).toBe(1);
    d.lines[1].category = "Bakery";
    r.next();
    expect(r.position).toBe(3); // line 2 was filled
    d.lines[3].category = "Dairy";
    r.next();
    expect(r.inOverview).toBe(true);
    expect(r.leftToReview).toBe(0);
  });

  it("matches by item code when the line has one, and applies nothing while the line needs attention", () => {
    const d = draft({
      lines: [line("5.00", { itemCode: "77", category: "" }), line("5.00", { itemCode: "77", description: "Other" }), line("5.00", { itemCode: "78" })],
    });
    const r = new ReceiptReview(d);
    expect(r.matching).toEqual([d.lines[1]]);
    r.applyToMatching();
    expect(r.position).toBe(0);
    expect(d.lines[1].description).toBe("Other");
    d.lines[0].category = "Snacks";
    r.applyToMatching();
    expect(r.status).toBe("Applied to 1 matching item.");
    expect(d.lines[1]).toMatchObject({ description: "Item 5.00", category: "Snacks" });
    expect(d.lines[1].barcode).toBeUndefined();
  });

  it("adds empty lines up to 500", () => {
    const d = draft({ lines: Array.from({ length: 499 }, () => line("1.00")) });
    const r = new ReceiptReview(d);
    r.addItem();
    expect(r.position).toBe(499);
    expect(d.lines[499]).toEqual({ amount: "", description: "", category: "", person: "", tags: [] });
    r.addItem();
    expect(d.lines).toHaveLength(500);
  });
});

describe("order discount", () => {
  it("keeps the draft's discount in step with the order discount and the line discounts", () => {
    const d = draft({ total: "20.00", discount: "5.00", lines: [line("15.00", { discount: "3.00" }), line("10.00")] });
    expect(initialOrderDiscount(d)).toBe("2.00");
    expect(syncOrderDiscount(d, "1.00")).toBe(false);
    expect(d.discount).toBe("4.00");
    expect(syncOrderDiscount(d, "x")).toBe(true);
    expect(d.discount).toBe("4.00");
    expect(editorTotals(d, true)).toBeNull();
    d.lines[0].discount = "";
    expect(syncOrderDiscount(d, "")).toBe(false);
    expect(d.discount).toBe("");
    expect(initialOrderDiscount(costcoDraft())).toBe("2.00");
    expect(initialOrderDiscount(draft({ discount: "3.00", lines: [line("9.00", { discount: "3.00" })] }))).toBe("");
  });
});

describe("save button", () => {
  it.each([
    ["balanced", (_d: ReturnType<typeof costcoDraft>) => {}, false, false, true],
    ["off by a cent", (d: ReturnType<typeof costcoDraft>) => (d.total = "29.58"), false, false, false],
    ["zero total", (d: ReturnType<typeof costcoDraft>) => { d.total = ""; d.lines = [line("", { description: "Free" })]; d.discount = ""; d.tax = ""; }, false, false, false],
    ["a line without category", (d: ReturnType<typeof costcoDraft>) => (d.lines[0].category = " "), false, false, false],
    ["a line whose discount eats its price", (d: ReturnType<typeof costcoDraft>) => { d.lines[0].discount = "6.99"; d.discount = "8.99"; d.total = "22.58"; }, false, false, false],
    ["a refused duplicate", () => {}, true, false, false],
    ["a confirmed duplicate", () => {}, true, true, true],
    ["no lines", (d: ReturnType<typeof costcoDraft>) => { d.lines = []; d.total = "0.00"; }, false, false, false],
  ])("%s", (_name, change, duplicate, again, enabled) => {
    const d = costcoDraft();
    change(d);
    expect(canSave(d, editorTotals(d, false), duplicate, again)).toBe(enabled);
  });
});

describe("choices", () => {
  it("lists line values first, then the defaults and the ledger's names, each once", () => {
    const ledger = ledgerWith(
      [entry({ person: "Ana", tags: ["x"] }), entry({ type: "income", category: "1", person: "Job" }), entry({ person: " Me " })],
      [expenseCategory("c1", "Snacks")],
    );
    const lines = [line("1.00", { category: "Snacks ", person: "Kids" }), line("1.00", { category: "Toys" })];
    const cats = categoryOptions(lines, ledger);
    expect(cats.slice(0, 6)).toEqual(["Snacks", "Toys", "Groceries", "Household", "Shopping", "Clothing"]);
    expect(cats.filter((c) => c === "Snacks")).toHaveLength(1);
    expect(personOptions(lines, ledger)).toEqual(["Kids", "Me", "Ana", "Shared", "Boys"]);
    expect(newCategories([...lines, line("1", { category: "toys" }), line("1", { category: "snacks" })], ledger)).toEqual(["Toys", "toys"]);
    expect(lineSummary(line("1", { category: "Groceries", person: "Me", tags: ["groceries", "dairy"] }))).toBe("Groceries · Me · dairy");
    expect(lineSummary(line("1", { category: "", tags: [] }))).toBe("Choose category");
  });

  it("shows few entries while closed and at most 32 matching ones while open", () => {
    const options = Array.from({ length: 40 }, (_, i) => "Option " + i);
    expect(visibleEntries([], options, false, "")).toEqual(["Option 0", "Option 1", "Option 2"]);
    expect(visibleEntries(["a", "b", "c", "d"], options, false, "")).toEqual(["a", "b", "c", "d"]);
    expect(visibleEntries(["Option 3"], options, false, "")).toEqual(["Option 3", "Option 0", "Option 1"]);
    expect(visibleEntries([], options, true, "")).toHaveLength(32);
    expect(visibleEntries([], options, true, " OPTION 3")).toEqual(["Option 3", "Option 30", "Option 31", "Option 32", "Option 33", "Option 34", "Option 35", "Option 36", "Option 37", "Option 38", "Option 39"]);
  });

  it("adds comma-separated tags once, up to 64, and toggles chosen ones", () => {
    const none = { value: "", tags: [] as string[] };
    expect(enterQuery("Tags", none, "a, b, a", []).tags).toEqual(["a", "b"]);
    const many = Array.from({ length: 63 }, (_, i) => "t" + i);
    expect(enterQuery("Tags", { value: "", tags: many }, "x, y", []).tags).toEqual([...many, "x"]);
    const full = { value: "", tags: [...many, "x"] };
    expect(chooseEntry("Tags", full, "y")).toBe(full);
    expect(chooseEntry("Tags", full, "x").tags).toEqual(many);
    expect(chooseEntry("Tags", { value: "", tags: ["a"] }, "b").tags).toEqual(["a", "b"]);
  });

  it("clears the person chosen again, keeps the category chosen again, and takes an entry's spelling", () => {
    expect(chooseEntry("Person", { value: "Me", tags: [] }, "Me").value).toBe("");
    expect(chooseEntry("Person", { value: "Me", tags: [] }, "Kids").value).toBe("Kids");
    expect(chooseEntry("Category", { value: "Groceries", tags: [] }, "Groceries").value).toBe("Groceries");
    expect(enterQuery("Category", { value: "", tags: [] }, " groceries ", ["Groceries", "Household"]).value).toBe("Groceries");
    expect(enterQuery("Person", { value: "", tags: [] }, " Ana ", ["Me"]).value).toBe("Ana");
  });
});
