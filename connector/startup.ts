// Settles, once for the life of the process, the mode and the one file served:
// from explicit arguments, or from the access grant the application installed
// beside the script ("--managed"). A managed connector keeps the grant's exact
// text and re-checks it, and the application's remembered link, around every
// tool call and every write.

import { dirname, isAbsolute, join, normalize } from "node:path";
import { ConnectorError, connectorMessages, startupMessages } from "./errors";
import { ACCESS_LIMIT, readBoundedFile } from "./fileAccess";

export type Mode = "summary" | "read" | "edit";

export interface ManagedAccess {
  accessPath: string;
  accessText: string;
  /** The application's remembered link; none in summary mode. */
  linkPath: string | null;
}

export interface Access {
  mode: Mode;
  servedPath: string;
  managed: ManagedAccess | null;
}

/** A start-up refusal: the message for standard error; the process ends with status 1. */
export class StartupError extends Error {}

const GRANT_KEYS = ["file", "generation", "mode"];

function isGrant(value: unknown): value is { file: string; mode: Mode; generation: string } {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const grant = value as Record<string, unknown>;
  if (Object.keys(grant).sort().join() !== GRANT_KEYS.join()) return false;
  return (
    typeof grant.file === "string" &&
    grant.file.length >= 1 &&
    typeof grant.generation === "string" &&
    grant.generation.length >= 1 &&
    (grant.mode === "summary" || grant.mode === "read" || grant.mode === "edit")
  );
}

async function managedStart(scriptPath: string): Promise<{ args: string[]; managed: ManagedAccess }> {
  const folder = dirname(scriptPath);
  const accessPath = join(folder, "access.json");
  try {
    const accessText = await readBoundedFile(accessPath, ACCESS_LIMIT);
    const grant: unknown = JSON.parse(accessText);
    if (!isGrant(grant)) throw new Error("grant of another shape");
    if (grant.mode === "summary" && grant.file !== join(folder, "summary.json")) throw new Error("another summary file");
    const linkPath = grant.mode === "summary" ? null : normalize(join(folder, "..", "..", "linked-ledger.json"));
    const args = grant.mode === "summary" ? [grant.file] : grant.mode === "read" ? ["--ledger", grant.file] : ["--ledger", grant.file, "--write"];
    return { args, managed: { accessPath, accessText, linkPath } };
  } catch {
    throw new StartupError(startupMessages.notConnected);
  }
}

/**
 * The mode and served path for the arguments after the script path, or a
 * `StartupError`. No file is read except the grant of a managed start.
 */
export async function resolveAccess(argv: readonly string[], scriptPath: string): Promise<Access> {
  let args = [...argv];
  let managed: ManagedAccess | null = null;
  if (args.length === 1 && args[0] === "--managed") ({ args, managed } = await managedStart(scriptPath));
  const ledgerForm = args[0] === "--ledger";
  const path = ledgerForm ? args[1] : args[0];
  const edit = ledgerForm && args[2] === "--write";
  const count = ledgerForm ? (edit ? 3 : 2) : 1;
  const extension = ledgerForm ? ".csv" : ".json";
  if (typeof path !== "string" || !isAbsolute(path) || args.length !== count || !path.toLowerCase().endsWith(extension)) {
    throw new StartupError(startupMessages.usage);
  }
  return { mode: ledgerForm ? (edit ? "edit" : "read") : "summary", servedPath: path, managed };
}

/**
 * Fails with the access message when the grant's text or the remembered link no
 * longer is what this process started with. Reads both afresh on every call.
 */
export async function checkAccessUnchanged(access: Access): Promise<void> {
  const managed = access.managed;
  if (!managed) return;
  let unchanged = false;
  try {
    unchanged = (await readBoundedFile(managed.accessPath, ACCESS_LIMIT)) === managed.accessText;
    if (unchanged && managed.linkPath !== null) {
      unchanged = JSON.parse(await readBoundedFile(managed.linkPath, ACCESS_LIMIT)) === access.servedPath;
    }
  } catch {
    unchanged = false;
  }
  if (!unchanged) throw new ConnectorError(connectorMessages.accessChanged);
}
