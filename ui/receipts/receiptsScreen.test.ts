import { afterEach, describe, expect, it } from "vitest";
import { createPinia, setActivePinia } from "pinia";
import { effectScope, nextTick } from "vue";
import { resetPlatform, setPlatform } from "../core/platform";
import { MemoryStorage } from "../core/testdata/memoryStorage";
import { createEmptyLedger, type Ledger, type Transaction } from "../core/records";
import { useBudget } from "../stores/budget";
import { useWorkspace } from "../stores/workspace";
import { photoMessages } from "./receiptImage";
import { exampleReceiptText, recentReceipts, screenMessages, useReceiptsScreen, type ReceiptReader } from "./receiptsScreen";

const TODAY = "2025-06-18";
const RECEIPT = ["Corner Shop", "2025-06-17", "Bread 3.50", "Milk 2.00", "Total 5.50"].join("\n");

interface Run {
  file: { size: number; type: string };
  prepared(): void;
  read(text: string): void;
  fail(error: Error): void;
  signal: AbortSignal;
  recheck(): void;
  progress(percent: number): void;
}

/** A reader whose steps the test settles by hand, one run per photo. */
function handReader() {
  const runs: Run[] = [];
  const released: unknown[] = [];
  const reader: ReceiptReader<string> = {
    prepare: (file) =>
      new Promise((resolve, reject) => {
        const run = { file } as Run;
        run.prepared = () => resolve({ canvas: "canvas" + runs.indexOf(run), preview: "data:image/jpeg;base64,AA" });
        run.fail = reject;
        runs.push(run);
      }),
    read: (canvas, onProgress, signal, onRecheck) =>
      new Promise((resolve, reject) => {
        const run = runs[Number(canvas.slice(6))];
        Object.assign(run, { read: resolve, fail: reject, signal, recheck: onRecheck, progress: onProgress });
      }),
    release: (canvas) => released.push(canvas),
  };
  return { reader, runs, released };
}

function setup(ledger?: Ledger) {
  setPlatform({ storage: new MemoryStorage(), now: () => new Date(2025, 5, 18, 12) });
  setActivePinia(createPinia());
  const budget = useBudget();
  budget.loadFromLocalStorage(false);
  if (ledger) budget.commit(ledger);
  budget.todayISO = TODAY;
  const workspace = useWorkspace();
  const hand = handReader();
  const scope = effectScope();
  const screen = scope.run(() => useReceiptsScreen(hand.reader))!;
  return { screen, budget, workspace, scope, ...hand };
}

const photo = { size: 1000, type: "image/png" };
const settle = () => new Promise((r) => setTimeout(r, 0));
const grocery = (l: Ledger) => l.categories.find((c) => c.type === "expense")!;

