import { afterEach, describe, expect, it } from "vitest";
import { forgetLinkedFile, linkSupported, pickLinkedFile, readLinkedFile, writeLinkedFile } from "./backends";

type Message = { cmd: string; args: Record<string, unknown> };

/** A desktop bridge that records the commands and answers from a table. */
function desktop(answer: (m: Message) => unknown) {
  const sent: Message[] = [];
  (globalThis as unknown as { window: unknown }).window = {
    webkit: { messageHandlers: { plumo: { postMessage: async (m: Message) => (sent.push(m), answer(m)) } } },
  };
  return sent;
}

describe("desktop back end", () => {
  afterEach(() => {
    delete (globalThis as { window?: unknown }).window;
  });

  it("carries each operation out through its native command, unchanged", async () => {
    const file = { name: "Budget.csv", text: "record,id" };
    const sent = desktop((m) => ({ ok: true, value: m.cmd === "ledger_pick" || m.cmd === "ledger_read" ? file : null }));
    expect(linkSupported()).toBe(true);
    await expect(pickLinkedFile(true, "csv text")).resolves.toEqual(file);
    await expect(readLinkedFile(true)).resolves.toEqual(file);
    await expect(writeLinkedFile("new text", "ab".repeat(32))).resolves.toBeUndefined();
    await expect(forgetLinkedFile()).resolves.toBeUndefined();
    expect(sent).toEqual([
      { cmd: "ledger_pick", args: { create: true, text: "csv text" } },
      { cmd: "ledger_read", args: {} },
      { cmd: "ledger_write", args: { text: "new text", expected: "ab".repeat(32) } },
      { cmd: "ledger_forget", args: {} },
    ]);
  });

  it("gives null for a cancelled dialog and the native message for a failure", async () => {
    desktop((m) =>
      m.cmd === "ledger_pick"
        ? { ok: true, value: null }
        : { ok: false, error: "The CSV changed. Check it again before saving." },
    );
    await expect(pickLinkedFile(false, "")).resolves.toBeNull();
    await expect(writeLinkedFile("x", "y")).rejects.toThrow("The CSV changed. Check it again before saving.");
  });

  it("without the bridge or the browser's pickers, linking is not supported", () => {
    expect(linkSupported()).toBe(false);
  });
});
