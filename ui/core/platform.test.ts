import { afterEach, describe, expect, it } from "vitest";
import { platform, resetPlatform, setPlatform, toHex } from "./platform";

describe("platform", () => {
  afterEach(resetPlatform);

  it("hashes bytes as lower-case hexadecimal SHA-256", async () => {
    const cases: [string, string][] = [
      ["", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"],
      ["abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"],
    ];
    for (const [text, hex] of cases) {
      expect(await platform().sha256Hex(new TextEncoder().encode(text))).toBe(hex);
    }
  });

  it("draws version 4 UUIDs", () => {
    expect(platform().randomUUID()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it("lets tests replace one facility and restore it", () => {
    const fixed = new Date(2026, 0, 31, 12);
    setPlatform({ now: () => fixed });
    expect(platform().now()).toBe(fixed);
    resetPlatform();
    expect(platform().now()).not.toBe(fixed);
  });

  it("writes two digits per byte", () => {
    expect(toHex(new Uint8Array([0, 15, 255]))).toBe("000fff");
  });
});
