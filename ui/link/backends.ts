// The four file operations of the linked ledger, carried out by the native
// commands in the desktop shell and by the File System Access interface in a
// browser. The environment is tested on every call.
import { invoke, isDesktopShell } from "../platform/bridge";
import { browserForget, browserLinkSupported, browserPick, browserRead, browserWrite } from "./browserFiles";
import type { LedgerFile } from "./linkTypes";

export type { LedgerFile } from "./linkTypes";
export { readLinkRecord } from "./linkRecord";

export function linkSupported(): boolean {
  return isDesktopShell() || browserLinkSupported();
}

export async function pickLinkedFile(create: boolean, text: string): Promise<LedgerFile | null> {
  if (isDesktopShell()) return (await invoke<LedgerFile | null>("ledger_pick", { create, text })) ?? null;
  return browserPick(create, text);
}

export async function readLinkedFile(requestAccess = false): Promise<LedgerFile> {
  if (isDesktopShell()) return invoke<LedgerFile>("ledger_read", {});
  return browserRead(requestAccess);
}

export async function writeLinkedFile(text: string, expected: string): Promise<void> {
  if (isDesktopShell()) {
    await invoke("ledger_write", { text, expected });
    return;
  }
  await browserWrite(text, expected);
}

export async function forgetLinkedFile(): Promise<void> {
  if (isDesktopShell()) {
    await invoke("ledger_forget", {});
    return;
  }
  await browserForget();
}
