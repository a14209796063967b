import { afterEach, describe, expect, it } from "vitest";
import { resetPlatform, setPlatform } from "../core/platform";
import { MemoryStorage } from "../core/testdata/memoryStorage";
import { LINK_KEY, readLinkRecord, writeLinkRecord } from "./linkRecord";

const hex = "0123456789abcdef".repeat(4);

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
    const storage = new MemoryStorage();
    if (stored !== undefined) storage.setItem(LINK_KEY, stored);
    setPlatform({ storage });
    expect(readLinkRecord()).toEqual(expected);
  });

  it("writes name, base and local in that order, and removes the key for none", () => {
    const storage = new MemoryStorage();
    setPlatform({ storage });
    writeLinkRecord({ local: hex, base: hex, name: "b.csv" } as never);
    expect(storage.items.get(LINK_KEY)).toBe(`{"name":"b.csv","base":"${hex}","local":"${hex}"}`);
    writeLinkRecord(null);
    expect(storage.items.has(LINK_KEY)).toBe(false);
  });
});
