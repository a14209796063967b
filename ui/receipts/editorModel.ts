// The review editor's rules without its view: where the user is in the receipt,
// which lines were reviewed or filled from a matching line (by line identity, so
// removing or adding lines never shifts them), the order discount kept in step
// with the draft's discount, the choice lists, and the swipe and key decisions.
// The view calls these; all amounts go through `moneyCents` and `receiptTotals`.

import type { Ledger } from "../core/records";
import { LIMITS } from "../core/records";
import { moneyCents, moneyText, type ReceiptDraft, type ReceiptLine } from "./draft";
import { foldText } from "./foldText";
import { MAX_RECEIPT_LINES } from "./parser";
import { receiptTotals, type ReceiptTotals } from "./totals";

export const editorTexts = {
  itemRemoved: "Item removed",
  noCategory: "Choose category",
  separator: " · ",
} as const;

const DEFAULT_CATEGORIES = ["Groceries", "Household", "Shopping", "Clothing"];
const DEFAULT_PERSONS = ["Me", "Shared", "Kids", "Boys"];
const DEFAULT_TAGS = ["groceries", "household", "clothing"];
/** How many of the ledger's latest entries feed the person and tag choices. */
const RECENT_ENTRIES = 150;

/** Swipes shorter than this, or steeper than the ratio, are scrolls or taps. */
export const SWIPE_MIN_PX = 55;
export const SWIPE_RATIO = 1.7;

export function emptyLine(): ReceiptLine {
  return { amount: "", description: "", category: "", person: "", tags: [] };
}

function isMoneyText(text: string | undefined): boolean {
  try {
    moneyCents(text);
    return true;
  } catch {
    return false;
  }
}

/** Blank name or category, an amount that is not money text, or nothing left after the line's own discount. */
export function needsAttention(line: ReceiptLine): boolean {
  if (line.description.trim() === "" || line.category.trim() === "") return true;
  if (!isMoneyText(line.amount) || !isMoneyText(line.discount)) return true;
  return moneyCents(line.amount) <= moneyCents(line.discount);
}

/** The totals to show: none while an amount does not parse or the order discount is invalid. */
export function editorTotals(draft: ReceiptDraft, orderDiscountInvalid: boolean): ReceiptTotals | null {
  if (orderDiscountInvalid) return null;
  try {
    return receiptTotals(draft);
  } catch {
    return null;
  }
}

/** The receipt balances and has something to record. */
export function isReady(totals: ReceiptTotals | null): boolean {
  return (
    totals !== null &&
    totals.difference === 0 &&
    totals.cardDifference === 0 &&
    !totals.invalidAdjustment &&
    totals.total > 0
  );
}

/** Whether the receipt shows adjustments beyond the prices (so a line's amount differs from its price). */
export function hasAdjustments(draft: ReceiptDraft, totals: ReceiptTotals | null): boolean {
  return totals !== null && (totals.tax > 0 || totals.discount > totals.linkedDiscount || draft.recordRemaining === true);
}

/** The sum of the line discounts in cents; fails like `moneyCents`. */
function lineDiscounts(draft: ReceiptDraft): number {
  let sum = 0;
  for (const line of draft.lines) sum += moneyCents(line.discount);
  return sum;
}

/** The part of the draft's discount not linked to items, as money text ("" for none or when it cannot be read). */
export function initialOrderDiscount(draft: ReceiptDraft): string {
  try {
    const cents = moneyCents(draft.discount) - lineDiscounts(draft);
    return cents === 0 ? "" : moneyText(cents);
  } catch {
    return "";
  }
}

/**
 * Sets the draft's discount to the order discount plus the line discounts. Returns
 * whether either fails to parse; the draft's discount is then left as it was.
 */
export function syncOrderDiscount(draft: ReceiptDraft, orderDiscount: string): boolean {
  try {
    const cents = moneyCents(orderDiscount) + lineDiscounts(draft);
    draft.discount = cents === 0 ? "" : moneyText(cents);
    return false;
  } catch {
    return true;
  }
}

/** Trimmed, non-empty, each kept once at its first place. */
function distinct(texts: Iterable<string>): string[] {
  const seen = new Set<string>();
  for (const text of texts) {
    const t = text.trim();
    if (t !== "") seen.add(t);
  }
  return [...seen];
}

function* recentExpenses(ledger: Ledger) {
  const list = ledger.transactions;
  for (let i = list.length - 1; i >= Math.max(0, list.length - RECENT_ENTRIES); i--) {
    if (list[i].type === "expense") yield list[i];
  }
}

export function categoryOptions(lines: readonly ReceiptLine[], ledger: Ledger): string[] {
  const texts = lines.map((l) => l.category);
  texts.push(...DEFAULT_CATEGORIES);
  for (const c of ledger.categories) if (c.type === "expense") texts.push(c.name);
  return distinct(texts);
}

