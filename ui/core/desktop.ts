// The one way the interface reaches the desktop application's native services.
//
// Inside the desktop window the native shell installs a WebKit script message
// handler, `window.webkit.messageHandlers.plumo`, whose `postMessage` answers
// with a promise of { ok, value } or { ok: false, error }. Native events come
// back through `window.__plumoEvent`. In a plain browser (or in Node, where the
// connector imports the core) none of this exists: nothing here touches
// `window` until a function is called, and every service refuses to load.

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
export function pageWindow(): DesktopWindow | undefined {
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

// ---- the services, each loaded on first use -------------------------------

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface DialogService {
  /** The chosen path, or null when the user cancelled. */
  save(options: { defaultPath?: string; filters?: FileFilter[] }): Promise<string | null>;
  /** The chosen path (a list of paths with `multiple`), or null when the user cancelled. */
  open(options?: { filters?: FileFilter[]; multiple?: boolean }): Promise<string | string[] | null>;
}

export interface FsService {
  writeTextFile(path: string, text: string): Promise<void>;
  readTextFile(path: string): Promise<string>;
}

export type UnlistenFn = () => void;

export interface EventService {
  /** Runs the handler once per emitted event with its payload; resolves to a function that ends the subscription. */
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<UnlistenFn>;
}

export interface OpenerService {
  openUrl(url: string): Promise<void>;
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

export interface UpdaterService {
  /** Null when no update is offered. */
  check(options?: { timeout?: number }): Promise<Update | null>;
}

export interface ProcessService {
  /** Restarts into the installed version; resolves only if the restart failed silently. */
  relaunch(): Promise<void>;
}

type Services = typeof import("./desktop-services");

let services: Promise<Services> | null = null;

function loadServices(): Promise<Services> {
  if (!isDesktopShell()) return Promise.reject(new Error(notDesktopMessage));
  services ??= import("./desktop-services").catch((reason) => {
    services = null;
    throw reason;
  });
  return services;
}

export async function loadDialog(): Promise<DialogService> {
  return (await loadServices()).dialog();
}

export async function loadFs(): Promise<FsService> {
  return (await loadServices()).fs();
}

export async function loadEvent(): Promise<EventService> {
  return (await loadServices()).events();
}

export async function loadOpener(): Promise<OpenerService> {
  return (await loadServices()).opener();
}

export async function loadUpdater(): Promise<UpdaterService> {
  return (await loadServices()).updater();
}

export async function loadProcess(): Promise<ProcessService> {
  return (await loadServices()).processControl();
}

// Shorthands for the calls the screens make.

export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  return (await loadEvent()).listen(event, handler);
}

export async function openUrl(url: string): Promise<void> {
  return (await loadOpener()).openUrl(url);
}

/** The update check of the Settings screen: 20 s for the feed request. */
export async function checkForUpdate(timeout = 20_000): Promise<Update | null> {
  return (await loadUpdater()).check({ timeout });
}

export async function relaunch(): Promise<void> {
  return (await loadProcess()).relaunch();
}
