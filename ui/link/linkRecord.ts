// What this window last agreed with the linked file, kept in local storage so
// that a reload (or another window) picks up the same versions.
import { platform } from "../core/platform";

export const LINK_KEY = "plumobudget.link.v1";

export interface LinkRecord {
  /** The linked file's name as the back end last reported it. */
  name: string;
  /** Digest of the file text last read or written and agreed with. */
  base: string;
  /** Digest of the working ledger's CSV that agreed with that file version. */
  local: string;
}

const HEX64 = /^[0-9a-f]{64}$/;

/** The record as stored: always the three members in this order. */
export function linkRecordText(record: LinkRecord): string {
  return JSON.stringify({ name: record.name, base: record.base, local: record.local });
}

/** The stored record, or null when the key is missing or holds anything else. */
export function readLinkRecord(): LinkRecord | null {
  let text: string | null;
  try {
    text = platform().storage?.getItem(LINK_KEY) ?? null;
  } catch {
    return null;
  }
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const { name, base, local } = value as Record<string, unknown>;
  if (typeof name !== "string" || typeof base !== "string" || typeof local !== "string") return null;
  if (!HEX64.test(base) || !HEX64.test(local)) return null;
  return { name, base, local };
}

/** Stores the record, or removes the key when given null. Storage faults throw. */
export function writeLinkRecord(record: LinkRecord | null): void {
  const storage = platform().storage;
  if (!storage) throw new Error("Local storage is unavailable.");
  if (record) storage.setItem(LINK_KEY, linkRecordText(record));
  else storage.removeItem(LINK_KEY);
}
