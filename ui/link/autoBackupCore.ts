// The automatic backup file: after every change of the working ledger its
// stored form is written to a JSON file the user chose, but only while that file
// still holds exactly what this window wrote last. Anything else stops it.
import { shallowRef, watch } from "vue";
import type { Ledger } from "../core/records";

export const backupMessages = {
  stopped: "File backup stopped. The file changed or is unavailable. Your main budget is still on this device.",
} as const;

export const BACKUP_NAME = "plumo-budget-backup.json";

export interface BackupEnv {
  budget: { readonly data: Ledger; readonly demo: boolean; readonly error: string };
  desktop(): boolean;
  /** The save dialog: the chosen path, or null when cancelled. */
  choosePath(): Promise<string | null>;
  /**
   * Replaces the file whole (the native write goes through a temporary file and a
   * rename). With `expected`, the digest the file must still have: compared right
   * before the rename, so a save by another program in between is not overwritten.
   */
  writeText(path: string, text: string, expected?: string): Promise<void>;
  /** The digest `writeText` compares: lower-case hex SHA-256 of the UTF-8 text. */
  digest(text: string): Promise<string>;
  backupText(ledger: Ledger): string;
}

export function createAutoBackup(env: BackupEnv) {
  const file = shallowRef("");
  const failure = shallowRef("");
  let lastWritten = "";
  let queue: Promise<void> = Promise.resolve();
  let mirroring = false;

  /** Runs steps one after another; a failing step does not stop later ones. */
  function enqueue(step: () => Promise<void>): Promise<void> {
    const run = queue.then(step);
    queue = run.catch(() => {});
    return run;
  }

  function stopAutoBackup(): void {
    file.value = "";
    lastWritten = "";
  }

  async function choose(): Promise<void> {
    const { budget } = env;
    if (!env.desktop() || budget.demo || budget.error) return;
    const path = await env.choosePath();
    if (!path) return;
    await enqueue(async () => {
      const ledger = env.budget.data;
      const text = env.backupText(ledger);
      stopAutoBackup();
      await env.writeText(path, text);
      lastWritten = text;
      file.value = path;
      failure.value = "";
      // A change made during that first write found no backup active.
      if (env.budget.data !== ledger) follow(env.budget.data);
    });
  }

  /** Queues the backup of this ledger for the file now chosen. */
  function follow(ledger: Ledger): void {
    if (env.budget.demo) {
      stopAutoBackup();
      return;
    }
    if (!file.value || env.budget.error) return;
    const text = env.backupText(ledger);
    const path = file.value;
    void enqueue(async () => {
      if (file.value !== path || text === lastWritten) return;
      try {
        const expected = await env.digest(lastWritten);
        // Stopped or chosen anew meanwhile: not a failure, just nothing to do.
        if (file.value !== path) return;
        await env.writeText(path, text, expected);
        if (file.value === path) lastWritten = text;
      } catch {
        // A stop during the write is no failure either.
        if (file.value !== path) return;
        failure.value = backupMessages.stopped;
        stopAutoBackup();
      }
    });
  }

  function mirror(): void {
    if (mirroring) return;
    mirroring = true;
    watch(() => env.budget.data, follow, { flush: "sync" });
  }

  /** Resolves once every queued write has finished. */
  function settled(): Promise<void> {
    return queue;
  }

  return { file, failure, choose, mirror, stopAutoBackup, settled };
}

export type AutoBackup = ReturnType<typeof createAutoBackup>;
