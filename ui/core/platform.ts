// The few host facilities the ledger core needs. The core never touches browser
// globals directly so the connector (Node) can bundle the same modules; tests swap
// pieces in with `setPlatform` and put them back with `resetPlatform`.

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface Platform {
  /** Local storage of the page, or null where there is none (the connector). */
  storage: KeyValueStorage | null;
  /** Current time; dates are taken from it in the local time zone. */
  now(): Date;
  /** A random version 4 UUID from a cryptographically strong source. */
  randomUUID(): string;
  /** SHA-256 of the bytes as 64 lower-case hexadecimal digits. */
  sha256Hex(bytes: Uint8Array): Promise<string>;
}

function defaultStorage(): KeyValueStorage | null {
  try {
    const ls = (globalThis as { localStorage?: KeyValueStorage }).localStorage;
    return ls ?? null;
  } catch {
    // Some browsers throw on access when storage is disabled.
    return null;
  }
}

const HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, "0"));

export function toHex(bytes: Uint8Array): string {
  let out = "";
  for (let i = 0; i < bytes.length; i++) out += HEX[bytes[i]];
  return out;
}

function defaults(): Platform {
  return {
    storage: defaultStorage(),
    now: () => new Date(),
    randomUUID: () => globalThis.crypto.randomUUID(),
    sha256Hex: async (bytes) => {
      const digest = await globalThis.crypto.subtle.digest("SHA-256", bytes as BufferSource);
      return toHex(new Uint8Array(digest));
    },
  };
}

let current: Platform = defaults();

export function platform(): Platform {
  return current;
}

export function setPlatform(overrides: Partial<Platform>): void {
  current = { ...current, ...overrides };
}

export function resetPlatform(): void {
  current = defaults();
}
