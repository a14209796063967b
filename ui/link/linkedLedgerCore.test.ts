import { createHash } from "node:crypto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { reactive, shallowRef } from "vue";
import { createLinkedLedger, linkMessages } from "./linkedLedgerCore";
import type { ConfirmRequest } from "../stores/dialogs";
import type { LinkEnv } from "./linkedLedgerCore";
import type { LinkRecord } from "./linkRecord";
import type { LedgerFile } from "./linkTypes";
import type { Ledger } from "../core/records";

// A stand-in ledger format: the store only needs write/parse/digest to agree.
type Fake = { items: string[] };
const asLedger = (items: string[]) => ({ items }) as unknown as Ledger;
const write = (l: Ledger) => (l as unknown as Fake).items.join("\n") + "\nEND";
const parse = (text: string): Ledger => {
  const lines = text.replace(/^\uFEFF/, "").split("\n").map((s) => s.trim());
  if (lines.pop() !== "END") throw new Error("Incomplete or unsupported budget file. The original is untouched.");
  return asLedger(lines.filter(Boolean));
};
const sha = (text: string) => createHash("sha256").update(text, "utf8").digest("hex");

function setup(opts: { fileText?: string; record?: LinkRecord | null; ledger?: Ledger } = {}) {
  const data = shallowRef<Ledger>(opts.ledger ?? asLedger(["a"]));
  // Like a store: the ledger ref is unwrapped but its value is not made deep-reactive.
  const budget = reactive({
    data,
    demo: false,
    error: "",
    commit: vi.fn((l: Ledger) => {
      data.value = l;
    }),
    sync: vi.fn(),
  });
  const workspace = reactive({
    ready: true,
    modal: null as ConfirmRequest | null,
    open: vi.fn((r: ConfirmRequest) => {
      workspace.modal = r;
    }),
    toast: vi.fn(),
  });
  const disk = { name: "Budget.csv", text: opts.fileText ?? write(data.value) };
  let stored: string | null = opts.record === undefined ? null : opts.record ? JSON.stringify(opts.record) : null;
  const files = {
    supported: () => true,
    pick: vi.fn(async (create: boolean, text: string): Promise<LedgerFile | null> => {
      if (create) disk.text = text;
      return { ...disk };
    }),
    read: vi.fn(async (): Promise<LedgerFile> => ({ ...disk })),
    write: vi.fn(async (text: string, expected: string) => {
      if (sha(disk.text) !== expected) throw new Error("The CSV changed. Check it again before saving.");
      disk.text = text;
    }),
    forget: vi.fn(async () => {}),
  };
  const records = {
    read: (): LinkRecord | null => (stored ? JSON.parse(stored) : null),
    write: (r: LinkRecord | null) => {
      stored = r ? JSON.stringify(r) : null;
    },
  };
  let hidden = false;
  const listeners = new Set<() => void>();
  const env: LinkEnv = {
    budget,
    workspace,
    files,
    records,
    csv: { write, parse, refusal: () => null, digest: async (t) => sha(t) },
    page: {
      hidden: () => hidden,
      listen: (fn) => {
        listeners.add(fn);
        return () => listeners.delete(fn);
      },
    },
  };
  const store = createLinkedLedger(env);
  return {
    store,
    budget,
    workspace,
    files,
    disk,
    env,
    data,
    records,
    setHidden: (h: boolean) => (hidden = h),
    fire: () => listeners.forEach((fn) => fn()),
    edit: (items: string[]) => budget.commit(asLedger(items)),
    /** Holds the next read of the file; the returned function lets it answer with `text`. */
    holdRead: (text: string) => {
      let release!: () => void;
      files.read.mockImplementationOnce(() => new Promise((r) => (release = () => r({ name: "Budget.csv", text }))));
      return () => release();
    },
  };
}

const agreed = (text: string, localText = text): LinkRecord => ({ name: "Budget.csv", base: sha(text), local: sha(localText) });

/** Lets pending promise chains finish. */
const settle = () => new Promise((r) => setTimeout(r, 0));

