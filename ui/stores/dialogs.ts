// What may be put into the workspace's one dialog slot. Kept apart from the
// store so modules that only ask for a dialog need no store to name its type.
import type { Category, EntryType, Schedule, Transaction } from "../core/records";

export type DialogRequest =
  | { type: "entry"; entry?: Transaction; kind?: EntryType; category?: string }
  | { type: "rule"; rule?: Schedule; from?: Transaction }
  | { type: "category"; category?: Category; kind?: EntryType }
  | { type: "confirm"; title: string; text: string; button: string; danger?: boolean; run: () => unknown }
  | { type: "search" }
  | { type: "navigation" };

export type ConfirmRequest = Extract<DialogRequest, { type: "confirm" }>;
