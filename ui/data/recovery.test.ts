import { afterEach, describe, expect, test, vi } from "vitest";
import { resetPlatform, setPlatform } from "../core/platform";
import { MemoryStorage } from "../core/testdata/memoryStorage";
import { recoveryText } from "./recovery";

afterEach(() => {
  resetPlatform();
  vi.restoreAllMocks();
});

function withStorage(entries: Record<string, string>) {
  setPlatform({ storage: new MemoryStorage(entries) });
}

describe("recovery download", () => {
  test("offers the raw stored text unchanged", () => {
    withStorage({ "plumobudget.ledger.v1": '{"broken": tru', "budget-transactions": "[]" });
    expect(recoveryText()).toBe('{"broken": tru');
  });

  test("without a stored ledger it gathers the older keys in their fixed order", () => {
    withStorage({ "budget-categories": "[1]", "budget-transactions": "[]" });
    expect(recoveryText()).toBe(
      '{"budget-transactions":"[]","budget-recurring":null,"budget-settings":null,"budget-categories":"[1]"}',
    );
  });

  test("a failure to read or save becomes the toast", async () => {
    setPlatform({ storage: null });
    const { downloadRecovery } = await import("./recovery");
    const toast = vi.fn();
    await downloadRecovery(toast);
    expect(toast).toHaveBeenCalledWith("Unable to read or download recovery data. Check site storage permissions.");
  });
});
