// Mounts a screen with fresh stores, a memory router and the dialog host, on a
// fixed day, over an in-memory local storage.
import { defineComponent, h, type Component } from "vue";
import { createPinia, setActivePinia } from "pinia";
import { createMemoryHistory, createRouter, type Router } from "vue-router";
import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { resetPlatform, setPlatform } from "../../core/platform";
import { MemoryStorage } from "../../core/testdata/memoryStorage";
import type { Ledger } from "../../core/records";
import DialogHost from "../../shell/DialogHost.vue";
import { useBudget } from "../../stores/budget";
import { useCategories } from "../../stores/category";
import { useWorkspace } from "../../stores/workspace";

const LEDGER_KEY = "plumobudget.ledger.v1";
const Blank = defineComponent({ render: () => h("div") });
const routeNames = ["Overview", "Transactions", "Receipts", "Budgets", "Recurring", "Spending graph", "Personal AI", "Import & export", "Settings", "Help"];
const routePaths = ["/", "/transactions", "/receipts", "/budgets", "/recurring", "/graph", "/connect", "/data", "/settings", "/help"];

export interface Mounted {
  wrapper: VueWrapper;
  router: Router;
  storage: MemoryStorage;
  budget: ReturnType<typeof useBudget>;
  categories: ReturnType<typeof useCategories>;
  workspace: ReturnType<typeof useWorkspace>;
}

/** `today` as "YYYY-MM-DD"; `ledger` is stored before the stores load it. */
export async function mountWithStores(
  screen: Component,
  options: { today: string; ledger?: Ledger; provide?: Record<string, unknown> },
): Promise<Mounted> {
  const [y, m, d] = options.today.split("-").map(Number);
  const storage = new MemoryStorage();
  if (options.ledger) storage.items.set(LEDGER_KEY, JSON.stringify({ version: 1, ...options.ledger }));
  setPlatform({ storage, now: () => new Date(y, m - 1, d, 12) });
  const pinia = createPinia();
  setActivePinia(pinia);
  const router = createRouter({
    history: createMemoryHistory(),
    routes: routePaths.map((path, i) => ({ path, name: routeNames[i], component: Blank })),
  });
  const budget = useBudget();
  const categories = useCategories();
  const workspace = useWorkspace();
  budget.loadFromLocalStorage(true);
  budget.todayISO = options.today;
  workspace.selectMonth(options.today.slice(0, 7));
  const Shell = defineComponent({
    setup() {
      return () => [h(screen), workspace.modal ? h(DialogHost, { key: workspace.modal.type }) : null];
    },
  });
  const wrapper = mount(Shell, {
    global: { plugins: [pinia, router], provide: options.provide ?? {} },
    attachTo: document.body,
  });
  await router.isReady();
  await flushPromises();
  return { wrapper, router, storage, budget, categories, workspace };
}

export function cleanUp(m: Mounted | undefined) {
  m?.wrapper.unmount();
  resetPlatform();
  document.body.innerHTML = "";
}