describe("sync decision on a forced check", () => {
  it.each([
    // [case, working items, file items, record built from, expected]
    ["same: both unchanged", ["a"], ["a"], ["a"], "same"],
    ["same: both hold the same budget though the record is old", ["b"], ["b"], ["a"], "same"],
    ["write: only the working ledger changed", ["b"], ["a"], ["a"], "write"],
    ["read: only the file changed", ["a"], ["c"], ["a"], "read"],
    ["conflict: both changed", ["b"], ["c"], ["a"], "conflict"],
  ])("%s", async (_, working, onFile, agreedOn, expected) => {
    const fileText = write(asLedger(onFile));
    const base = write(asLedger(agreedOn));
    const t = setup({ ledger: asLedger(working), fileText, record: agreed(base) });
    await t.store.check(true);
    const localText = write(asLedger(working));
    if (expected === "same") {
      expect(t.store.file.value).toEqual({ name: "Budget.csv", base: sha(fileText), local: sha(localText) });
      expect(t.store.checked.value).toBe(true);
      expect(t.files.write).not.toHaveBeenCalled();
      expect(t.budget.commit).not.toHaveBeenCalled();
    } else if (expected === "write") {
      expect(t.files.write).toHaveBeenCalledWith(localText, sha(fileText));
      expect(t.disk.text).toBe(localText);
      expect(t.store.file.value).toEqual({ name: "Budget.csv", base: sha(localText), local: sha(localText) });
    } else if (expected === "read") {
      expect(t.budget.commit).toHaveBeenCalledTimes(1);
      expect((t.data.value as unknown as Fake).items).toEqual(onFile);
      expect(t.budget.sync).toHaveBeenCalled();
      expect(t.workspace.toast).toHaveBeenCalledWith("Updated from Budget.csv");
      expect(t.store.file.value).toEqual({ name: "Budget.csv", base: sha(fileText), local: sha(fileText) });
    } else {
      expect(t.store.problem.value).toBe(linkMessages.conflict);
      expect(t.store.preview.value?.source).toBe(t.data.value);
      expect(t.store.file.value).toEqual(agreed(base));
      expect(t.files.write).not.toHaveBeenCalled();
      expect(t.budget.commit).not.toHaveBeenCalled();
    }
  });

  it("records a file that differs only in layout as in step, writing and committing nothing", async () => {
    const t = setup({ ledger: asLedger(["b"]), fileText: "\uFEFF  b\n\nEND", record: agreed(write(asLedger(["a"]))) });
    await t.store.check(true);
    expect(t.files.write).not.toHaveBeenCalled();
    expect(t.budget.commit).not.toHaveBeenCalled();
    expect(t.store.file.value?.local).toBe(sha(write(asLedger(["b"]))));
    expect(t.store.file.value?.base).toBe(sha("\uFEFF  b\n\nEND"));
  });

  it("waits with adopting a file version while a dialog is open", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ fileText: write(asLedger(["c"])), record: agreed(base) });
    t.workspace.modal = { type: "confirm", title: "", text: "", button: "", run: () => {} };
    await t.store.check(true);
    expect(t.budget.commit).not.toHaveBeenCalled();
    expect(t.store.file.value).toEqual(agreed(base));
  });

  it("refuses to write a text the reader would refuse, and shows the reader's message", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ ledger: asLedger(["b"]), fileText: base, record: agreed(base) });
    t.env.csv.refusal = () => "Missing or duplicate entry ID in ledger.";
    await t.store.check(true);
    expect(t.files.write).not.toHaveBeenCalled();
    expect(t.disk.text).toBe(base);
    expect(t.store.problem.value).toBe("Missing or duplicate entry ID in ledger.");
  });

  it("shows a failed write's message and keeps the record", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ ledger: asLedger(["b"]), fileText: base, record: agreed(base) });
    t.files.write.mockRejectedValueOnce("Cannot lock this folder. Check write access or wait for the other editor.");
    await t.store.check(true);
    expect(t.store.problem.value).toBe("Cannot lock this folder. Check write access or wait for the other editor.");
    expect(t.store.file.value).toEqual(agreed(base));
    t.files.read.mockRejectedValueOnce({});
    await t.store.check(true);
    expect(t.store.problem.value).toBe(linkMessages.fallback);
  });
});

