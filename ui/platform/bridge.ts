// The one way the interface reaches the desktop application's native services:
// plain async functions, one per bridge command the interface uses.
//
// Inside the desktop window the native shell installs a WebKit script message
// handler, `window.webkit.messageHandlers.plumo`, whose `postMessage` answers
// with a promise of { ok, value } or { ok: false, error }. Native events come
// back through `window.__plumoEvent`. In a plain browser none of this exists:
// nothing here touches `window` until a function is called, and every call is
// refused with `notDesktopMessage`.

export interface BridgeReply {
  ok: boolean;
  value?: unknown;
  error?: string;
}

interface MessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

interface DesktopWindow {
  webkit?: { messageHandlers?: { plumo?: MessageHandler } };
  __plumoEvent?: (message: unknown) => void;
}

/** The page's global object, or undefined where there is none (Node). */
function pageWindow(): DesktopWindow | undefined {
  return typeof window === "undefined" ? undefined : (window as unknown as DesktopWindow);
}

function bridge(): MessageHandler | undefined {
  const handler = pageWindow()?.webkit?.messageHandlers?.plumo;
  return typeof handler?.postMessage === "function" ? handler : undefined;
}

/** True exactly when the page runs inside the desktop application's web view. */
export function isDesktopShell(): boolean {
  try {
    return bridge() !== undefined;
  } catch {
    return false;
  }
}

/** A cancelled picker, dialog or share: an "AbortError", or the native "PICK_CANCELLED". Shows nothing. */
export function isCancel(error: unknown): boolean {
  if (typeof error !== "object" || error === null) return false;
  const e = error as { name?: unknown; message?: unknown };
  return e.name === "AbortError" || e.message === "PICK_CANCELLED";
}

export const notDesktopMessage = "This works only in the Plumo Budget desktop app.";
export const unexpectedReplyMessage = "The desktop app sent an unexpected reply. Restart Plumo Budget and try again.";

function errorText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === "string") return reason;
  return unexpectedReplyMessage;
}

/**
 * The arguments with every text well-formed. The native side reads them as strict
 * JSON, which refuses a lone surrogate; U+FFFD is also what the digest of such a
 * text hashes (`TextEncoder` writes it), so the file written matches its digest.
 */
function wellFormed(value: unknown): unknown {
  if (typeof value === "string") return value.toWellFormed();
  if (Array.isArray(value)) return value.map(wellFormed);
  if (value !== null && typeof value === "object") {
    const out: Record<string, unknown> = {};
    for (const [key, member] of Object.entries(value)) out[key.toWellFormed()] = wellFormed(member);
    return out;
  }
  return value;
}

/**
 * Calls a native command (one of the application's own, or a service key
 * "plugin:<module>|<command>"). A refusal becomes an Error whose message is the
 * native side's text, unchanged.
 */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = bridge();
  if (!handler) throw new Error(notDesktopMessage);
  let reply: unknown;
  try {
    reply = await handler.postMessage({ cmd, args: wellFormed(args) as Record<string, unknown> });
  } catch (reason) {
    throw new Error(errorText(reason));
  }
  if (typeof reply === "string") {
    try {
      reply = JSON.parse(reply);
    } catch {
      throw new Error(unexpectedReplyMessage);
    }
  }
  if (reply === null || typeof reply !== "object") throw new Error(unexpectedReplyMessage);
  const answer = reply as BridgeReply;
  if (answer.ok === true) return (answer.value ?? null) as T;
  if (answer.ok === false) throw new Error(typeof answer.error === "string" ? answer.error : unexpectedReplyMessage);
  throw new Error(unexpectedReplyMessage);
}

// ---- file dialogs and files -------------------------------------------------

export interface FileFilter {
  name: string;
  extensions: string[];
}

function pathOrNull(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  if (typeof value === "string") return value;
  throw new Error(unexpectedReplyMessage);
}

function filterArgs(filters: FileFilter[] | undefined): FileFilter[] | undefined {
  return filters?.map((f) => ({ name: f.name, extensions: [...f.extensions] }));
}

/** The path the user chose in the save dialog, or null when they cancelled. */
export async function saveDialog(options: { defaultPath?: string; filters?: FileFilter[] }): Promise<string | null> {
  const args: Record<string, unknown> = {};
  if (options.defaultPath !== undefined) args.defaultPath = options.defaultPath;
  if (options.filters !== undefined) args.filters = filterArgs(options.filters);
  return pathOrNull(await invoke("plugin:dialog|save", args));
}

