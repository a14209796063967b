// "Download original": the raw stored budget, unchanged, for recovery by hand.
import { platform } from "../core/platform";
import { LEDGER_KEY } from "../core/budget";
import { saveFile } from "../platform/files";

const olderKeys = ["budget-transactions", "budget-recurring", "budget-settings", "budget-categories"] as const;

export function recoveryText(): string {
  const storage = platform().storage;
  if (!storage) throw new Error("Local storage is unavailable.");
  const stored = storage.getItem(LEDGER_KEY);
  if (stored !== null) return stored;
  const older: Record<string, string | null> = {};
  for (const key of olderKeys) older[key] = storage.getItem(key);
  return JSON.stringify(older);
}

export const recoveryFailedMessage = "Unable to read or download recovery data. Check site storage permissions.";

/** Offers the original for saving; false (after the toast) when it could not be read or saved. */
export async function downloadRecovery(toast: (text: string) => void): Promise<boolean> {
  try {
    await saveFile(recoveryText(), "plumo-recovery.json");
    return true;
  } catch {
    toast(recoveryFailedMessage);
    return false;
  }
}