describe("Receipts screen: recognition runs", () => {
  afterEach(() => resetPlatform());

  it("reads a photo into a draft; a later photo is refused while the draft is open", async () => {
    const t = setup();
    const reading = t.screen.readPhoto(photo);
    expect(t.screen.reading.value).toBe(true);
    t.runs[0].prepared();
    await settle();
    expect(t.screen.preview.value).toMatch(/^data:image\/jpeg/);
    t.runs[0].progress(40);
    expect(t.screen.progress.value).toBe(40);
    t.runs[0].recheck();
    expect([t.screen.progress.value, t.screen.rechecking.value]).toEqual([0, true]);
    t.runs[0].read(RECEIPT);
    await reading;
    expect(t.screen.reading.value).toBe(false);
    expect(t.screen.draft.value?.merchant).toBe("Corner Shop");
    expect(t.screen.draft.value?.recordRemaining).toBe(false);
    expect(t.screen.guessedDate.value).toBe(false);
    expect(t.released).toEqual(["canvas0"]);
    await t.screen.readPhoto(photo);
    expect(t.runs).toHaveLength(1);
  });

  it("lets only the current run clear reading; a cancelled run shows nothing", async () => {
    const t = setup();
    const first = t.screen.readPhoto(photo);
    t.runs[0].prepared();
    await settle();
    t.screen.reset(); // Cancel scan
    expect(t.runs[0].signal.aborted).toBe(true);
    const second = t.screen.readPhoto(photo);
    expect(t.screen.reading.value).toBe(true);
    // The cancelled run's reading fails late; the new run keeps reading.
    t.runs[0].fail(new Error(photoMessages.scanCancelled));
    await first;
    expect(t.screen.reading.value).toBe(true);
    expect(t.screen.problem.value).toBe("");
    t.runs[1].prepared();
    await settle();
    t.runs[1].read("");
    await second;
    expect(t.screen.reading.value).toBe(false);
    expect(t.screen.problem.value).toBe(screenMessages.noText);
    expect(t.screen.draft.value?.lines).toHaveLength(1);
  });

  it.each([
    ["preparation fails: its own message, no draft", true, photoMessages.unreadable, false],
    ["reading fails after the preview: an empty draft to fill in", false, screenMessages.unreadable, true],
  ])("%s", async (_, inPreparation, message, hasDraft) => {
    const t = setup();
    const run = t.screen.readPhoto({ size: 10, type: "image/heic" });
    if (!inPreparation) {
      t.runs[0].prepared();
      await settle();
    }
    t.runs[0].fail(new Error(inPreparation ? photoMessages.unreadable : "Could not read this image."));
    await run;
    expect(t.screen.problem.value).toBe(message);
    expect(t.screen.draft.value !== null).toBe(hasDraft);
    expect(t.screen.reading.value).toBe(false);
  });

  it("gives a text without a date today's date and flags the guess", () => {
    const t = setup();
    t.screen.review("Corner Shop\nBread 3.50\nTotal 3.50");
    expect(t.screen.draft.value?.date).toBe(TODAY);
    expect(t.screen.guessedDate.value).toBe(true);
    t.screen.reset();
    t.screen.review("");
    expect(t.screen.guessedDate.value).toBe(false);
    expect(t.screen.draft.value?.lines).toEqual([{ amount: "", category: "", description: "", tags: [], person: "" }]);
  });
});