describe("changes while a check waits", () => {
  it("voids a check when the working ledger changes during the read", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ ledger: asLedger(["b"]), fileText: base, record: agreed(base) });
    const release = t.holdRead(base);
    const running = t.store.check(true);
    expect(t.store.busy.value).toBe(true);
    t.edit(["b", "c"]);
    release();
    await running;
    expect(t.store.problem.value).toBe(linkMessages.guard);
    expect(t.files.write).not.toHaveBeenCalled();
  });

  it("drops the failure of a check overtaken by a disconnect and stores nothing", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ ledger: asLedger(["b"]), fileText: base, record: agreed(base) });
    const release = t.holdRead(base);
    const running = t.store.check(true);
    await t.store.disconnect();
    release();
    await running;
    expect(t.store.problem.value).toBe("");
    expect(t.store.file.value).toBeNull();
    expect(t.records.read()).toBeNull();
    expect(t.files.write).not.toHaveBeenCalled();
  });

  it("fails with the guard when another window changed the link record", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ ledger: asLedger(["b"]), fileText: base, record: agreed(base) });
    t.records.write({ ...agreed(base), name: "Other.csv" });
    await t.store.check(true);
    expect(t.store.problem.value).toBe(linkMessages.guard);
  });

  it("runs a check asked for meanwhile after the running one", async () => {
    vi.useFakeTimers();
    try {
      const base = write(asLedger(["a"]));
      const t = setup({ fileText: base, record: agreed(base) });
      const release = t.holdRead(base);
      const first = t.store.check(true);
      await t.store.check(true);
      expect(t.files.read).toHaveBeenCalledTimes(1);
      release();
      await first;
      expect(t.store.checked.value).toBe(false);
      await vi.advanceTimersByTimeAsync(450);
      expect(t.files.read).toHaveBeenCalledTimes(2);
      expect(t.store.checked.value).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("monitor timers", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("checks 450 ms after the last of a burst of edits, once", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ fileText: base, record: agreed(base) });
    const stop = t.store.monitor();
    await vi.advanceTimersByTimeAsync(450);
    expect(t.files.read).toHaveBeenCalledTimes(1);
    t.edit(["a", "b"]);
    expect(t.store.checked.value).toBe(false);
    await vi.advanceTimersByTimeAsync(200);
    t.edit(["a", "b", "c"]);
    await vi.advanceTimersByTimeAsync(449);
    expect(t.files.read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.files.read).toHaveBeenCalledTimes(2);
    expect(t.disk.text).toBe(write(asLedger(["a", "b", "c"])));
    expect(t.store.checked.value).toBe(true);
    stop();
  });

  it("checks every 15 s and on focus, but not in a hidden window that is in step", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ fileText: base, record: agreed(base) });
    const stop = t.store.monitor();
    await vi.advanceTimersByTimeAsync(450);
    expect(t.files.read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(15_000 - 450);
    expect(t.files.read).toHaveBeenCalledTimes(2);
    t.fire();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.files.read).toHaveBeenCalledTimes(3);
    t.setHidden(true);
    await vi.advanceTimersByTimeAsync(15_000);
    t.fire();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.files.read).toHaveBeenCalledTimes(3);
    // A pending local change still reaches the file from a hidden window.
    t.edit(["a", "z"]);
    await vi.advanceTimersByTimeAsync(450);
    expect(t.files.read).toHaveBeenCalledTimes(4);
    expect(t.disk.text).toBe(write(asLedger(["a", "z"])));
    stop();
    await vi.advanceTimersByTimeAsync(60_000);
    t.fire();
    expect(t.files.read).toHaveBeenCalledTimes(4);
  });

  it("an edit made while a write runs is still pending afterwards and reaches the file from a hidden window", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ fileText: base, record: agreed(base) });
    const stop = t.store.monitor();
    await vi.advanceTimersByTimeAsync(450);
    let release!: () => void;
    t.files.write.mockImplementationOnce(async (text: string) => {
      await new Promise<void>((r) => (release = r));
      t.disk.text = text;
    });
    t.edit(["a", "b"]);
    await vi.advanceTimersByTimeAsync(450);
    expect(t.files.write).toHaveBeenCalledTimes(1);
    t.edit(["a", "b", "c"]);
    t.setHidden(true);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.store.checked.value).toBe(false);
    await vi.advanceTimersByTimeAsync(450);
    expect(t.disk.text).toBe(write(asLedger(["a", "b", "c"])));
    expect(t.store.checked.value).toBe(true);
    stop();
  });

  it("stays idle until allowed, and for the example budget", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ fileText: base, record: agreed(base) });
    t.workspace.ready = false;
    const stop = t.store.monitor();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(t.files.read).not.toHaveBeenCalled();
    t.workspace.ready = true;
    await vi.advanceTimersByTimeAsync(450);
    expect(t.files.read).toHaveBeenCalledTimes(1);
    t.budget.demo = true;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(t.files.read).toHaveBeenCalledTimes(1);
    stop();
  });

  it("stops saving during a conflict until the user resolves it", async () => {
    const base = write(asLedger(["a"]));
    const t = setup({ ledger: asLedger(["b"]), fileText: write(asLedger(["c"])), record: agreed(base) });
    const stop = t.store.monitor();
    await vi.advanceTimersByTimeAsync(450);
    expect(t.store.problem.value).toBe(linkMessages.conflict);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(t.files.read).toHaveBeenCalledTimes(1);
    // An edit drops the preview; the next check finds the conflict again.
    t.edit(["b", "d"]);
    expect(t.store.preview.value).toBeNull();
    await vi.advanceTimersByTimeAsync(450);
    expect(t.store.problem.value).toBe(linkMessages.conflict);
    expect(t.files.write).not.toHaveBeenCalled();
    expect(t.disk.text).toBe(write(asLedger(["c"])));
    stop();
  });
});

