import type { LinkRecord } from "./linkRecord";

export type SyncState = "same" | "write" | "read" | "conflict";

/**
 * Three-way decision from the record as it was when a check started, the
 * digest of the file just read and the digest of the working ledger's CSV.
 */
export function syncState(record: LinkRecord, fileDigest: string, localDigest: string): SyncState {
  if (fileDigest === localDigest) return "same";
  const fileMoved = fileDigest !== record.base;
  const localMoved = localDigest !== record.local;
  if (!fileMoved) return localMoved ? "write" : "same";
  return localMoved ? "conflict" : "read";
}
