// The one way test drivers outside the page's modules (the window tests, the
// Chromium suite, the benchmarks) reach the stores: `window.__plumoStores.get(id)`.
// It is filled through Pinia's plugin hook as each store is created, so no
// driver reads Pinia's internals. It gives nothing a script in the page could
// not already reach through the mounted app.
import type { Pinia, StoreGeneric } from "pinia";

export interface StoreHook {
  /** The store with this id, once it has been created. */
  get(id: string): StoreGeneric | undefined;
}

export function exposeStores(pinia: Pinia): void {
  const stores = new Map<string, StoreGeneric>();
  pinia.use(({ store }) => {
    stores.set(store.$id, store);
  });
  const hook: StoreHook = Object.freeze({ get: (id: string) => stores.get(id) });
  (globalThis as { __plumoStores?: StoreHook }).__plumoStores = hook;
}