describe("pick, accept and disconnect", () => {
  it("creates a linked file from the working ledger", async () => {
    const t = setup({ fileText: "" });
    await t.store.pick(true);
    const text = write(t.data.value);
    expect(t.files.pick).toHaveBeenCalledWith(true, text);
    expect(t.store.file.value).toEqual({ name: "Budget.csv", base: sha(text), local: sha(text) });
    expect(t.records.read()).toEqual(t.store.file.value);
    expect(t.workspace.toast).toHaveBeenCalledWith("Linked Budget.csv");
  });

  it("refuses a created file that reads back differently, and makes the back end forget it", async () => {
    const t = setup();
    t.files.pick.mockResolvedValueOnce({ name: "Budget.csv", text: "x\nEND" });
    await t.store.pick(true);
    expect(t.store.problem.value).toBe(linkMessages.newChanged);
    expect(t.store.file.value).toBeNull();
    expect(t.files.forget).toHaveBeenCalled();
  });

  it("shows nothing for a cancelled picker", async () => {
    const t = setup();
    t.files.pick.mockRejectedValueOnce(new DOMException("cancelled", "AbortError"));
    await t.store.pick(false);
    t.files.pick.mockResolvedValueOnce(null);
    await t.store.pick(false);
    expect(t.store.problem.value).toBe("");
    expect(t.store.preview.value).toBeNull();
  });

  it("previews an opened file and adopts it only after confirmation", async () => {
    const t = setup({ fileText: write(asLedger(["x", "y"])) });
    await t.store.pick(false);
    expect(t.store.preview.value?.link.base).toBe(sha(t.disk.text));
    expect(t.records.read()).toBeNull();
    t.store.accept();
    const dialog = t.workspace.modal!;
    expect(dialog.title).toBe("Use the selected CSV?");
    expect(dialog.danger).toBe(true);
    await dialog.run();
    expect((t.data.value as unknown as Fake).items).toEqual(["x", "y"]);
    expect(t.records.read()).toEqual({ name: "Budget.csv", base: sha(t.disk.text), local: sha(t.disk.text) });
    expect(t.budget.sync).toHaveBeenCalled();
    expect(t.workspace.toast).toHaveBeenCalledWith("Opened Budget.csv");
  });

  it("refuses to adopt a file that changed after the preview", async () => {
    const t = setup({ fileText: write(asLedger(["x"])) });
    await t.store.pick(false);
    t.store.accept();
    t.disk.text = write(asLedger(["x", "later"]));
    await expect((t.workspace.modal!.run as () => Promise<void>)()).rejects.toThrow(linkMessages.fileChanged);
    expect(t.budget.commit).not.toHaveBeenCalled();
    expect(t.store.problem.value).toBe("");
  });

  it("cancelling a preview forgets the file; a failed forget is reported", async () => {
    const t = setup({ fileText: write(asLedger(["x"])) });
    await t.store.pick(false);
    await t.store.disconnect();
    expect(t.store.preview.value).toBeNull();
    expect(t.files.forget).toHaveBeenCalledTimes(1);
    expect(t.store.problem.value).toBe("");
    t.files.forget.mockRejectedValueOnce(new Error("x"));
    await t.store.disconnect();
    expect(t.store.problem.value).toBe(linkMessages.forget);
  });
});
