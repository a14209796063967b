// Saving the backup and the exchange files where the user chooses: the texts
// come from the core's writers, the dialog or download from the platform.
import { backupFileName, backupJson, SCHEDULES_CSV_NAME, schedulesToCsv, transactionsFileName, transactionsToCsv, type CategoryNames } from "../core/exchange";
import type { Ledger, Schedule, Transaction } from "../core/records";
import { saveFile } from "../platform/files";

export function exportJsonBackup(ledger: Ledger): Promise<boolean> {
  return saveFile(backupJson(ledger), backupFileName(), "application/json");
}

export function exportTransactionsCsv(entries: readonly Transaction[], names?: CategoryNames): Promise<boolean> {
  return saveFile(transactionsToCsv(entries, names), transactionsFileName(), "text/csv");
}

export function exportSchedulesCsv(schedules: readonly Schedule[], names?: CategoryNames): Promise<boolean> {
  return saveFile(schedulesToCsv(schedules, names), SCHEDULES_CSV_NAME, "text/csv");
}