/** The chosen path (a list of paths with `multiple`), or null when the user cancelled. */
export async function openDialog(options: { filters?: FileFilter[]; multiple?: boolean } = {}): Promise<string | string[] | null> {
  const args: Record<string, unknown> = {};
  if (options.filters !== undefined) args.filters = filterArgs(options.filters);
  if (options.multiple !== undefined) args.multiple = options.multiple;
  const chosen = await invoke("plugin:dialog|open", args);
  if (Array.isArray(chosen) && chosen.every((p) => typeof p === "string")) return chosen as string[];
  return pathOrNull(chosen);
}

/** Replaces the file; with `expected` (its SHA-256 in hex) only while it still has that content. */
export async function writeTextFile(path: string, text: string, expected?: string): Promise<void> {
  await invoke("plugin:fs|write_text_file", expected === undefined ? { path, text } : { path, text, expected });
}

export async function readTextFile(path: string): Promise<string> {
  const text = await invoke("plugin:fs|read_text_file", { path });
  if (typeof text !== "string") throw new Error(unexpectedReplyMessage);
  return text;
}

// ---- events -----------------------------------------------------------------
// Every handler registered here is kept per event name; the native side
// delivers each event once to `window.__plumoEvent`, which hands it to the
// handlers of that name. A handler is registered before the native
// subscription is asked for, so an event sent right after the reply is not
// lost.

export type UnlistenFn = () => void;

type Handler = (payload: unknown) => void;
const handlers = new Map<string, Map<number, Handler>>();
let nextLocalId = 1;

function dispatch(message: unknown): void {
  if (message === null || typeof message !== "object") return;
  const { event, payload } = message as { event?: unknown; payload?: unknown };
  if (typeof event !== "string") return;
  const forEvent = handlers.get(event);
  if (!forEvent) return;
  // A copy, so a handler that ends its own subscription does not skip another.
  for (const handler of [...forEvent.values()]) {
    try {
      handler(payload);
    } catch (error) {
      console.error(error);
    }
  }
}

/** Runs the handler once per emitted event with its payload; resolves to a function that ends the subscription. */
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  if (!isDesktopShell()) throw new Error(notDesktopMessage);
  const w = pageWindow();
  if (w && w.__plumoEvent !== dispatch) w.__plumoEvent = dispatch;
  const localId = nextLocalId++;
  let forEvent = handlers.get(event);
  if (!forEvent) handlers.set(event, (forEvent = new Map()));
  forEvent.set(localId, handler as Handler);
  const drop = () => {
    const current = handlers.get(event);
    current?.delete(localId);
    if (current && current.size === 0) handlers.delete(event);
  };
  let nativeId: unknown;
  try {
    nativeId = await invoke("plugin:event|listen", { event });
  } catch (error) {
    drop();
    throw error;
  }
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    drop();
    invoke("plugin:event|unlisten", { event, id: nativeId }).catch(() => {
      // The handler is gone on this side already; a stale native
      // listener only delivers events that nobody receives.
    });
  };
}

// ---- opener, updater, restart -----------------------------------------------

export async function openUrl(url: string): Promise<void> {
  await invoke("plugin:opener|open_url", { url });
}

export interface DownloadProgress {
  downloaded: number;
  total: number | null;
}

export interface Update {
  version: string;
  currentVersion: string;
  date?: string;
  body?: string;
  /** Downloads, verifies and installs this release; progress arrives as "updater-progress" events. */
  downloadAndInstall(onProgress?: (progress: DownloadProgress) => void): Promise<void>;
}

function toUpdate(value: unknown): Update | null {
  if (value === null || value === undefined) return null;
  if (typeof value !== "object") throw new Error(unexpectedReplyMessage);
  const raw = value as Record<string, unknown>;
  if (typeof raw.version !== "string") throw new Error(unexpectedReplyMessage);
  const version = raw.version;
  const update: Update = {
    version,
    currentVersion: typeof raw.currentVersion === "string" ? raw.currentVersion : "",
    async downloadAndInstall(onProgress?: (progress: DownloadProgress) => void) {
      let stop: UnlistenFn | null = null;
      if (onProgress) {
        try {
          stop = await listen<DownloadProgress>("updater-progress", onProgress);
        } catch {
          // Progress is only informative; the install itself decides success.
        }
      }
      try {
        await invoke("plugin:updater|download_and_install", { version });
      } finally {
        stop?.();
      }
    },
  };
  if (typeof raw.date === "string") update.date = raw.date;
  if (typeof raw.body === "string") update.body = raw.body;
  return update;
}

/** The offered release, or null when there is none; `timeout` bounds the feed request (20 s by default). */
export async function checkForUpdate(timeout = 20_000): Promise<Update | null> {
  return toUpdate(await invoke("plugin:updater|check", { timeout }));
}

/** Restarts into the installed version; resolves only if the restart failed silently. */
export async function relaunch(): Promise<void> {
  await invoke("plugin:process|restart", {});
}
