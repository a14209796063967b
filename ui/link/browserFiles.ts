// The linked file in a plain browser, through the File System Access interface.
// The file handle lives in IndexedDB so the link survives a reload.
import { del, get, set } from "idb-keyval";
import { ledgerDigest, MAX_LEDGER_CSV_BYTES, utf8ByteLength } from "../core/ledgerCsv";
import type { LedgerFile } from "./linkTypes";

export const HANDLE_KEY = "plumobudget.file.v1";
export const SIZE_LIMIT = MAX_LEDGER_CSV_BYTES;
export const DEFAULT_NAME = "Plumo Budget.csv";
/** Digest of the empty text: a newly created file must still be empty when written. */
export const EMPTY_DIGEST = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

export const browserMessages = {
  extension: "Choose a .csv file.",
  exists: "Choose a new name or open the existing CSV.",
  missing: "The file link is missing. Disconnect and open the CSV again.",
  access: "Click Check file to allow access to the CSV again.",
  tooLarge: "Select a CSV up to 15 MB.",
  textTooLarge: "The CSV exceeds 15 MB.",
  changed: "The CSV changed during save. Check the file again.",
} as const;

// The parts of the File System Access interface used here; lib.dom lacks some.
interface PermissionHandle {
  queryPermission?(descriptor: { mode: "readwrite" }): Promise<PermissionState>;
  requestPermission?(descriptor: { mode: "readwrite" }): Promise<PermissionState>;
}
export type LinkHandle = FileSystemFileHandle & PermissionHandle;
interface WritableStream {
  write(data: string): Promise<void>;
  close(): Promise<void>;
  abort(reason?: unknown): Promise<void>;
}
interface PickerWindow {
  showOpenFilePicker?(options: object): Promise<LinkHandle[]>;
  showSaveFilePicker?(options: object): Promise<LinkHandle>;
  showDirectoryPicker?(options?: object): Promise<FileSystemDirectoryHandle>;
  prompt?(message: string, value: string): string | null;
}

function pickers(): PickerWindow {
  return globalThis as unknown as PickerWindow;
}

const pickerTypes = {
  types: [{ description: "Plumo Budget", accept: { "text/csv": [".csv"] } }],
  excludeAcceptAllOption: true,
};

export function browserLinkSupported(): boolean {
  const w = pickers();
  return typeof w.showOpenFilePicker === "function" && typeof w.showSaveFilePicker === "function";
}

async function checkAccess(handle: LinkHandle | undefined, request: boolean): Promise<LinkHandle> {
  if (!handle) throw new Error(browserMessages.missing);
  if (typeof handle.queryPermission === "function") {
    let state = await handle.queryPermission({ mode: "readwrite" });
    if (state !== "granted") {
      if (request && typeof handle.requestPermission === "function") {
        state = await handle.requestPermission({ mode: "readwrite" });
      }
      if (state !== "granted") throw new Error(browserMessages.access);
    }
  }
  return handle;
}

async function boundedRead(handle: LinkHandle): Promise<LedgerFile> {
  const file = await handle.getFile();
  if (file.size > SIZE_LIMIT) throw new Error(browserMessages.tooLarge);
  const bytes = await file.arrayBuffer();
  // ignoreBOM keeps a byte-order mark in the text: it is part of the digest.
  const text = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  return { name: handle.name, text };
}

/** Replaces the file's content with text, only while its digest is still expected. */
export async function exclusiveWrite(handle: LinkHandle, text: string, expected: string): Promise<void> {
  if (utf8ByteLength(text) > SIZE_LIMIT) throw new Error(browserMessages.textTooLarge);
  // The stream writes to a pending copy; the file keeps its content until close.
  const stream = (await (handle as unknown as {
    createWritable(options: object): Promise<WritableStream>;
  }).createWritable({ keepExistingData: false, mode: "exclusive" })) as WritableStream;
  try {
    await stream.write(text);
    const current = await boundedRead(handle);
    if ((await ledgerDigest(current.text)) !== expected) throw new Error(browserMessages.changed);
    await stream.close();
  } catch (e) {
    try {
      await stream.abort();
    } catch {
      // the first error is the one that matters
    }
    throw e;
  }
}

function isCsvName(name: string): boolean {
  return name.toLowerCase().endsWith(".csv");
}

function notFound(e: unknown): boolean {
  return e instanceof DOMException ? e.name === "NotFoundError" : (e as { name?: string })?.name === "NotFoundError";
}

/**
 * A new file in a folder the user picks. Chromium's save picker empties an
 * existing file before the page sees it, so creating goes through the folder
 * and a name that must not exist yet.
 */
async function createInFolder(w: PickerWindow): Promise<LinkHandle | null> {
  const folder = await w.showDirectoryPicker!({ mode: "readwrite" });
  if (!folder) return null;
  const name = typeof w.prompt === "function" ? w.prompt("Name of the new CSV", DEFAULT_NAME) : DEFAULT_NAME;
  if (name === null) return null;
  const chosen = name.trim();
  if (!isCsvName(chosen)) throw new Error(browserMessages.extension);
  try {
    await folder.getFileHandle(chosen);
    throw new Error(browserMessages.exists);
  } catch (e) {
    if (!notFound(e)) throw e;
  }
  return (await folder.getFileHandle(chosen, { create: true })) as LinkHandle;
}

export async function browserPick(create: boolean, text: string): Promise<LedgerFile | null> {
  const w = pickers();
  let handle: LinkHandle | null | undefined;
  if (create) {
    handle =
      typeof w.showDirectoryPicker === "function"
        ? await createInFolder(w)
        : await w.showSaveFilePicker!({ ...pickerTypes, suggestedName: DEFAULT_NAME });
  } else {
    const handles = await w.showOpenFilePicker!({ ...pickerTypes, multiple: false });
    handle = handles?.[0];
  }
  if (!handle) return null;
  if (!isCsvName(handle.name)) throw new Error(browserMessages.extension);
  await checkAccess(handle, true);
  if (create) {
    const existing = await handle.getFile();
    if (existing.size > 0) throw new Error(browserMessages.exists);
    await exclusiveWrite(handle, text, EMPTY_DIGEST);
  }
  const file = await boundedRead(handle);
  await set(HANDLE_KEY, handle);
  return file;
}

export async function browserRead(requestAccess: boolean): Promise<LedgerFile> {
  const handle = await checkAccess((await get(HANDLE_KEY)) as LinkHandle | undefined, requestAccess);
  return boundedRead(handle);
}

export async function browserWrite(text: string, expected: string): Promise<void> {
  const handle = await checkAccess((await get(HANDLE_KEY)) as LinkHandle | undefined, false);
  await exclusiveWrite(handle, text, expected);
}

export async function browserForget(): Promise<void> {
  await del(HANDLE_KEY);
}
