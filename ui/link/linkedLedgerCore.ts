// Keeps the working ledger and one linked CSV file in step: at each check the
// file's digest and the working ledger's digest are compared with the two the
// link record remembers (same, write, read, conflict). The Pinia store wraps
// this with the real stores and back end; tests hand in fakes.
import { computed, shallowRef, watch } from "vue";
import type { Ledger } from "../core/records";
import { isCancel } from "../platform/bridge";
import type { ConfirmRequest } from "../stores/dialogs";
import { linkRecordText } from "./linkRecord";
import type { LinkRecord } from "./linkRecord";
import type { LedgerFile } from "./linkTypes";
import { syncState } from "./syncState";

export const linkMessages = {
  guard: "The budget or file link changed. Reload this window before proceeding.",
  conflict:
    "Both copies changed. Saving to the CSV is paused. Export a copy here before choosing which budget to keep.",
  newChanged: "The new CSV changed. Open it again to check its contents.",
  selectAgain: "Select the file again.",
  fileChanged: "The file changed. Cancel and check it again.",
  forget: "Link stopped. The system could not forget the saved file permission.",
  fallback: "Cannot open the linked file. Check permissions and try again.",
  confirmTitle: "Use the selected CSV?",
  confirmButton: "Use this file",
  confirmText:
    "This replaces this device’s budget and keeps future changes in sync while the app is open. Save a separate copy of your current budget first.",
} as const;

export const DEBOUNCE_MS = 450;
export const INTERVAL_MS = 15_000;

export interface LinkPreview {
  data: Ledger;
  link: LinkRecord;
  source: Ledger;
}

/** What the store needs of the rest of the interface. */
export interface LinkEnv {
  budget: {
    readonly data: Ledger;
    readonly demo: boolean;
    readonly error: string;
    commit(ledger: Ledger): void;
    sync(): void;
  };
  workspace: {
    readonly ready: boolean;
    readonly modal: unknown;
    open(request: ConfirmRequest): void;
    toast(text: string): void;
  };
  files: {
    supported(): boolean;
    pick(create: boolean, text: string): Promise<LedgerFile | null>;
    read(requestAccess: boolean): Promise<LedgerFile>;
    write(text: string, expected: string): Promise<void>;
    forget(): Promise<void>;
  };
  records: {
    read(): LinkRecord | null;
    write(record: LinkRecord | null): void;
  };
  csv: {
    write(ledger: Ledger): string;
    parse(text: string): Ledger;
    /** The reader's message when it would refuse this ledger's text, else null. */
    refusal(ledger: Ledger, text: string): string | null;
    digest(text: string): Promise<string>;
  };
  /** Window focus and document visibility; absent outside a page. */
  page?: {
    hidden(): boolean;
    listen(onChange: () => void): () => void;
  };
}

function recordKey(record: LinkRecord | null): string {
  return record ? linkRecordText(record) : "null";
}