export function personOptions(lines: readonly ReceiptLine[], ledger: Ledger): string[] {
  const texts = lines.map((l) => l.person);
  for (const t of recentExpenses(ledger)) if (t.person) texts.push(t.person);
  texts.push(...DEFAULT_PERSONS);
  return distinct(texts);
}

export function tagOptions(lines: readonly ReceiptLine[], ledger: Ledger): string[] {
  const texts = lines.flatMap((l) => l.tags);
  for (const t of recentExpenses(ledger)) if (t.tags) texts.push(...t.tags);
  texts.push(...DEFAULT_TAGS);
  return distinct(texts);
}

/** The line categories that saving will create: no expense category has that name in any case. */
export function newCategories(lines: readonly ReceiptLine[], ledger: Ledger): string[] {
  const known = new Set(ledger.categories.filter((c) => c.type === "expense").map((c) => c.name.toLowerCase()));
  return distinct(lines.map((l) => l.category)).filter((name) => !known.has(name.toLowerCase()));
}

/** Category (or the prompt), person, and the tags that do not just repeat the category. */
export function lineSummary(line: ReceiptLine): string {
  const category = line.category.trim();
  const folded = foldText(category);
  const tags = line.tags.filter((t) => foldText(t) !== folded);
  return [category || editorTexts.noCategory, line.person.trim(), ...tags.map((t) => t.trim())]
    .filter((part) => part !== "")
    .join(editorTexts.separator);
}

/** Later, unreviewed lines that are the same item: the same item code, or without one the same folded name. */
export function matchingLaterLines(lines: readonly ReceiptLine[], position: number, reviewed: ReadonlySet<ReceiptLine>): ReceiptLine[] {
  const current = lines[position];
  if (current === undefined) return [];
  const code = current.itemCode ?? "";
  const name = foldText(current.description);
  if (code === "" && name === "") return [];
  return lines.slice(position + 1).filter((line) => {
    if (reviewed.has(line)) return false;
    if (code !== "") return line.itemCode === code;
    return (line.itemCode ?? "") === "" && foldText(line.description) === name;
  });
}

export function countText(n: number, one: string, many: string): string {
  return n + " " + (n === 1 ? one : many);
}

/**
 * Where the user is in one draft and what they have done there. A position equal
 * to the number of lines is the overview. The sets hold lines, not indexes.
 */
export class ReceiptReview {
  position = 0;
  readonly reviewed = new Set<ReceiptLine>();
  readonly filled = new Set<ReceiptLine>();
  removed: { at: number; line: ReceiptLine } | null = null;
  status = "";

  constructor(readonly draft: ReceiptDraft) {}

  get lines(): ReceiptLine[] {
    return this.draft.lines;
  }
  get inOverview(): boolean {
    return this.position >= this.lines.length;
  }
  get current(): ReceiptLine | undefined {
    return this.lines[this.position];
  }
  get leftToReview(): number {
    return this.lines.filter((l) => !this.reviewed.has(l) || needsAttention(l)).length;
  }
  get statusLine(): string {
    return this.status || (this.removed ? editorTexts.itemRemoved : "");
  }
  get matching(): ReceiptLine[] {
    return matchingLaterLines(this.lines, this.position, this.reviewed);
  }

  goTo(position: number): void {
    this.position = Math.max(0, Math.min(this.lines.length, position));
    this.status = "";
  }

  next(): void {
    const line = this.current;
    if (line !== undefined && !needsAttention(line)) this.reviewed.add(line);
    let p = this.position + 1;
    while (p < this.lines.length && this.filled.has(this.lines[p])) p++;
    this.goTo(p);
  }

  back(): void {
    this.goTo(this.position - 1);
  }

  /** Copies the current line to its matching later lines, which then count as reviewed and are skipped. */
  applyToMatching(): void {
    const line = this.current;
    if (line === undefined || needsAttention(line)) return;
    const targets = this.matching;
    for (const target of targets) {
      target.category = line.category;
      target.person = line.person;
      target.tags = [...line.tags];
      target.description = line.description;
      if (line.barcode !== undefined) target.barcode = line.barcode;
      else delete target.barcode;
      this.reviewed.add(target);
      this.filled.add(target);
    }
    this.next();
    this.status = "Applied to " + countText(targets.length, "matching item.", "matching items.");
  }

  /** Takes the current line out; only this latest removal can be undone. */
  remove(): void {
    const line = this.current;
    if (line === undefined) return;
    const at = this.position;
    this.lines.splice(at, 1);
    this.reviewed.delete(line);
    this.filled.delete(line);
    this.removed = { at, line };
    this.goTo(this.lines.length === 0 ? 0 : Math.min(at, this.lines.length - 1));
  }

  undoRemoval(): void {
    const removed = this.removed;
    if (removed === null) return;
    const at = Math.min(removed.at, this.lines.length);
    this.lines.splice(at, 0, removed.line);
    this.removed = null;
    this.goTo(at);
  }

  get canAdd(): boolean {
    return this.lines.length < MAX_RECEIPT_LINES;
  }

