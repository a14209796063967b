// The window's one automatic backup state, shared by the frame (which starts the
// mirroring and shows the notice) and the Import & export screen.
import { isDesktopShell, saveDialog, writeTextFile } from "../platform/bridge";
import { backupJson } from "../core/exchange";
import { ledgerDigest } from "../core/ledgerCsv";
import { useBudget } from "../stores/budget";
import { BACKUP_NAME, createAutoBackup } from "./autoBackupCore";
import type { AutoBackup } from "./autoBackupCore";

let shared: AutoBackup | null = null;

export function autoBackup(): AutoBackup {
  shared ??= createAutoBackup({
    budget: useBudget(),
    desktop: isDesktopShell,
    choosePath: () => saveDialog({ defaultPath: BACKUP_NAME, filters: [{ name: "Budget backup", extensions: ["json"] }] }),
    writeText: writeTextFile,
    digest: ledgerDigest,
    backupText: backupJson,
  });
  return shared;
}

export function stopAutoBackup(): void {
  autoBackup().stopAutoBackup();
}

/** What the frame uses: the notice and the one-time start of the mirroring. */
export const backupMirror = {
  get failure(): string {
    return autoBackup().failure.value;
  },
  mirror(): void {
    autoBackup().mirror();
  },
};
