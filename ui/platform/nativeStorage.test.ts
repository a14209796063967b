// @vitest-environment happy-dom
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { platform, resetPlatform, setPlatform, type KeyValueStorage } from "../core/platform";
import { LEDGER_KEY, addTransaction, budgetMessages, createBudgetState, loadLedger } from "../core/budget";
import { createEmptyLedger } from "../core/records";
import { nativeBackedStorage } from "./nativeStorage";

/** The native side's files, and what the page asked for. */
function fakeNative() {
  const files = new Map<string, string>();
  const asked: string[] = [];
  let failWrites = "";
  const send = (method: "GET" | "PUT" | "DELETE", key: string, body?: string) => {
    asked.push(`${method} ${key}`);
    if (method === "GET") return files.has(key) ? { status: 200, text: files.get(key)! } : { status: 404, text: "" };
    if (method === "PUT" && failWrites) return { status: 500, text: failWrites };
    if (method === "PUT") files.set(key, body!);
    else files.delete(key);
    return { status: 204, text: "" };
  };
  return { files, asked, send, failWith: (message: string) => (failWrites = message) };
}

let native: ReturnType<typeof fakeNative>;
let storage: KeyValueStorage;
const restart = () => (storage = nativeBackedStorage(localStorage, [LEDGER_KEY], native.send));

beforeEach(() => {
  localStorage.clear();
  native = fakeNative();
  restart();
});
afterEach(() => resetPlatform());

describe("the ledger kept through the native side", () => {
  it("loads what an earlier version left in local storage and moves it across with the first write", () => {
    localStorage.setItem(LEDGER_KEY, "older text");
    expect(storage.getItem(LEDGER_KEY)).toBe("older text");
    storage.setItem(LEDGER_KEY, "new text");
    expect(native.files.get(LEDGER_KEY)).toBe("new text");
    expect(localStorage.getItem(LEDGER_KEY)).toBeNull();
    // The next start reads the native copy.
    restart();
    expect(storage.getItem(LEDGER_KEY)).toBe("new text");
  });

  it("never removes a local copy that it did not read", () => {
    native.files.set(LEDGER_KEY, "native text");
    localStorage.setItem(LEDGER_KEY, "written by an earlier version since");
    expect(storage.getItem(LEDGER_KEY)).toBe("native text");
    storage.setItem(LEDGER_KEY, "next text");
    expect(native.files.get(LEDGER_KEY)).toBe("next text");
    expect(localStorage.getItem(LEDGER_KEY)).toBe("written by an earlier version since");
  });

  it("keeps every other entry in local storage and asks the native side once per start", () => {
    storage.setItem("plumobudget.link.v1", "{}");
    expect(localStorage.getItem("plumobudget.link.v1")).toBe("{}");
    expect(storage.getItem("plumobudget.link.v1")).toBe("{}");
    storage.getItem(LEDGER_KEY);
    storage.getItem(LEDGER_KEY);
    expect(native.asked).toEqual([`GET ${LEDGER_KEY}`]);
  });

  it("takes the text the document's head already read instead of asking again", () => {
    native.files.set(LEDGER_KEY, "native text");
    storage = nativeBackedStorage(localStorage, [LEDGER_KEY], native.send, new Map([[LEDGER_KEY, "native text"]]));
    expect(storage.getItem(LEDGER_KEY)).toBe("native text");
    expect(native.asked).toEqual([]);
    // The head's script asks for the same entry.
    const early = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../public/ledger-read.js"), "utf8");
    expect(early).toContain(`const key = "${LEDGER_KEY}";`);
  });

  it("fails a write with the native side's message and keeps the last stored text", () => {
    storage.setItem(LEDGER_KEY, "kept");
    native.failWith(budgetMessages.save);
    expect(() => storage.setItem(LEDGER_KEY, "lost")).toThrow(budgetMessages.save);
    expect(storage.getItem(LEDGER_KEY)).toBe("kept");
    expect(native.files.get(LEDGER_KEY)).toBe("kept");
  });

  it("carries the budget store: an older local copy loads, the next change is stored natively", () => {
    localStorage.setItem(LEDGER_KEY, JSON.stringify({ ...createEmptyLedger(), version: 1 }));
    setPlatform({ storage });
    const state = createBudgetState();
    loadLedger(state);
    expect(state.error).toBe("");
    const food = state.data.categories.find((c) => c.type === "expense")!;
    addTransaction(state, { date: "2026-12-30", type: "expense", amount: 4.5, category: food.id, description: "Tea" });
    expect(JSON.parse(native.files.get(LEDGER_KEY)!).transactions[0].description).toBe("Tea");
    expect(platform().storage!.getItem(LEDGER_KEY)).toBe(native.files.get(LEDGER_KEY));
    expect(localStorage.getItem(LEDGER_KEY)).toBeNull();
  });
});