export function createLinkedLedger(env: LinkEnv) {
  const { budget, workspace, files, records, csv } = env;

  const file = shallowRef<LinkRecord | null>(records.read());
  const preview = shallowRef<LinkPreview | null>(null);
  const problem = shallowRef("");
  const busy = shallowRef(false);
  const checked = shallowRef(false);
  const supported = files.supported();
  const allowed = computed(() => workspace.ready && !budget.demo && !budget.error);

  let generation = 0;
  let recheck = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const hidden = () => env.page?.hidden() ?? false;

  function storeLink(record: LinkRecord | null): void {
    records.write(record);
    file.value = record;
    checked.value = record !== null;
    problem.value = "";
    preview.value = null;
  }

  function guard(gen: number, ledger?: Ledger): void {
    if (
      !allowed.value ||
      generation !== gen ||
      recordKey(records.read()) !== recordKey(file.value) ||
      (ledger !== undefined && budget.data !== ledger)
    ) {
      throw new Error(linkMessages.guard);
    }
  }

  function report(e: unknown): void {
    if (isCancel(e)) return;
    if (e instanceof Error) problem.value = e.message || linkMessages.fallback;
    else if (typeof e === "string" && e !== "") problem.value = e;
    else problem.value = linkMessages.fallback;
  }

  function schedule(): void {
    if (!file.value || !allowed.value) return;
    checked.value = false;
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = undefined;
      void check(false);
    }, DEBOUNCE_MS);
  }

  function refuse(ledger: Ledger, text: string): void {
    const message = csv.refusal(ledger, text);
    if (message) throw new Error(message);
  }

  async function digests(a: string, b: string): Promise<[string, string]> {
    return Promise.all([csv.digest(a), csv.digest(b)]);
  }

  async function check(force = false): Promise<void> {
    if (!file.value || !allowed.value || !supported) return;
    if (!force && (workspace.modal || preview.value || (hidden() && checked.value))) return;
    if (busy.value) {
      recheck = true;
      return;
    }
    const gen = generation;
    const ledger = budget.data;
    const record = file.value;
    busy.value = true;
    try {
      guard(gen);
      const read = await files.read(force);
      const localText = csv.write(ledger);
      const [fileDigest, localDigest] = await digests(read.text, localText);
      guard(gen, ledger);
      const state = syncState(record, fileDigest, localDigest);
      if (state === "same") {
        storeLink({ name: read.name, base: fileDigest, local: localDigest });
      } else if (state === "write") {
        // Never put a text in the file that the format's own reader refuses.
        refuse(ledger, localText);
        await files.write(localText, fileDigest);
        guard(gen);
        storeLink({ name: read.name, base: localDigest, local: localDigest });
        // An edit made while the file was written is not in it yet: keep it
        // pending, so that even a hidden window's next check saves it.
        if (budget.data !== ledger) checked.value = false;
      } else {
        const parsed = csv.parse(read.text);
        const canonical = await csv.digest(csv.write(parsed));
        const next: LinkRecord = { name: read.name, base: fileDigest, local: canonical };
        guard(gen, ledger);
        if (canonical === localDigest) {
          storeLink(next);
        } else if (state === "conflict") {
          problem.value = linkMessages.conflict;
          preview.value = { data: parsed, link: next, source: ledger };
        } else if (!workspace.modal) {
          budget.commit(parsed);
          storeLink(next);
          budget.sync();
          workspace.toast("Updated from " + read.name);
        }
      }
    } catch (e) {
      if (generation === gen) report(e);
    } finally {
      busy.value = false;
      if (recheck) {
        recheck = false;
        schedule();
      }
    }
  }

  async function pick(create: boolean): Promise<void> {
    if (!allowed.value || file.value || busy.value || preview.value) return;
    const gen = generation;
    const ledger = budget.data;
    busy.value = true;
    problem.value = "";
    try {
      guard(gen, ledger);
      const text = create ? csv.write(ledger) : "";
      if (create) refuse(ledger, text);
      const picked = await files.pick(create, text);
      if (!picked) return;
      const parsed = csv.parse(picked.text);
      const [base, local] = await digests(picked.text, csv.write(parsed));
      const record: LinkRecord = { name: picked.name, base, local };
      guard(gen, ledger);
      if (create) {
        if (picked.text !== text) throw new Error(linkMessages.newChanged);
        storeLink(record);
        workspace.toast("Linked " + picked.name);
      } else {
        preview.value = { data: parsed, link: record, source: ledger };
      }
    } catch (e) {
      report(e);
      // Do not let the back end keep a file that this window did not link.
      if (!file.value && !records.read()) {
        try {
          await files.forget();
        } catch {
          // nothing more to undo
        }
      }
    } finally {
      busy.value = false;
    }
  }

  function accept(): void {
    const shown = preview.value;
    if (!shown || !allowed.value || busy.value) return;
    workspace.open({
      type: "confirm",
      title: linkMessages.confirmTitle,
      text: linkMessages.confirmText,
      button: linkMessages.confirmButton,
      danger: true,
      run: async () => {
        const gen = generation;
        if (preview.value !== shown) throw new Error(linkMessages.selectAgain);
        guard(gen, shown.source);
        const read = await files.read(true);
        if ((await csv.digest(read.text)) !== shown.link.base) throw new Error(linkMessages.fileChanged);
        guard(gen, shown.source);
        budget.commit(shown.data);
        storeLink(shown.link);
        budget.sync();
        workspace.toast("Opened " + shown.link.name);
      },
    });
  }

  async function disconnect(): Promise<void> {
    generation++;
    storeLink(null);
    try {
      await files.forget();
    } catch {
      problem.value = linkMessages.forget;
    }
  }

  function monitor(): () => void {
    const tick = () => {
      if (hidden() && checked.value) return;
      void check(false);
    };
    const interval = setInterval(tick, INTERVAL_MS);
    const unlisten = env.page?.listen(tick);
    const stopWatch = watch(
      () => [allowed.value, budget.data] as const,
      ([ok]) => {
        if (!ok) {
          preview.value = null;
          return;
        }
        if (preview.value && preview.value.source !== budget.data) preview.value = null;
        schedule();
      },
      { immediate: true, flush: "sync" },
    );
    return () => {
      stopWatch();
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
      clearInterval(interval);
      unlisten?.();
    };
  }

  return { file, preview, problem, busy, checked, supported, allowed, monitor, pick, accept, check, disconnect };
}

export type LinkedLedgerCore = ReturnType<typeof createLinkedLedger>;
