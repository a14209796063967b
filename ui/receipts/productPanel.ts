// The rules of a receipt line's product panel without its view: the one current
// lookup with its time-out (an answer that arrives after a reset or a newer lookup
// is dropped), the learned suggestion by barcode, and what using a result writes
// into the line.

import type { Ledger } from "../core/records";
import type { ReceiptLine } from "./draft";
import { checkProductCode } from "./productCode";
import { lookupMessages, PANEL_LOOKUP_TIMEOUT_MS, type LookUpProduct, type Product } from "./productLookup";
import { guessCategory, type SuggestLine, type Suggestion } from "./suggestions";
import { realTimers, type Timers } from "./timers";

/** What the panel shows of its lookup; the panel may pass a reactive object. */
export interface LookupState {
  busy: boolean;
  /** "" for none. */
  message: string;
  product: Product | null;
}

/** One panel's lookups: at most one is current, and only it may change the state. */
export class PanelLookup {
  private current: AbortController | null = null;

  constructor(
    private readonly lookUpProduct: LookUpProduct,
    readonly state: LookupState,
    private readonly timers: Timers = realTimers,
  ) {}

  /** Cancels the current lookup and clears busy, message and product. */
  reset(): void {
    this.current?.abort();
    this.current = null;
    this.state.busy = false;
    this.state.message = "";
    this.state.product = null;
  }

  /** Looks the code up; ignored while busy or without a valid code. */
  async lookUp(code: string): Promise<void> {
    if (this.state.busy || checkProductCode(code) === "") return;
    this.reset();
    const handle = new AbortController();
    this.current = handle;
    this.state.busy = true;
    const timer = this.timers.setTimeout(() => handle.abort(), PANEL_LOOKUP_TIMEOUT_MS);
    try {
      const product = await this.lookUpProduct(code, handle.signal);
      if (this.current !== handle) return;
      if (product !== null) this.state.product = product;
      else this.state.message = lookupMessages.notFound;
    } catch (e) {
      if (this.current !== handle) return;
      // Only the timer cancels the current lookup's own handle.
      this.state.message = handle.signal.aborted ? lookupMessages.timedOut : e instanceof Error ? e.message : String(e);
    } finally {
      this.timers.clearTimeout(timer);
      if (this.current === handle) {
        this.state.busy = false;
        this.current = null;
      }
    }
  }
}

/**
 * The item bought before with this barcode, when there is one: a learned match
 * with a description, which only a match by barcode gives for an empty description.
 */
export function learnedByBarcode(suggest: SuggestLine, merchant: string, text: string): Suggestion | null {
  const code = checkProductCode(text);
  if (code === "") return null;
  const suggestion = suggest("", merchant, "", code);
  return suggestion.learned && suggestion.description ? suggestion : null;
}

/** The line's barcode follows the field: the code when the text is a valid one, else none. */
export function setLineBarcode(line: ReceiptLine, text: string): void {
  const code = checkProductCode(text);
  if (code !== "") line.barcode = code;
  else delete line.barcode;
}

/** Copies a learned suggestion into the line. */
export function useLearned(line: ReceiptLine, suggestion: Suggestion): void {
  line.description = suggestion.description ?? line.description;
  line.category = suggestion.category;
  line.tags = [...suggestion.tags];
  line.person = suggestion.person;
  line.learned = true;
}

/**
 * Names the line after a found product. A line without a category gets the
 * keyword guess for the name, else the ledger's grocery category, else
 * "Groceries"; one that has a category keeps it and its tags. The brand is never stored.
 */
export function useProductName(line: ReceiptLine, product: Product, ledger: Ledger): void {
  line.description = product.name;
  if (line.category.trim() !== "") return;
  const guess = guessCategory(product.name, ledger);
  const grocery = ledger.categories.find((c) => c.type === "expense" && c.name.toLowerCase().includes("grocer"));
  line.category = guess.category || (grocery ? grocery.name : "Groceries");
  if (line.tags.length === 0) line.tags = guess.tags.length > 0 ? [...guess.tags] : ["groceries"];
}
