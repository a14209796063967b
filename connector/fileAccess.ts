// Every file the connector touches goes through here: a bounded read of a whole
// text file, reading the ledger, and the atomic replacement of the ledger under
// the lock file the application also takes. Nothing else is ever written.
//
// A replacement never removes a lock it did not create, and leaves the target
// either whole and old or whole and new. The writes under way are registered so
// that a signal can abandon them and remove this process's own lock and
// temporary file before it exits.

import { close, closeSync, constants, fsync, openSync, unlinkSync, write } from "node:fs";
import { promisify } from "node:util";
import { lstat, open, rename, type FileHandle } from "node:fs/promises";
import { basename, dirname, join } from "node:path";
import { randomUUID } from "node:crypto";
import { ledgerDigest, MAX_LEDGER_CSV_BYTES, parseLedgerCsv } from "../ui/core/ledgerCsv";
import type { Ledger } from "../ui/core/records";
import { ConnectorError, connectorMessages } from "./errors";

export const ACCESS_LIMIT = 16_384;
export { MAX_LEDGER_CSV_BYTES };

const writeFd = promisify(write);
const fsyncFd = promisify(fsync);
const closeFd = promisify(close);
const { O_RDONLY, O_WRONLY, O_CREAT, O_EXCL, O_NOFOLLOW, O_NONBLOCK, O_DIRECTORY } = constants;

/** A read that the caller's limit, the file type or a swap refused; carries no text for the assistant. */
class BoundedReadError extends Error {}

/**
 * The whole file as UTF-8 text, a leading byte-order mark kept. Refuses a symbolic
 * link, anything but a regular file, a file over the limit, a file swapped or
 * resized while it was read, and invalid UTF-8.
 */
export async function readBoundedFile(path: string, limit: number = MAX_LEDGER_CSV_BYTES): Promise<string> {
  const seen = await lstat(path, { bigint: true });
  if (!seen.isFile() || seen.size > BigInt(limit)) throw new BoundedReadError("not a readable file");
  const handle = await open(path, O_RDONLY | (O_NOFOLLOW ?? 0) | (O_NONBLOCK ?? 0));
  try {
    const opened = await handle.stat({ bigint: true });
    if (!opened.isFile() || opened.size > BigInt(limit) || opened.dev !== seen.dev || opened.ino !== seen.ino) {
      throw new BoundedReadError("file swapped");
    }
    const size = Number(opened.size);
    // One spare byte: a file that grew since its status fills it.
    const buffer = Buffer.allocUnsafe(size + 1);
    let filled = 0;
    while (filled < buffer.length) {
      const { bytesRead } = await handle.read(buffer, filled, buffer.length - filled, filled);
      if (bytesRead === 0) break;
      filled += bytesRead;
    }
    if (filled !== size) throw new BoundedReadError("file changed size");
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(buffer.subarray(0, size));
  } finally {
    await handle.close();
  }
}

export interface LedgerRead {
  /** The file's text exactly as decoded, a byte-order mark included. */
  raw: string;
  data: Ledger;
  /** The digest of `raw`: the file's version. */
  version: string;
}

export async function readLedger(path: string): Promise<LedgerRead> {
  const raw = await readBoundedFile(path);
  const data = parseLedgerCsv(raw);
  return { raw, data, version: await ledgerDigest(raw) };
}

export function lockPathFor(path: string): string {
  return join(dirname(path), "." + basename(path) + ".plumobudget.lock");
}

/** What one replacement has created so far, for the clean-up on every way out. */
interface WriteInProgress {
  lockPath: string;
  lockFd: number;
  tempPath: string | null;
}

const writes = new Set<WriteInProgress>();
const settledWaiters: (() => void)[] = [];

function finish(write: WriteInProgress): void {
  if (write.tempPath !== null) ignore(() => unlinkSync(write.tempPath!));
  ignore(() => closeSync(write.lockFd));
  ignore(() => unlinkSync(write.lockPath));
  writes.delete(write);
  if (writes.size === 0) for (const wake of settledWaiters.splice(0)) wake();
}

function ignore(step: () => void): void {
  try {
    step();
  } catch {
    // Clean-up goes on past a file that is already gone.
  }
}

/**
 * Gives up every replacement under way: removes this process's temporary files
 * and locks at once. A rename already done stays done; one not yet started never
 * runs, because the caller exits right after.
 */
export function abandonWrites(): void {
  for (const write of [...writes]) finish(write);
}

/** Resolves once no replacement is under way. */
export function writesSettled(): Promise<void> {
  if (writes.size === 0) return Promise.resolve();
  return new Promise((resolve) => settledWaiters.push(resolve));
}

async function flushFolder(folder: string): Promise<void> {
  let handle: FileHandle | undefined;
  try {
    handle = await open(folder, O_RDONLY | (O_DIRECTORY ?? 0));
    await handle.sync();
  } catch {
    // The rename is done; a folder that cannot be flushed leaves it to the system.
  } finally {
    await handle?.close().catch(() => {});
  }
}

/**
 * Replaces the ledger by `text` if the file still has the digest `expected`, and
 * returns the digest of `text`. `recheck` runs after the comparison and before the
 * rename; its failure aborts the write with its own error.
 */
export async function replaceLedgerAtomically(
  path: string,
  expected: string,
  text: string,
  recheck?: () => Promise<void>,
): Promise<string> {
  parseLedgerCsv(text);
  const folder = dirname(path);
  const lockPath = lockPathFor(path);
  // The lock and the temporary file are created synchronously, so the registry
  // always knows exactly which files this process owns.
  let lockFd: number;
  try {
    lockFd = openSync(lockPath, O_WRONLY | O_CREAT | O_EXCL, 0o600);
  } catch {
    throw new ConnectorError(connectorMessages.busy);
  }
  const write: WriteInProgress = { lockPath, lockFd, tempPath: null };
  writes.add(write);
  try {
    const tempPath = join(folder, ".plumobudget-" + randomUUID() + ".tmp");
    const tempFd = openSync(tempPath, O_WRONLY | O_CREAT | O_EXCL | (O_NOFOLLOW ?? 0), 0o600);
    write.tempPath = tempPath;
    await writeAndFlush(tempFd, text);
    const current = await ledgerDigest(await readBoundedFile(path));
    if (current !== expected) throw new ConnectorError(connectorMessages.changedAfterRead);
    if (recheck) await recheck();
    if (!writes.has(write)) throw new Error("write abandoned");
    await rename(tempPath, path);
    await flushFolder(folder);
    return await ledgerDigest(text);
  } finally {
    if (writes.has(write)) finish(write);
  }
}

/** Writes the whole text to the descriptor, flushes it to the device and closes it, closing also on failure. */
async function writeAndFlush(fd: number, text: string): Promise<void> {
  try {
    const bytes = Buffer.from(text, "utf8");
    let done = 0;
    while (done < bytes.length) done += (await writeFd(fd, bytes, done, bytes.length - done, done)).bytesWritten;
    await fsyncFd(fd);
  } finally {
    await closeFd(fd).catch(() => {});
  }
}
