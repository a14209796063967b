// The working budget's stored copy in the desktop program. The web view's local
// storage holds about 5 million characters, which caps the ledger well below its
// 50,000-transaction limit, so there the ledger entry is kept by the native side
// (a file in the application's data folder) and every other entry stays in local
// storage. Reads and writes are synchronous, as local storage is, so the budget
// store's commit stays one step that either stores or fails: the page asks with
// synchronous requests under its own origin's "/.storage/" path. The first read
// of the ledger is begun by the document's head (ui/public/ledger-read.js) and
// its answer taken here. A ledger that an earlier version left in local storage
// is read from there until the first write moves it across.
import { platform, setPlatform, type KeyValueStorage } from "../core/platform";
import { LEDGER_STORAGE_KEY } from "../core/ledger";

export const storageRequestFailed = "The desktop app could not reach its saved budget. Restart Plumo Budget and try again.";

interface Answer {
  status: number;
  text: string;
}

type Send = (method: "GET" | "PUT" | "DELETE", key: string, body?: string) => Answer;

function sendSync(method: "GET" | "PUT" | "DELETE", key: string, body?: string): Answer {
  const xhr = new XMLHttpRequest();
  xhr.open(method, `/.storage/${encodeURIComponent(key)}`, false);
  xhr.send(body ?? null);
  return { status: xhr.status, text: xhr.responseText };
}

function failure(answer: Answer): Error {
  return new Error(answer.status >= 400 && answer.text ? answer.text : storageRequestFailed);
}

/**
 * `local` for every key but `keys`, which the native side keeps (through `send`);
 * `read` holds native entries' texts already read.
 */
export function nativeBackedStorage(
  local: KeyValueStorage | null,
  keys: readonly string[],
  send: Send = sendSync,
  read: ReadonlyMap<string, string> = new Map(),
): KeyValueStorage {
  // The last text read or written per native key: the store compares the stored
  // text on every commit, and the copy is this window's alone.
  const known = new Map<string, string | null>(read);
  // Keys whose text came from local storage, where an earlier version left it.
  const adopted = new Set<string>();
  const native = (key: string) => keys.includes(key);
  return {
    getItem(key) {
      if (!native(key)) return local ? local.getItem(key) : null;
      if (known.has(key)) return known.get(key)!;
      const answer = send("GET", key);
      let text: string | null;
      if (answer.status === 200) text = answer.text;
      else if (answer.status === 404) {
        text = local ? local.getItem(key) : null;
        if (text !== null) adopted.add(key);
      } else throw failure(answer);
      known.set(key, text);
      return text;
    },
    setItem(key, value) {
      if (!native(key)) {
        if (!local) throw new Error("Local storage is unavailable.");
        local.setItem(key, value);
        return;
      }
      const answer = send("PUT", key, value);
      if (answer.status !== 204 && answer.status !== 200) throw failure(answer);
      known.set(key, value);
      // Moved across: the adopted copy would only use up local storage. One
      // that was never read (an earlier version ran after the native copy was
      // made) is left where it is rather than lost unseen.
      if (!adopted.delete(key)) return;
      try {
        local?.removeItem(key);
      } catch {
        // Left behind, it is never read again while the native copy exists.
      }
    },
    removeItem(key) {
      if (!native(key)) {
        local?.removeItem(key);
        return;
      }
      const answer = send("DELETE", key);
      if (answer.status !== 204 && answer.status !== 200) throw failure(answer);
      known.set(key, null);
      local?.removeItem(key);
    },
  };
}

interface EarlyRead extends Answer {
  key: string;
}

/** The ledger text of the read the document's head began, if it arrived whole. */
async function earlyLedgerText(): Promise<Map<string, string>> {
  const read = new Map<string, string>();
  try {
    const answer = await (globalThis as { __plumoLedgerRead?: Promise<EarlyRead | null> }).__plumoLedgerRead;
    // Anything else is asked again, synchronously, where its failure is reported.
    if (answer?.key === LEDGER_STORAGE_KEY && answer.status === 200 && typeof answer.text === "string")
      read.set(answer.key, answer.text);
  } catch {
    // Asked again in the same way.
  }
  return read;
}

/**
 * In the desktop program's own page, keeps the working ledger through the native
 * side; resolves once the ledger's first read has arrived, before which no store
 * may read it.
 */
export async function useNativeLedgerStorage(): Promise<void> {
  if (typeof location === "undefined" || location.protocol !== "plumo:") return;
  const read = await earlyLedgerText();
  setPlatform({ storage: nativeBackedStorage(platform().storage, [LEDGER_STORAGE_KEY], sendSync, read) });
}
