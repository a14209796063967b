// The "linked-ledger" store: one per window, shared by the frame, the Import &
// export screen and the Personal AI screen.
import { defineStore } from "pinia";
import { ledgerCsvRefusal, ledgerDigest, parseLedgerCsv, writeLedgerCsv } from "../core/ledgerCsv";
import { useBudget } from "../stores/budget";
import { useWorkspace } from "../stores/workspace";
import { forgetLinkedFile, linkSupported, pickLinkedFile, readLinkedFile, writeLinkedFile } from "./backends";
import { createLinkedLedger } from "./linkedLedgerCore";
import type { LinkEnv } from "./linkedLedgerCore";
import { readLinkRecord, writeLinkRecord } from "./linkRecord";

function pageEvents(): LinkEnv["page"] {
  if (typeof window === "undefined" || typeof document === "undefined") return undefined;
  return {
    hidden: () => document.visibilityState === "hidden",
    listen(onChange) {
      window.addEventListener("focus", onChange);
      document.addEventListener("visibilitychange", onChange);
      return () => {
        window.removeEventListener("focus", onChange);
        document.removeEventListener("visibilitychange", onChange);
      };
    },
  };
}

export const useLinkedLedger = defineStore("linked-ledger", () => {
  const budget = useBudget();
  const workspace = useWorkspace();
  return createLinkedLedger({
    budget,
    workspace,
    files: {
      supported: linkSupported,
      pick: pickLinkedFile,
      read: readLinkedFile,
      write: writeLinkedFile,
      forget: forgetLinkedFile,
    },
    records: { read: readLinkRecord, write: writeLinkRecord },
    csv: { write: writeLedgerCsv, parse: parseLedgerCsv, refusal: ledgerCsvRefusal, digest: ledgerDigest },
    page: pageEvents(),
  });
});

export type LinkedLedgerStore = ReturnType<typeof useLinkedLedger>;
