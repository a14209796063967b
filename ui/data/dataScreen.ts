// State and actions of the Import & export screen, apart from its layout.
import { errorText } from "../core/errorText";
import { computed, shallowRef, watch } from "vue";
import type { Ledger } from "../core/records";
import { useBudget } from "../stores/budget";
import { useWorkspace } from "../stores/workspace";
import { useLinkedLedger } from "../link/linkedLedger";
import { stopAutoBackup } from "../link/backupMirror";
import { dataMessages, isReplaceKind, readChosenFile, readImport } from "./importFile";
import { downloadRecovery, recoveryFailedMessage } from "./recovery";
import type { ImportKind } from "./importFile";

export interface ImportPreview {
  kind: ImportKind;
  data: Ledger;
  added: number;
  duplicates: number;
  posts: number;
  name: string;
  source: Ledger;
}

export function useDataScreen() {
  const budget = useBudget();
  const workspace = useWorkspace();
  const link = useLinkedLedger();

  const kind = shallowRef<ImportKind>("json");
  const reading = shallowRef(false);
  const problem = shallowRef("");
  const errors = shallowRef<string[]>([]);
  const omitted = shallowRef(0);
  const preview = shallowRef<ImportPreview | null>(null);

  function drop() {
    preview.value = null;
    errors.value = [];
    omitted.value = 0;
    problem.value = "";
  }
  watch(kind, drop);
  watch(() => budget.data, drop);

  /** Clears the problem, runs the action and shows its failure. */
  async function guarded(action: () => unknown): Promise<void> {
    problem.value = "";
    try {
      await action();
    } catch (e) {
      problem.value = errorText(e);
    }
  }

  async function readFile(file: { name: string } & Blob): Promise<void> {
    if (reading.value || budget.demo) return;
    const source = budget.data;
    const chosen = kind.value;
    preview.value = null;
    errors.value = [];
    omitted.value = 0;
    reading.value = true;
    await guarded(async () => {
      try {
        const text = await readChosenFile(file);
        if (budget.data !== source || kind.value !== chosen || budget.demo) throw new Error(dataMessages.changed);
        const result = await readImport(chosen, text, source);
        if (budget.data !== source) throw new Error(dataMessages.changed);
        errors.value = result.errors;
        omitted.value = result.omitted;
        if (!isReplaceKind(chosen) && result.added === 0 && result.duplicates === 0 && result.omitted === 0) {
          throw new Error(dataMessages.nothing);
        }
        const posted = budget.postDue(result.data, budget.todayISO);
        preview.value = {
          kind: chosen,
          data: posted,
          added: result.added,
          duplicates: result.duplicates,
          posts: posted.transactions.length - result.data.transactions.length,
          name: file.name,
          source,
        };
      } finally {
        reading.value = false;
      }
    });
  }

  // A saved budget that cannot be read is written over only by a confirmed
  // replace, and only after its original was offered for download.
  const unreadableNote = " The saved budget could not be opened: its original file is offered for download first.";

  async function offerOriginal(): Promise<void> {
    if (budget.unreadable && !(await downloadRecovery(() => {}))) throw new Error(recoveryFailedMessage);
  }

  const action = computed(() => (preview.value && isReplaceKind(preview.value.kind) ? "Restore backup" : "Import rows"));

  function confirmImport(): void {
    const shown = preview.value;
    if (!shown || budget.demo) return;
    const replace = isReplaceKind(shown.kind);
    const name = replace ? "Restore backup" : "Import rows";
    const invalid = errors.value.length;
    const left = omitted.value;
    const text = replace
      ? "This replaces all transactions, categories and schedules on this device. This disconnects any linked file. Save a backup of the current budget first." +
        (budget.unreadable ? unreadableNote : "")
      : `Add ${shown.added} valid rows. ${shown.duplicates} existing IDs and ${invalid} invalid rows will be skipped.` +
        (left > 0 ? ` ${left} unposted rows left out.` : "");
    workspace.open({
      type: "confirm",
      title: name + "?",
      text,
      button: name,
      danger: replace,
      run: async () => {
        if (budget.data !== shown.source) throw new Error(dataMessages.changedSincePreview);
        if (replace) {
          stopAutoBackup();
          if (link.file || link.preview) await link.disconnect();
        }
        if (budget.data !== shown.source || budget.demo) throw new Error(dataMessages.checkBudget);
        if (replace && budget.unreadable) {
          await offerOriginal();
          budget.replace(shown.data);
        } else budget.commit(shown.data);
        preview.value = null;
        workspace.toast(replace ? "Backup restored" : "Import complete");
      },
    });
  }

  function confirmClear(): void {
    workspace.open({
      type: "confirm",
      title: "Clear ledger and schedules?",
      text:
        "All transactions and recurring schedules in this budget will be removed permanently. " +
        "Categories and settings stay as they are. Any linked CSV will be disconnected and preserved." +
        (budget.unreadable ? unreadableNote : ""),
      button: "Clear ledger",
      danger: true,
      run: async () => {
        stopAutoBackup();
        if (link.file || link.preview) await link.disconnect();
        if (budget.demo) throw new Error(dataMessages.checkBudget);
        await offerOriginal();
        budget.clearAll(budget.unreadable);
        workspace.toast("Transactions and schedules cleared");
      },
    });
  }

  return { kind, reading, problem, errors, omitted, preview, action, guarded, readFile, confirmImport, confirmClear };
}
