import { describe, expect, it } from "vitest";
import { canSharePrompt, promptText, type ShareHost } from "./prompt";

describe("the summary prompt", () => {
  it("is the fixed text, a blank line and the snapshot", () => {
    expect(promptText('{\n  "a": 1\n}')).toMatch(/^Review these posted budget totals\. .* invent missing transactions\.\n\n\{\n  "a": 1\n\}$/s);
  });

  const share = async (): Promise<void> => {};
  it.each([
    ["desktop never shares", true, { share }, false],
    ["no share function", false, {}, false],
    ["share without a check", false, { share }, true],
    ["check accepts", false, { share, canShare: () => true }, true],
    ["check refuses", false, { share, canShare: () => false }, false],
    ["check throws", false, { share, canShare: () => { throw new Error("x"); } }, false],
  ] as [string, boolean, ShareHost, boolean][])("%s", (_name, desktop, host, expected) => {
    expect(canSharePrompt(desktop, host, "text")).toBe(expected);
  });
});
