// The linked-ledger store in its least form: no file is ever linked yet, so the
// frame always sees "Local only". The linked-file synchronisation replaces it.
import { defineStore } from "pinia";
import { shallowRef } from "vue";

export interface LinkRecord {
  name: string;
  base: string;
  local: string;
}

export const useLinkedLedger = defineStore("linked-ledger", () => {
  const file = shallowRef<LinkRecord | null>(null);
  const problem = shallowRef("");
  const checked = shallowRef(true);
  return {
    file,
    problem,
    checked,
    /** Starts the checks of the linked file; returns the function that stops them. */
    monitor(): () => void {
      return () => {};
    },
  };
});