  addItem(): void {
    if (!this.canAdd) return;
    this.lines.push(emptyLine());
    this.goTo(this.lines.length - 1);
  }

  /** The first line that needs attention, or -1. */
  firstNeedingAttention(): number {
    return this.lines.findIndex(needsAttention);
  }
}

/** The save button: a balanced receipt of complete lines, and a refused duplicate confirmed. */
export function canSave(draft: ReceiptDraft, totals: ReceiptTotals | null, duplicate: boolean, again: boolean): boolean {
  return isReady(totals) && draft.lines.length > 0 && !draft.lines.some(needsAttention) && (!duplicate || again);
}

export type Move = "next" | "back";

/** A finished touch: a long enough, flat enough horizontal swipe moves; leftward is next. */
export function swipeMove(dx: number, dy: number): Move | null {
  if (Math.abs(dx) < SWIPE_MIN_PX || Math.abs(dx) < SWIPE_RATIO * Math.abs(dy)) return null;
  return dx < 0 ? "next" : "back";
}

export interface KeyLike {
  key: string;
  altKey: boolean;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  target: EventTarget | null;
}

/** Whether an event comes from where the user types, so the arrow keys belong to it. */
export function fromTextEntry(target: EventTarget | null): boolean {
  const el = target as { tagName?: string; isContentEditable?: boolean } | null;
  if (!el || typeof el.tagName !== "string") return false;
  return ["INPUT", "TEXTAREA", "SELECT"].includes(el.tagName.toUpperCase()) || el.isContentEditable === true;
}

/** ArrowRight is next and ArrowLeft back, without modifiers and not while typing. */
export function keyMove(event: KeyLike): Move | null {
  if (event.altKey || event.metaKey || event.ctrlKey || event.shiftKey || fromTextEntry(event.target)) return null;
  if (event.key === "ArrowRight") return "next";
  if (event.key === "ArrowLeft") return "back";
  return null;
}

// The chip picker.

export type ChoiceLabel = "Category" | "Person" | "Tags";

export const choiceTexts = {
  narrow: "Type to narrow the list.",
} as const;

/** Entries shown while the list is open, at most. */
export const OPEN_ENTRIES = 32;
/** Entries shown while it is closed, at least. */
const CLOSED_ENTRIES = 3;

export function choiceMaxLength(label: ChoiceLabel): number {
  return label === "Tags" ? LIMITS.tag : label === "Category" ? LIMITS.categoryName : LIMITS.person;
}

export function selectedValues(label: ChoiceLabel, value: string, tags: readonly string[]): string[] {
  if (label === "Tags") return [...tags];
  return value !== "" ? [value] : [];
}

/** The entries to show: the selected values first, then the options; few while closed, the query's while open. */
export function visibleEntries(selected: readonly string[], options: readonly string[], open: boolean, query: string): string[] {
  const seen = new Set<string>();
  const all: string[] = [];
  for (const text of [...selected, ...options]) {
    if (text === "" || seen.has(text)) continue;
    seen.add(text);
    all.push(text);
  }
  if (!open) return all.slice(0, Math.max(selected.length, CLOSED_ENTRIES));
  const q = query.trim().toLowerCase();
  const shown: string[] = [];
  for (const text of all) {
    if (!text.toLowerCase().includes(q)) continue;
    shown.push(text);
    if (shown.length === OPEN_ENTRIES) break;
  }
  return shown;
}

export interface ChoiceValue {
  value: string;
  tags: string[];
}

/** Choosing an entry: tags toggle (new ones only below the cap); the selected person is cleared; otherwise it becomes the value. */
export function chooseEntry(label: ChoiceLabel, current: ChoiceValue, entry: string): ChoiceValue {
  if (label === "Tags") {
    if (current.tags.includes(entry)) return { value: current.value, tags: current.tags.filter((t) => t !== entry) };
    if (current.tags.length >= LIMITS.tags) return current;
    return { value: current.value, tags: [...current.tags, entry] };
  }
  if (label === "Person" && current.value === entry) return { value: "", tags: current.tags };
  return { value: entry, tags: current.tags };
}

/** The existing entry that equals the query in any letter case. */
export function existingEntry(entries: readonly string[], query: string): string | undefined {
  const q = query.trim().toLowerCase();
  return q === "" ? undefined : entries.find((e) => e.toLowerCase() === q);
}

/** Typing a value in: tags are split at commas and capped; a category or person takes an existing entry's spelling. */
export function enterQuery(label: ChoiceLabel, current: ChoiceValue, query: string, entries: readonly string[]): ChoiceValue {
  if (label === "Tags") {
    const parts = query.split(",").map((p) => p.trim()).filter((p) => p !== "");
    return { value: current.value, tags: distinct([...current.tags, ...parts]).slice(0, LIMITS.tags) };
  }
  return { value: existingEntry(entries, query) ?? query.trim(), tags: current.tags };
}
