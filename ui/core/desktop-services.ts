// The desktop services behind `desktop.ts`, loaded only inside the desktop
// window. Each is a thin, typed layer over one group of bridge commands.

import {
  invoke,
  pageWindow,
  type DialogService,
  type DownloadProgress,
  type EventService,
  type FileFilter,
  type FsService,
  type OpenerService,
  type ProcessService,
  type UnlistenFn,
  type Update,
  type UpdaterService,
  unexpectedReplyMessage as unexpectedReply,
} from "./desktop";


function pathOrNull(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  if (typeof value === "string") return value;
  throw new Error(unexpectedReply);
}

function filterArgs(filters: FileFilter[] | undefined): FileFilter[] | undefined {
  return filters?.map((f) => ({ name: f.name, extensions: [...f.extensions] }));
}

let dialogService: DialogService | null = null;
export function dialog(): DialogService {
  dialogService ??= {
    async save(options) {
      const args: Record<string, unknown> = {};
      if (options.defaultPath !== undefined) args.defaultPath = options.defaultPath;
      if (options.filters !== undefined) args.filters = filterArgs(options.filters);
      return pathOrNull(await invoke("plugin:dialog|save", args));
    },
    async open(options = {}) {
      const args: Record<string, unknown> = {};
      if (options.filters !== undefined) args.filters = filterArgs(options.filters);
      if (options.multiple !== undefined) args.multiple = options.multiple;
      const chosen = await invoke("plugin:dialog|open", args);
      if (Array.isArray(chosen) && chosen.every((p) => typeof p === "string")) return chosen as string[];
      return pathOrNull(chosen);
    },
  };
  return dialogService;
}

let fsService: FsService | null = null;
export function fs(): FsService {
  fsService ??= {
    async writeTextFile(path, text) {
      await invoke("plugin:fs|write_text_file", { path, text });
    },
    async readTextFile(path) {
      const text = await invoke("plugin:fs|read_text_file", { path });
      if (typeof text !== "string") throw new Error(unexpectedReply);
      return text;
    },
  };
  return fsService;
}

// Events: every handler registered here is kept per event name; the native
// side delivers each event once to `window.__plumoEvent`, which hands it to
// the handlers of that name. A handler is registered before the native
// subscription is asked for, so an event sent right after the reply is not
// lost.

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

function installDispatcher(): void {
  const w = pageWindow();
  if (w && w.__plumoEvent !== dispatch) w.__plumoEvent = dispatch;
}

let eventService: EventService | null = null;
export function events(): EventService {
  installDispatcher();
  eventService ??= {
    async listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
      installDispatcher();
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
    },
  };
  return eventService;
}

let openerService: OpenerService | null = null;
export function opener(): OpenerService {
  openerService ??= {
    async openUrl(url) {
      await invoke("plugin:opener|open_url", { url });
    },
  };
  return openerService;
}

function toUpdate(value: unknown): Update | null {
  if (value === null || value === undefined) return null;
  if (typeof value !== "object") throw new Error(unexpectedReply);
  const raw = value as Record<string, unknown>;
  if (typeof raw.version !== "string") throw new Error(unexpectedReply);
  const version = raw.version;
  const update: Update = {
    version,
    currentVersion: typeof raw.currentVersion === "string" ? raw.currentVersion : "",
    async downloadAndInstall(onProgress?: (progress: DownloadProgress) => void) {
      let stop: UnlistenFn | null = null;
      if (onProgress) {
        try {
          stop = await events().listen<DownloadProgress>("updater-progress", onProgress);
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

let updaterService: UpdaterService | null = null;
export function updater(): UpdaterService {
  updaterService ??= {
    async check(options = {}) {
      return toUpdate(await invoke("plugin:updater|check", { timeout: options.timeout ?? 20_000 }));
    },
  };
  return updaterService;
}

let processService: ProcessService | null = null;
export function processControl(): ProcessService {
  processService ??= {
    async relaunch() {
      await invoke("plugin:process|restart", {});
    },
  };
  return processService;
}
