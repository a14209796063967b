// State and actions of the Receipts screen, apart from its layout: one recognition
// run at a time (each with its own cancel handle; only the current run may clear
// the reading state), the draft under review, the payment choice, saving, and the
// undo of the last receipt while the ledger is still the one that save committed.

import { errorText } from "../core/errorText";
import { computed, ref, shallowRef, toRaw, watch } from "vue";
import type { Ledger } from "../core/records";
import { addAmounts } from "../core/money";
import { useBudget } from "../stores/budget";
import { useWorkspace } from "../stores/workspace";
import type { ReceiptDraft, ReceiptLine } from "./draft";
import { parseReceipt } from "./parser";
import { saveReceipt } from "./saveReceipt";
import { findPaymentMatches } from "./totals";
import type { PhotoFile } from "./prepareReceiptImage";
import { preparePhoto, readPhotoText, releasePhoto } from "./pageReading";

export const screenMessages = {
  noText: "No readable text found. Enter the items below or retake the photo in brighter light.",
  unreadable: "Couldn\u2019t read the image. Enter the amounts by hand, or discard and try a clearer photo.",
  choosePayment: "Choose the existing payment or confirm this is a separate purchase.",
  saved: "Receipt saved.",
  split: "Payment split. The total is unchanged.",
  undone: "Receipt undone.",
  leave: "Leave without saving this receipt?",
} as const;

/** How a photo becomes text on this page; tests give their own. */
export interface ReceiptReader<C> {
  prepare(file: PhotoFile): Promise<{ canvas: C; preview: string }>;
  read(canvas: C, onProgress: (percent: number) => void, signal: AbortSignal, onRecheck: () => void): Promise<string>;
  release(canvas: C): void;
}

const pageReader: ReceiptReader<HTMLCanvasElement> = {
  prepare: preparePhoto,
  read: readPhotoText,
  release: releasePhoto,
};

export interface RecentReceipt {
  id: string;
  merchant: string;
  date: string;
  count: number;
  amount: number;
}

const RECENT_COUNT = 6;

/** Marks of a photo's road to a draft, for the benchmarks (prepared, read, draft open). */
export const PHOTO_MARKS = ["plumo-receipt-start", "plumo-receipt-prepared", "plumo-receipt-read", "plumo-receipt-draft"] as const;
const mark = (i: number) => globalThis.performance?.mark?.(PHOTO_MARKS[i]);

/** The example receipt of the example budget, dated today. */
export function exampleReceiptText(today: string): string {
  return ["Costco", today, "Milk 6.99", "Boys jeans 19.99", "Bananas 2.99", "Coupon -2.00", "Tax 1.60", "Total 29.57"].join("\n");
}

export function emptyReceiptLine(): ReceiptLine {
  return { amount: "", category: "", description: "", tags: [], person: "" };
}

/** The first receipts by entry order (newest date first), each with its count and signed amount. */
export function recentReceipts(sorted: readonly Ledger["transactions"][number][]): RecentReceipt[] {
  const groups = new Map<string, RecentReceipt>();
  for (const t of sorted) {
    if (t.receiptId === undefined) continue;
    let group = groups.get(t.receiptId);
    if (group === undefined) {
      group = { id: t.receiptId, merchant: t.merchant || "Receipt", date: t.date, count: 0, amount: 0 };
      groups.set(t.receiptId, group);
    }
    group.count += 1;
    group.amount = addAmounts(group.amount, t.refund === true ? -t.amount : t.amount);
  }
  return [...groups.values()].slice(0, RECENT_COUNT);
}

/**
 * The last save's ledgers, kept for the page's lifetime so that the user can look
 * at the saved entries elsewhere and still undo them here.
 */
const undo = shallowRef<{ before: Ledger; after: Ledger } | null>(null);

