import { afterEach, describe, expect, it, vi } from "vitest";
import { resetPlatform, setPlatform } from "../core/platform";
import { createEmptyLedger, type Schedule, type Transaction } from "../core/records";
import { exportJsonBackup, exportSchedulesCsv, exportTransactionsCsv } from "./exports";

afterEach(() => {
  resetPlatform();
  vi.unstubAllGlobals();
});

function tx(fields: Partial<Transaction>): Transaction {
  return { id: "t1", amount: 12.5, type: "expense", category: "7", description: "Lunch", date: "2025-03-04", isRecurring: false, ...fields };
}

describe("saving", () => {
  function desktop(chosen: string | null) {
    const calls: { cmd: string; args: any }[] = [];
    vi.stubGlobal("window", {
      webkit: { messageHandlers: { plumo: { postMessage: async (m: { cmd: string; args: any }) => (calls.push(m), { ok: true, value: m.cmd === "plugin:dialog|save" ? chosen : null }) } } },
    });
    return calls;
  }

  it("saves the backup as the stored form with two-space indentation under the dated name", async () => {
    setPlatform({ now: () => new Date(2026, 0, 5, 9) });
    const calls = desktop("/home/u/b.json");
    const ledger = { ...createEmptyLedger(), settings: { currency: "EUR", startOfWeek: 1, defaultCategories: false, extra: 1 } as never };
    expect(await exportJsonBackup(ledger)).toBe(true);
    expect(calls[0].args).toEqual({ defaultPath: "plumo-budget-2026-01-05.json", filters: [{ name: "Plumo Budget", extensions: ["json"] }] });
    const text: string = calls[1].args.text;
    expect(text.startsWith('{\n  "version": 1,\n  "transactions": [],\n  "recurringTransactions": [],\n  "categories": [\n')).toBe(true);
    expect(text.endsWith('"settings": {\n    "currency": "EUR",\n    "startOfWeek": 1,\n    "defaultCategories": false\n  }\n}')).toBe(true);
    expect(JSON.parse(text).categories).toHaveLength(17);
  });

  it("saves the exchange files under their names, and reports a cancel", async () => {
    setPlatform({ now: () => new Date(2026, 0, 5, 9) });
    const schedule = { id: "r1", type: "expense", amount: 9, category: "7", description: "Rent", frequency: "monthly", startDate: "2026-01-01" } as Schedule;
    const cases: [() => Promise<boolean>, string][] = [
      [() => exportTransactionsCsv([tx({})]), "transactions-2026-01-05.csv"],
      [() => exportSchedulesCsv([schedule]), "schedules.csv"],
    ];
    for (const [save, name] of cases) {
      const calls = desktop(null);
      expect(await save()).toBe(false);
      expect(calls).toEqual([{ cmd: "plugin:dialog|save", args: { defaultPath: name, filters: [{ name: "Plumo Budget", extensions: ["csv"] }] } }]);
    }
  });
});
