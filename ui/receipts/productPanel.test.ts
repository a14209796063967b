import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PanelLookup, learnedByBarcode, setLineBarcode, useLearned, useProductName, type LookupState } from "./productPanel";
import type { LookUpProduct, Product } from "./productLookup";
import { learnReceiptItems } from "./suggestions";
import { line } from "./testdata/drafts";
import { entry, expenseCategory, ledgerWith } from "./testdata/ledgers";

const EAN = "4006381333931";

/** A lookup whose answers the test gives, one pending call at a time. */
function pendingLookups() {
  const calls: { code: string; signal: AbortSignal; answer: (p: Product | null) => void; fail: (e: Error) => void }[] = [];
  const lookUp: LookUpProduct = (code, signal) =>
    new Promise((answer, reject) => {
      calls.push({ code, signal, answer, fail: reject });
      signal.addEventListener("abort", () => reject(new Error("Couldn\u2019t reach Open Food Facts. You can still enter the name.")));
    });
  return { calls, lookUp };
}

const freshState = (): LookupState => ({ busy: false, message: "", product: null });

describe("PanelLookup", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("shows the product found, or that none was", async () => {
    const { calls, lookUp } = pendingLookups();
    const panel = new PanelLookup(lookUp, freshState());
    const running = panel.lookUp(EAN);
    expect(panel.state.busy).toBe(true);
    calls[0].answer({ name: "Pencils", brand: "Acme" });
    await running;
    expect(panel.state).toEqual({ busy: false, message: "", product: { name: "Pencils", brand: "Acme" } });
    const again = panel.lookUp(EAN);
    calls[1].answer(null);
    await again;
    expect(panel.state).toEqual({ busy: false, message: "No matching food found. You can give the item a name here.", product: null });
  });

  it("times out after 8.5 s with its own message", async () => {
    const { calls, lookUp } = pendingLookups();
    const panel = new PanelLookup(lookUp, freshState());
    const running = panel.lookUp(EAN);
    vi.advanceTimersByTime(8_499);
    expect(calls[0].signal.aborted).toBe(false);
    vi.advanceTimersByTime(1);
    await running;
    expect(panel.state).toEqual({ busy: false, message: "Lookup timed out. Try again or enter the name.", product: null });
  });

  it("passes other failures on", async () => {
    const { calls, lookUp } = pendingLookups();
    const panel = new PanelLookup(lookUp, freshState());
    const running = panel.lookUp(EAN);
    calls[0].fail(new Error("Open Food Facts is busy. Try again later."));
    await running;
    expect(panel.state.message).toBe("Open Food Facts is busy. Try again later.");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("drops the answer of a lookup that a reset replaced", async () => {
    const { calls, lookUp } = pendingLookups();
    const panel = new PanelLookup(lookUp, freshState());
    const first = panel.lookUp(EAN);
    panel.reset();
    expect(calls[0].signal.aborted).toBe(true);
    const second = panel.lookUp(EAN);
    calls[0].answer({ name: "Stale", brand: "" });
    await first;
    expect(panel.state).toEqual({ busy: true, message: "", product: null });
    calls[1].answer({ name: "Fresh", brand: "" });
    await second;
    expect(panel.state).toEqual({ busy: false, message: "", product: { name: "Fresh", brand: "" } });
  });

  it("ignores a lookup while busy or without a valid code", async () => {
    const { calls, lookUp } = pendingLookups();
    const panel = new PanelLookup(lookUp, freshState());
    await panel.lookUp("4006381333932");
    void panel.lookUp(EAN);
    void panel.lookUp(EAN);
    expect(calls).toHaveLength(1);
  });
});

describe("using a result", () => {
  it("names a line without category after the product, with the ledger's grocery category", () => {
    const ledger = ledgerWith([], [expenseCategory("g", "Grocery Store")]);
    const unknown = line("1.00", { category: "", tags: [] });
    useProductName(unknown, { name: "Zorbly Crunch", brand: "Acme" }, ledger);
    expect(unknown).toMatchObject({ description: "Zorbly Crunch", category: "Grocery Store", tags: ["groceries"] });
    expect(JSON.stringify(unknown)).not.toContain("Acme");

    const plain = line("1.00", { category: "", tags: [] });
    useProductName(plain, { name: "Zorbly Crunch", brand: "" }, ledgerWith());
    expect(plain).toMatchObject({ category: "Groceries", tags: ["groceries"] });

    const guessed = line("1.00", { category: "", tags: [] });
    useProductName(guessed, { name: "Paper towels", brand: "" }, ledgerWith());
    expect(guessed).toMatchObject({ category: "Household", tags: ["household"] });
  });

  it("keeps a line's own category and tags", () => {
    const kept = line("1.00", { category: "Snacks", tags: ["treat"] });
    useProductName(kept, { name: "Paper towels", brand: "" }, ledgerWith());
    expect(kept).toMatchObject({ description: "Paper towels", category: "Snacks", tags: ["treat"] });
  });

  it("offers and copies what the budget learned of the barcode", () => {
    const pencils = entry({ merchant: "Desk", description: "Desk \u00b7 Pencils HB", barcode: EAN, category: "g", person: "Sam", tags: ["school"], receiptId: "r" });
    const suggest = learnReceiptItems(ledgerWith([pencils], [expenseCategory("g", "Office")]));
    expect(learnedByBarcode(suggest, "Elsewhere", "4006381333932")).toBeNull();
    const suggestion = learnedByBarcode(suggest, "Elsewhere", "4006 3813 33931")!;
    expect(suggestion).toMatchObject({ description: "Pencils HB", category: "Office" });
    const target = line("2.00");
    useLearned(target, suggestion);
    expect(target).toMatchObject({ description: "Pencils HB", category: "Office", person: "Sam", tags: ["school"], learned: true });
    expect(target.tags).not.toBe(suggestion.tags);
  });

  it("keeps the line's barcode in step with the field", () => {
    const target = line("1.00", { barcode: EAN });
    setLineBarcode(target, "4006381333932");
    expect("barcode" in target).toBe(false);
    setLineBarcode(target, " 4006 381 333931 ");
    expect(target.barcode).toBe(EAN);
  });
});
