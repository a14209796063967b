import { afterEach, describe, expect, it } from "vitest";
import { resetPlatform, setPlatform } from "../core/platform";
import { LINK_KEY, readLinkRecord, writeLinkRecord } from "./linkRecord";

const hex = "0123456789abcdef".repeat(4);

function memoryStorage() {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
  };
}

describe("link record", () => {
  afterEach(() => resetPlatform());

  it.each([
    ["missing key", undefined, null],
    ["malformed JSON", "{", null],
    ["upper-case base", JSON.stringify({ name: "a.csv", base: hex.toUpperCase(), local: hex }), null],
    ["missing name", JSON.stringify({ base: hex, local: hex }), null],
    ["short digest", JSON.stringify({ name: "a.csv", base: hex.slice(1), local: hex }), null],
    ["an array", "[]", null],
    ["a valid record", JSON.stringify({ local: hex, name: "a.csv", base: hex }), { name: "a.csv", base: hex, local: hex }],
  ])("reads %s", (_, stored, expected) => {
    const storage = memoryStorage();
    if (stored !== undefined) storage.setItem(LINK_KEY, stored);
    setPlatform({ storage });
    expect(readLinkRecord()).toEqual(expected);
  });

  it("writes name, base and local in that order, and removes the key for none", () => {
    const storage = memoryStorage();
    setPlatform({ storage });
    writeLinkRecord({ local: hex, base: hex, name: "b.csv" } as never);
    expect(storage.map.get(LINK_KEY)).toBe(`{"name":"b.csv","base":"${hex}","local":"${hex}"}`);
    writeLinkRecord(null);
    expect(storage.map.has(LINK_KEY)).toBe(false);
  });
});