describe("Receipts screen: saving and undo", () => {
  afterEach(() => resetPlatform());

  /** A ledger whose one payment, "card", matches the receipt's 5.50 of the day before. */
  function withCardPayment(): Ledger {
    const ledger = createEmptyLedger();
    const payment: Transaction = {
      id: "card", date: "2025-06-17", type: "expense", amount: 5.5, category: grocery(ledger).id, description: "Card", isRecurring: false,
    };
    return { ...ledger, transactions: [payment] };
  }

  function filled(t: ReturnType<typeof setup>) {
    t.screen.review(RECEIPT);
    for (const line of t.screen.draft.value!.lines) line.category = "Groceries";
  }

  it("saves, selects the receipt's month and undoes only while the ledger is the one committed", async () => {
    const t = setup();
    const before = t.budget.data;
    t.workspace.selectMonth("2025-01");
    filled(t);
    t.screen.save();
    expect(t.screen.problem.value).toBe("");
    expect(t.screen.draft.value).toBeNull();
    expect(t.workspace.message).toBe(screenMessages.saved);
    expect(t.workspace.month).toBe("2025-06");
    expect(t.budget.transactions.filter((x) => x.receiptId)).toHaveLength(2);
    expect(t.screen.recent.value).toMatchObject([{ merchant: "Corner Shop", date: "2025-06-17", count: 2, amount: 5.5 }]);
    expect(t.screen.undoOffered.value).toBe(true);
    // The screen is left and opened again: the undo is still offered.
    t.scope.stop();
    const again = effectScope().run(() => useReceiptsScreen(t.reader))!;
    expect(again.undoOffered.value).toBe(true);
    t.screen.undoLast();
    expect(t.budget.data).toBe(before);
    expect(t.workspace.message).toBe(screenMessages.undone);
    expect(t.screen.undoOffered.value).toBe(false);

    filled(t);
    t.screen.save();
    expect(t.screen.undoOffered.value).toBe(true);
    t.budget.addTransaction({ date: TODAY, type: "expense", amount: 1, category: grocery(t.budget.data).id });
    await nextTick();
    expect(t.screen.undoOffered.value).toBe(false);
    const now = t.budget.data;
    t.screen.undoLast();
    expect(t.budget.data).toBe(now);
  });

  it("refuses a duplicate until the user says it is another purchase", () => {
    const t = setup();
    filled(t);
    t.screen.save();
    filled(t);
    t.screen.save();
    expect(t.screen.problem.value).toContain("similar receipt");
    expect(t.screen.duplicate.value).toBe(true);
    t.screen.again.value = true;
    t.screen.save();
    expect(t.budget.transactions.filter((x) => x.receiptId)).toHaveLength(4);
  });

  it("asks for a payment choice when one matches, and forgets the choice when the matches change", async () => {
    const t = setup(withCardPayment());
    filled(t);
    expect(t.screen.matches.value.map((x) => x.id)).toEqual(["card"]);
    t.screen.save();
    expect(t.screen.problem.value).toBe(screenMessages.choosePayment);
    t.screen.target.value = "card";
    t.screen.draft.value!.lines[0].amount = "3.60";
    t.screen.draft.value!.total = "5.60";
    await nextTick();
    expect(t.screen.matches.value).toEqual([]);
    expect(t.screen.target.value).toBe("");
    t.screen.draft.value!.lines[0].amount = "3.50";
    t.screen.draft.value!.total = "5.50";
    await nextTick();
    t.screen.target.value = "card";
    t.screen.save();
    expect(t.workspace.message).toBe(screenMessages.split);
    expect(t.budget.transactions.map((x) => x.id)).toContain("card");
    expect(t.budget.transactions.every((x) => x.receiptId)).toBe(true);
  });

  it("keeps the payment choice through edits that leave the same matches", async () => {
    const t = setup(withCardPayment());
    filled(t);
    await nextTick();
    t.screen.target.value = "card";
    const lines = t.screen.draft.value!.lines;
    lines[0].amount = "3.00";
    lines[1].amount = "2.50";
    t.screen.draft.value!.merchant = "Corner Shop Ltd";
    await nextTick();
    expect(t.screen.matches.value.map((x) => x.id)).toEqual(["card"]);
    expect(t.screen.target.value).toBe("card");
  });

  it("drops the draft and the undo record when the example budget is switched", async () => {
    const t = setup();
    filled(t);
    t.screen.save();
    t.screen.review(RECEIPT);
    t.workspace.sample();
    await nextTick();
    expect(t.screen.draft.value).toBeNull();
    expect(t.screen.undoOffered.value).toBe(false);
    expect(t.budget.demo).toBe(true);
    t.screen.tryExample();
    expect(t.screen.text.value).toBe(exampleReceiptText(t.budget.todayISO));
    expect(t.screen.draft.value?.merchant).toBe("Costco");
  });
});

it("lists the six receipts with the newest dates, refunds counting negative", () => {
  const entries = [7, 6, 5, 4, 3, 2, 1].flatMap((day) => [
    { id: "a" + day, date: `2025-06-0${day}`, type: "expense", amount: 4, category: "c", receiptId: "r" + day, merchant: day === 7 ? "" : "Shop" },
    { id: "b" + day, date: `2025-06-0${day}`, type: "expense", amount: 1.1, category: "c", receiptId: "r" + day, refund: true },
  ]) as Transaction[];
  const recent = recentReceipts(entries);
  expect(recent.map((r) => r.id)).toEqual(["r7", "r6", "r5", "r4", "r3", "r2"]);
  expect(recent[0]).toEqual({ id: "r7", merchant: "Receipt", date: "2025-06-07", count: 2, amount: 2.9 });
});
