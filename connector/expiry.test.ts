// The ten-minute hold of a preview and an undo, on servers built in process from
// the bundle's factory, over the in-memory transport, with fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { join } from "node:path";
import { connectInProcess, ledgerWith, tempFolder, tx, writeLedgerFile, type Session } from "./testdata/harness";

const HOLD = 600_000;
const INVALID_PREVIEW = "Invalid or expired preview. Preview again.";
const UNDO_UNAVAILABLE = "Undo is unavailable. Check the current file.";

let folder: ReturnType<typeof tempFolder>;
let session: Session;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"], now: new Date("2025-06-01T12:00:00Z") });
  folder = tempFolder();
  const path = join(folder.path, "Budget.csv");
  writeLedgerFile(path, ledgerWith([tx("2025-05-01", 5, { id: "lunch" })]));
  session = await connectInProcess({ path, mode: "edit" });
});
afterEach(async () => {
  await session.close();
  vi.useRealTimers();
  folder.remove();
});

async function call(name: string, args: Record<string, unknown> = {}) {
  const { text, isError } = await session.call(name, args);
  return isError ? { error: text } : JSON.parse(text);
}
async function preview(amount: number) {
  const { version } = await call("list_budget_categories", { limit: 1 });
  return call("preview_budget_changes", { version, changes: [{ action: "update_transaction", id: "lunch", values: { amount } }] });
}

describe("holding a preview and an undo", () => {
  it("gives the expiry ten minutes ahead in UTC", async () => {
    expect((await preview(6)).expiresAt).toBe("2025-06-01T12:10:00.000Z");
  });

  it.each([
    [HOLD - 1, true],
    [HOLD, false],
    [HOLD + 60_000, false],
  ])("applies a preview %i ms old: %s", async (age, applies) => {
    const { previewId } = await preview(7);
    vi.advanceTimersByTime(age);
    const result = await call("apply_budget_changes", { previewId });
    expect(applies ? result.saved : result.error).toBe(applies ? true : INVALID_PREVIEW);
  });

  it("counts a slot as expired by the time alone, before its timer runs", async () => {
    const { previewId } = await preview(11);
    vi.setSystemTime(Date.now() + HOLD);
    expect((await call("apply_budget_changes", { previewId })).error).toBe(INVALID_PREVIEW);
    vi.setSystemTime(Date.now() - HOLD);
    const { undoId } = await call("apply_budget_changes", { previewId: (await preview(12)).previewId });
    vi.setSystemTime(Date.now() + HOLD);
    expect((await call("undo_budget_change", { undoId })).error).toBe(UNDO_UNAVAILABLE);
  });

  it("never lets an earlier preview's timer clear a later preview", async () => {
    await preview(8);
    vi.advanceTimersByTime(HOLD / 2);
    const { previewId } = await preview(9);
    vi.advanceTimersByTime(HOLD / 2 + 1);
    expect((await call("apply_budget_changes", { previewId })).saved).toBe(true);
  });

  it.each([
    [HOLD - 1, true],
    [HOLD, false],
  ])("undoes an apply %i ms old: %s", async (age, undoes) => {
    const { undoId } = await call("apply_budget_changes", { previewId: (await preview(10)).previewId });
    vi.advanceTimersByTime(age);
    const result = await call("undo_budget_change", { undoId });
    expect(undoes ? result.undone : result.error).toBe(undoes ? true : UNDO_UNAVAILABLE);
  });
});