export function useReceiptsScreen<C = HTMLCanvasElement>(reader: ReceiptReader<C> = pageReader as unknown as ReceiptReader<C>) {
  const budget = useBudget();
  const workspace = useWorkspace();

  const draft = ref<ReceiptDraft | null>(null);
  const preview = shallowRef("");
  const text = shallowRef("");
  const problem = shallowRef("");
  const reading = shallowRef(false);
  const progress = shallowRef(0);
  const rechecking = shallowRef(false);
  const showText = shallowRef(false);
  const dragging = shallowRef(false);
  const target = shallowRef("");
  const duplicate = shallowRef(false);
  const again = shallowRef(false);
  const guessedDate = shallowRef(false);
  let current: AbortController | null = null;

  const matches = computed(() => (draft.value ? findPaymentMatches(budget.data, draft.value) : []));
  const otherMatch = computed(() => {
    const d = draft.value;
    if (!d?.prepaid) return false;
    return findPaymentMatches(budget.data, { ...d, recordRemaining: !d.recordRemaining }).length > 0;
  });
  const recent = computed(() => recentReceipts(budget.sortedTransactions));
  const undoOffered = computed(() => undo.value !== null && budget.data === undo.value.after);

  // A choice made for one set of matches means nothing for another. The key is
  // one text, so a recomputed list with the same payments keeps the choice.
  watch(
    () => [matches.value.map((t) => t.id).join("\n"), otherMatch.value, draft.value?.recordRemaining].join("\t"),
    () => (target.value = ""),
  );
  watch(
    () => budget.demo,
    () => {
      reset();
      undo.value = null;
    },
  );

  /** Back to idle: a running recognition is cancelled; the undo record survives. */
  function reset() {
    current?.abort();
    current = null;
    draft.value = null;
    preview.value = "";
    text.value = "";
    problem.value = "";
    showText.value = false;
    duplicate.value = false;
    again.value = false;
    target.value = "";
    progress.value = 0;
    rechecking.value = false;
    reading.value = false;
  }

  /** Opens the text in the editor; a parse failure only shows its message. */
  function review(source: string) {
    let parsed: ReceiptDraft;
    try {
      parsed = parseReceipt(source, budget.data);
    } catch (e) {
      problem.value = errorText(e);
      return;
    }
    if (parsed.lines.length === 0) parsed.lines.push(emptyReceiptLine());
    guessedDate.value = !parsed.date && source.trim() !== "";
    if (!parsed.date) parsed.date = budget.todayISO;
    parsed.recordRemaining = false;
    draft.value = parsed;
    showText.value = false;
    problem.value = "";
    duplicate.value = false;
    again.value = false;
  }

  async function readPhoto(file: PhotoFile | null | undefined): Promise<void> {
    dragging.value = false;
    if (!file || reading.value || draft.value) return;
    reset();
    undo.value = null;
    reading.value = true;
    const handle = new AbortController();
    current = handle;
    const mine = () => current === handle;
    let canvas: C | null = null;
    mark(0);
    try {
      const prepared = await reader.prepare(file);
      canvas = prepared.canvas;
      if (handle.signal.aborted) return;
      mark(1);
      preview.value = prepared.preview;
      const read = await reader.read(
        canvas,
        (percent) => {
          if (mine()) progress.value = percent;
        },
        handle.signal,
        () => {
          if (!mine()) return;
          progress.value = 0;
          rechecking.value = true;
        },
      );
      if (handle.signal.aborted) return;
      mark(2);
      text.value = read;
      review(read);
      mark(3);
      if (read.trim() === "") problem.value = screenMessages.noText;
    } catch (e) {
      // A cancelled run shows nothing.
      if (handle.signal.aborted) return;
      if (preview.value !== "") {
        review("");
        problem.value = screenMessages.unreadable;
      } else {
        problem.value = errorText(e);
      }
    } finally {
      if (canvas !== null) reader.release(canvas);
      if (mine()) {
        reading.value = false;
        current = null;
      }
    }
  }

  function save() {
    const d = draft.value;
    if (d === null || reading.value) return;
    if ((matches.value.length > 0 || otherMatch.value) && target.value === "") {
      problem.value = screenMessages.choosePayment;
      return;
    }
    const payment = target.value === "new" ? "" : target.value;
    const before = budget.data;
    try {
      budget.commit(saveReceipt(before, toRaw(d), payment, again.value));
    } catch (e) {
      const message = errorText(e);
      problem.value = message;
      duplicate.value = message.includes("similar receipt");
      return;
    }
    const after = budget.data;
    undo.value = { before, after };
    // The saved entries come last, dated as the split payment or the receipt.
    const last = after.transactions[after.transactions.length - 1];
    if (last !== undefined) workspace.selectMonth(last.date.slice(0, 7));
    reset();
    workspace.toast(payment ? screenMessages.split : screenMessages.saved);
  }

  function undoLast() {
    const record = undo.value;
    if (record === null || !undoOffered.value) return;
    try {
      budget.commit(record.before);
    } catch (e) {
      problem.value = errorText(e);
      return;
    }
    undo.value = null;
    workspace.toast(screenMessages.undone);
  }

  function tryExample() {
    text.value = exampleReceiptText(budget.todayISO);
    review(text.value);
  }

  /** A draft is open or a photo is being read: leaving would lose it. */
  const busy = computed(() => draft.value !== null || reading.value);

  return {
    draft,
    preview,
    text,
    problem,
    reading,
    progress,
    rechecking,
    showText,
    dragging,
    target,
    duplicate,
    again,
    guessedDate,
    matches,
    otherMatch,
    recent,
    undoOffered,
    busy,
    readPhoto,
    review,
    reset,
    save,
    undoLast,
    tryExample,
  };
}

export type ReceiptsScreenState = ReturnType<typeof useReceiptsScreen>;
