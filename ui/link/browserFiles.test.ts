import { beforeEach, describe, expect, it, vi } from "vitest";
import { browserMessages, browserPick, browserRead, browserWrite, exclusiveWrite, SIZE_LIMIT } from "./browserFiles";
import type { LinkHandle } from "./browserFiles";

// IndexedDB stand-in: the handle is kept in memory.
const kept = new Map<string, unknown>();
vi.mock("idb-keyval", () => ({
  get: async (k: string) => kept.get(k),
  set: async (k: string, v: unknown) => void kept.set(k, v),
  del: async (k: string) => void kept.delete(k),
}));

/** A file handle over an in-memory content, with a pending copy per writable stream. */
function fakeHandle(name: string, content: string | Uint8Array = "", permission: PermissionState = "granted") {
  const state = { content: typeof content === "string" ? new TextEncoder().encode(content) : content, permission, aborted: 0, asked: 0 };
  const handle = {
    kind: "file",
    name,
    async getFile() {
      return new Blob([state.content as BlobPart]);
    },
    async queryPermission() {
      state.asked++;
      return state.permission;
    },
    async requestPermission() {
      state.permission = "granted";
      return state.permission;
    },
    async createWritable() {
      let pending = "";
      return {
        write: async (text: string) => void (pending += text),
        close: async () => void (state.content = new TextEncoder().encode(pending)),
        abort: async () => void state.aborted++,
      };
    },
  };
  return { handle: handle as unknown as LinkHandle, state, text: () => new TextDecoder().decode(state.content) };
}

function folderWith(files: Record<string, ReturnType<typeof fakeHandle>>) {
  return {
    async getFileHandle(name: string, options?: { create?: boolean }) {
      if (files[name]) return files[name].handle;
      if (!options?.create) throw new DOMException("missing", "NotFoundError");
      files[name] = fakeHandle(name);
      return files[name].handle;
    },
  };
}

const w = globalThis as unknown as Record<string, unknown>;
const LEDGER = "record,id,date,type,amount,\r\nend,plumobudget.v1,\r\n";

beforeEach(() => {
  kept.clear();
  delete w.showDirectoryPicker;
  delete w.showOpenFilePicker;
  delete w.showSaveFilePicker;
  delete w.prompt;
});

describe("browser pick", () => {
  it("refuses a name without .csv before asking for access, accepts .CSV", async () => {
    const txt = fakeHandle("notes.txt", "x");
    w.showOpenFilePicker = async () => [txt.handle];
    await expect(browserPick(false, "")).rejects.toThrow(browserMessages.extension);
    expect(txt.state.asked).toBe(0);
    const upper = fakeHandle("BUDGET.CSV", LEDGER);
    w.showOpenFilePicker = async () => [upper.handle];
    await expect(browserPick(false, "")).resolves.toEqual({ name: "BUDGET.CSV", text: LEDGER });
    expect(kept.get("plumobudget.file.v1")).toBe(upper.handle);
  });

  it("creates a new file in the chosen folder and never touches an existing one", async () => {
    const taken = fakeHandle("Plumo Budget.csv", "keep me");
    const files: Record<string, ReturnType<typeof fakeHandle>> = { "Plumo Budget.csv": taken };
    w.showDirectoryPicker = async () => folderWith(files);
    w.showSaveFilePicker = async () => {
      throw new Error("not used");
    };
    w.prompt = () => "Plumo Budget.csv";
    await expect(browserPick(true, LEDGER)).rejects.toThrow(browserMessages.exists);
    expect(taken.text()).toBe("keep me");
    expect(kept.size).toBe(0);

    w.prompt = () => "New.csv";
    await expect(browserPick(true, LEDGER)).resolves.toEqual({ name: "New.csv", text: LEDGER });
    expect(files["New.csv"].text()).toBe(LEDGER);

    w.prompt = () => null;
    await expect(browserPick(true, LEDGER)).resolves.toBeNull();
  });
});

describe("browser read and write", () => {
  it("reads up to the byte limit and keeps a byte-order mark", async () => {
    const exact = fakeHandle("a.csv", new Uint8Array(SIZE_LIMIT).fill(0x61));
    kept.set("plumobudget.file.v1", exact.handle);
    expect((await browserRead(false)).text.length).toBe(SIZE_LIMIT);
    kept.set("plumobudget.file.v1", fakeHandle("a.csv", new Uint8Array(SIZE_LIMIT + 1).fill(0x61)).handle);
    await expect(browserRead(false)).rejects.toThrow(browserMessages.tooLarge);
    kept.set("plumobudget.file.v1", fakeHandle("a.csv", "\uFEFFrecord").handle);
    expect((await browserRead(false)).text).toBe("\uFEFFrecord");
    kept.set("plumobudget.file.v1", fakeHandle("a.csv", new Uint8Array([0x61, 0xff])).handle);
    await expect(browserRead(false)).rejects.toThrow();
  });

  it("asks again for withdrawn access only when the user acted", async () => {
    const file = fakeHandle("a.csv", LEDGER, "prompt");
    kept.set("plumobudget.file.v1", file.handle);
    await expect(browserRead(false)).rejects.toThrow(browserMessages.access);
    await expect(browserWrite("x", "0".repeat(64))).rejects.toThrow(browserMessages.access);
    await expect(browserRead(true)).resolves.toMatchObject({ text: LEDGER });
  });

  it("reports a missing link", async () => {
    await expect(browserRead(true)).rejects.toThrow(browserMessages.missing);
  });

  it("replaces the content only while the digest is still the expected one", async () => {
    const file = fakeHandle("a.csv", "old");
    const { ledgerDigest } = await import("../core/ledgerCsv");
    await expect(exclusiveWrite(file.handle, "new", await ledgerDigest("other"))).rejects.toThrow(browserMessages.changed);
    expect(file.text()).toBe("old");
    expect(file.state.aborted).toBe(1);
    await exclusiveWrite(file.handle, "new", await ledgerDigest("old"));
    expect(file.text()).toBe("new");
  });

  it("counts the size limit in UTF-8 bytes", async () => {
    const file = fakeHandle("a.csv", "old");
    const text = "é".repeat(SIZE_LIMIT / 2 + 1);
    await expect(exclusiveWrite(file.handle, text, "0".repeat(64))).rejects.toThrow(browserMessages.textTooLarge);
    expect(file.text()).toBe("old");
  });
});
