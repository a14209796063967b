// Mounts a screen with the real stores holding a fixture ledger (example mode,
// so nothing touches storage) and a memory router over the paths screens use.
import { createPinia, setActivePinia } from "pinia";
import { createMemoryHistory, createRouter, RouterView } from "vue-router";
import { flushPromises, mount } from "@vue/test-utils";
import { defineComponent, h, type Component } from "vue";
import type { Ledger } from "../../core/records";
import { useBudget } from "../../stores/budget";
import { useWorkspace } from "../../stores/workspace";

const Blank = defineComponent({ name: "Blank", render: () => h("div", { class: "blank" }) });

export function setupStores(ledger: Ledger, today: string, month = today.slice(0, 7)) {
  const pinia = createPinia();
  setActivePinia(pinia);
  const budget = useBudget();
  const workspace = useWorkspace();
  budget.useSample(ledger);
  budget.todayISO = today;
  workspace.selectMonth(month);
  return { pinia, budget, workspace };
}

/**
 * Mounts `component` as the page of `route` ("/" or "/transactions"), or, with
 * `props`, on its own (a dialog's content).
 */
export async function mountScreen(
  component: Component,
  options: { ledger: Ledger; today: string; month?: string; route?: string; at?: string; props?: Record<string, unknown> },
) {
  const stores = setupStores(options.ledger, options.today, options.month);
  const route = options.route ?? "/";
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: route, component },
      ...["/", "/transactions", "/graph", "/recurring", "/data", "/receipts"]
        .filter((p) => p !== route)
        .map((path) => ({ path, component: Blank })),
    ],
  });
  await router.push(options.at ?? route);
  await router.isReady();
  const Root = defineComponent({ render: () => (options.props ? h(component, options.props) : h(RouterView)) });
  const wrapper = mount(Root, { global: { plugins: [stores.pinia, router] }, attachTo: document.body });
  await flushPromises();
  return { wrapper, router, ...stores };
}

/** The text of an element with its text pieces separated by spaces, as a reader hears it. */
export function words(w: { element: Node }): string {
  const parts: string[] = [];
  const walk = (n: Node) => {
    if (n.nodeType === 3) parts.push(n.textContent ?? "");
    else n.childNodes.forEach(walk);
  };
  walk(w.element);
  return parts.join(" ").replace(/\s+/g, " ").trim();
}
