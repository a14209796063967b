// Interface state outside the ledger: the selected month and its summary, the
// toast, the one dialog slot, start-up and the example switch.
import { defineStore } from "pinia";
import { computed, shallowRef } from "vue";
import { addMonths, isValidDate, todayIso } from "../core/dates";
import { formatCurrency } from "../core/money";
import { summarizeMonth } from "../core/engine";
import { createExampleLedger } from "../core/example";
import { isDesktopShell, openUrl } from "../platform/bridge";
import { isAllowedExternal } from "../platform/links";
import type { DialogRequest } from "./dialogs";
import { useBudget } from "./budget";
import { useCategories } from "./category";

export const toastDuration = 4200;
export const moneyLocale = "en-US";
export const fallbackCategoryName = "Uncategorized";

export const useWorkspace = defineStore("workspace", () => {
  const budget = useBudget();
  const categories = useCategories();

  const month = shallowRef(todayIso().slice(0, 7));
  const message = shallowRef("");
  const modal = shallowRef<DialogRequest | null>(null);
  const ready = shallowRef(false);
  let toastTimer: ReturnType<typeof setTimeout> | undefined;

  const summary = computed(() => summarizeMonth(budget.data, month.value, budget.todayISO));

  function selectMonth(value: string) {
    if (typeof value === "string" && isValidDate(value + "-01")) month.value = value;
  }
  function close() {
    modal.value = null;
  }
  function sync() {
    if (budget.demo) return;
    const before = budget.todayISO.slice(0, 7);
    budget.sync();
    if (month.value === before && !modal.value) month.value = budget.todayISO.slice(0, 7);
  }
  function personal() {
    budget.loadFromLocalStorage(false);
    budget.todayISO = todayIso();
    month.value = budget.todayISO.slice(0, 7);
    sync();
    close();
  }
  function sample() {
    budget.todayISO = todayIso();
    month.value = budget.todayISO.slice(0, 7);
    budget.useSample(createExampleLedger(budget.todayISO));
    close();
  }
  function toast(text: string) {
    clearTimeout(toastTimer);
    message.value = text;
    toastTimer = setTimeout(() => {
      message.value = "";
      toastTimer = undefined;
    }, toastDuration);
  }

  return {
    month,
    summary,
    message,
    modal,
    ready,
    selectMonth,
    moveMonth: (n: number) => selectMonth(addMonths(month.value, n)),
    money: (amount: number) => formatCurrency(amount, moneyLocale, budget.settings.currency),
    name: (id: string) => categories.getCategoryById(id)?.name ?? fallbackCategoryName,
    toast,
    open: (request: DialogRequest) => {
      modal.value = request;
    },
    close,
    sync,
    personal,
    sample,
    init() {
      personal();
      const params = new URLSearchParams(location.search);
      const open = params.get("open");
      if (open === "example") sample();
      if (open) history.replaceState(history.state, "", location.pathname + location.hash);
      ready.value = true;
    },
    async external(address: string) {
      if (!isAllowedExternal(address)) return;
      if (isDesktopShell()) {
        try {
          await openUrl(address);
        } catch {
          toast("Open " + address + " in your browser.");
        }
      } else {
        window.open(address, "_blank", "noopener,noreferrer");
      }
    },
  };
});

export type WorkspaceStore = ReturnType<typeof useWorkspace>;
