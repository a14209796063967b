import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, storeCall, type Harness } from "../harness";

const otherWindow = "This budget changed in another window. Reload before editing.";
const saveFailed = "Could not save this change. Check available device storage and export your budget.";
const entry = { amount: 4.2, type: "expense", category: "7", description: "Tea", date: "2025-01-02" };

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

describe("other windows and full storage", () => {
  test("a second tab's change stops the first one from writing until it reloads", async () => {
    const first = await openApp(h);
    const second = await openApp(h, { context: first.context });
    await storeCall(second.page, "budget", "addTransaction", entry);
    const written = await second.page.evaluate(() => localStorage.getItem("plumobudget.ledger.v1"));

    // The storage event makes the first tab notice at once.
    await first.page.getByRole("alert").filter({ hasText: otherWindow }).waitFor();
    await first.page.getByRole("button", { name: "Check storage" }).waitFor();
    await expect(storeCall(first.page, "budget", "addTransaction", entry)).rejects.toThrow(otherWindow);
    await expect(storeCall(first.page, "budget", "addTransaction", entry)).rejects.toThrow(otherWindow);
    expect(await first.page.evaluate(() => localStorage.getItem("plumobudget.ledger.v1"))).toBe(written);

    // "Reload" takes up the stored budget and writing works again.
    await first.page.getByRole("button", { name: "Reload" }).click();
    await first.page.getByRole("button", { name: "Local only" }).waitFor();
    await storeCall(first.page, "budget", "addTransaction", entry);
    await expect(storeCall<unknown[]>(first.page, "budget", "transactions")).resolves.toHaveLength(2);
    expect(first.watch.violations).toEqual([]);
    await first.context.close();
  });

  test("a full storage refuses the change, keeps what is stored and recovers once space is free", async () => {
    const { page, context } = await openApp(h);
    await storeCall(page, "budget", "addTransaction", entry);
    const before = await page.evaluate(() => localStorage.getItem("plumobudget.ledger.v1"));
    // Fill the origin's quota with another key.
    await page.evaluate(() => {
      let chunk = "x".repeat(1 << 20);
      let i = 0;
      while (chunk.length > 16) {
        try {
          localStorage.setItem("filler-" + i++, chunk);
        } catch {
          chunk = chunk.slice(0, chunk.length >> 1);
        }
      }
    });
    const big = { ...entry, description: "y".repeat(1000) };
    await expect(storeCall(page, "budget", "addTransaction", big)).rejects.toThrow(saveFailed);
    await page.getByRole("alert").filter({ hasText: saveFailed }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("plumobudget.ledger.v1"))).toBe(before);
    await expect(storeCall<unknown[]>(page, "budget", "transactions")).resolves.toHaveLength(1);

    await page.evaluate(() => {
      for (const key of Object.keys(localStorage)) if (key.startsWith("filler-")) localStorage.removeItem(key);
    });
    await storeCall(page, "budget", "addTransaction", big);
    await expect(page.getByRole("alert").filter({ hasText: saveFailed }).count()).resolves.toBe(0);
    await expect(storeCall<unknown[]>(page, "budget", "transactions")).resolves.toHaveLength(2);
    await context.close();
  });
});
