// The window's one automatic backup state, shared by the frame (which starts the
// mirroring and shows the notice) and the Import & export screen.
import { isDesktopShell, loadDialog, loadFs } from "../core/desktop";
import { backupJson } from "../core/exchange";
import { useBudget } from "../shell/stores/budget";
import { BACKUP_NAME, createAutoBackup } from "./autoBackupCore";
import type { AutoBackup } from "./autoBackupCore";

let shared: AutoBackup | null = null;

export function autoBackup(): AutoBackup {
  shared ??= createAutoBackup({
    budget: useBudget(),
    desktop: isDesktopShell,
    async choosePath() {
      const dialog = await loadDialog();
      return dialog.save({ defaultPath: BACKUP_NAME, filters: [{ name: "Budget backup", extensions: ["json"] }] });
    },
    async readText(path) {
      return (await loadFs()).readTextFile(path);
    },
    async writeText(path, text) {
      await (await loadFs()).writeTextFile(path, text);
    },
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
