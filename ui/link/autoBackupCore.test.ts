import { describe, expect, it, vi } from "vitest";
import { reactive, shallowRef } from "vue";
import { backupMessages, createAutoBackup } from "./autoBackupCore";
import type { Ledger } from "../core/records";

const ledger = (n: number) => ({ n }) as unknown as Ledger;
const digestOf = (text: string) => "sha:" + text;

function setup() {
  const data = shallowRef(ledger(1));
  const budget = reactive({ data, demo: false, error: "" });
  const disk = new Map<string, string>();
  const writes: string[] = [];
  const env = {
    budget,
    desktop: () => true,
    choosePath: vi.fn(async (): Promise<string | null> => "/home/u/backup.json"),
    // Plays the native write: with an expected digest, it compares and replaces in one step.
    writeText: vi.fn(async (path: string, text: string, expected?: string) => {
      if (expected !== undefined && (!disk.has(path) || digestOf(disk.get(path)!) !== expected)) {
        throw new Error("The file changed since it was last saved here.");
      }
      disk.set(path, text);
      writes.push(text);
    }),
    digest: vi.fn(async (text: string) => digestOf(text)),
    backupText: (l: Ledger) => JSON.stringify({ version: 1, ...(l as object) }, null, 2),
  };
  const backup = createAutoBackup(env);
  backup.mirror();
  return { backup, budget, data, disk, writes, env, set: (n: number) => (data.value = ledger(n)) };
}

describe("automatic backup file", () => {
  it("writes the first backup on choosing, then mirrors each change in order", async () => {
    const t = setup();
    await t.backup.choose();
    expect(t.backup.file.value).toBe("/home/u/backup.json");
    expect(t.disk.get("/home/u/backup.json")).toBe(t.env.backupText(ledger(1)));
    t.set(2);
    t.set(3);
    await t.backup.settled();
    expect(t.writes.map((w) => JSON.parse(w).n)).toEqual([1, 2, 3]);
    // The first write replaces whatever the chosen file held; each later one only what was written last.
    expect(t.env.writeText.mock.calls.map((c) => c[2])).toEqual([undefined, digestOf(t.writes[0]), digestOf(t.writes[1])]);
    // A new ledger value with the same stored form writes nothing.
    t.set(3);
    await t.backup.settled();
    expect(t.writes).toHaveLength(3);
  });

  it("stops with the notice when another program changed the file, keeping its content", async () => {
    const t = setup();
    await t.backup.choose();
    t.disk.set("/home/u/backup.json", "edited elsewhere");
    t.set(2);
    await t.backup.settled();
    expect(t.backup.failure.value).toBe(backupMessages.stopped);
    expect(t.backup.file.value).toBe("");
    expect(t.disk.get("/home/u/backup.json")).toBe("edited elsewhere");
    t.set(3);
    await t.backup.settled();
    expect(t.disk.get("/home/u/backup.json")).toBe("edited elsewhere");
    // Choosing again clears the notice.
    await t.backup.choose();
    expect(t.backup.failure.value).toBe("");
  });

  it("stops when the file vanished", async () => {
    const t = setup();
    await t.backup.choose();
    t.disk.clear();
    t.set(2);
    await t.backup.settled();
    expect(t.backup.failure.value).toBe(backupMessages.stopped);
    expect(t.disk.size).toBe(0);
  });

  it("stops for the example budget and does not restart after it", async () => {
    const t = setup();
    await t.backup.choose();
    t.budget.demo = true;
    t.set(2);
    expect(t.backup.file.value).toBe("");
    t.budget.demo = false;
    t.set(3);
    await t.backup.settled();
    expect(t.writes).toHaveLength(1);
    expect(t.backup.failure.value).toBe("");
  });

  it("passes a failed first write to the caller and leaves no backup active", async () => {
    const t = setup();
    t.env.writeText.mockRejectedValueOnce(new Error("Permission denied"));
    await expect(t.backup.choose()).rejects.toThrow("Permission denied");
    expect(t.backup.file.value).toBe("");
  });

  it("does nothing on a cancelled dialog, outside the desktop, or while the budget is in error", async () => {
    const t = setup();
    t.env.choosePath.mockResolvedValueOnce(null);
    await t.backup.choose();
    t.env.desktop = () => false;
    await t.backup.choose();
    t.env.desktop = () => true;
    t.budget.error = "This budget changed in another window. Reload before editing.";
    await t.backup.choose();
    expect(t.env.choosePath).toHaveBeenCalledTimes(1);
    expect(t.writes).toHaveLength(0);
  });

  it("never writes a step queued for a backup that was stopped meanwhile, and shows no notice for it", async () => {
    const t = setup();
    await t.backup.choose();
    t.set(2);
    t.backup.stopAutoBackup();
    await t.backup.settled();
    expect(t.writes).toHaveLength(1);
    // Stopped while the step works out the digest.
    await t.backup.choose();
    let release!: () => void;
    t.env.digest.mockImplementationOnce(async (text: string) => {
      await new Promise<void>((r) => (release = r));
      return digestOf(text);
    });
    t.set(3);
    await vi.waitFor(() => expect(release).toBeTypeOf("function"));
    t.backup.stopAutoBackup();
    release();
    await t.backup.settled();
    expect(t.writes).toHaveLength(2);
    expect(t.backup.failure.value).toBe("");
  });

  it("a change made while the first backup is written still reaches the file", async () => {
    const t = setup();
    let release!: () => void;
    t.env.writeText.mockImplementationOnce(async (path: string, text: string) => {
      await new Promise<void>((r) => (release = r));
      t.disk.set(path, text);
      t.writes.push(text);
    });
    const choosing = t.backup.choose();
    await vi.waitFor(() => expect(release).toBeTypeOf("function"));
    t.set(2);
    release();
    await choosing;
    await t.backup.settled();
    expect(JSON.parse(t.disk.get("/home/u/backup.json")!).n).toBe(2);
    expect(t.backup.failure.value).toBe("");
  });
});
