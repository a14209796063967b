// Local storage kept in memory, for every test that hands the platform a
// storage: `items` is what is stored, `writes` counts the writes (removals
// too), and `full`
// makes each write fail the way a full browser storage does.
import type { KeyValueStorage } from "../platform";

export class MemoryStorage implements KeyValueStorage {
  items: Map<string, string>;
  writes = 0;
  full = false;
  constructor(entries: Record<string, string> = {}) {
    this.items = new Map(Object.entries(entries));
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.full) throw new DOMException("quota", "QuotaExceededError");
    this.writes++;
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.writes++;
    this.items.delete(key);
  }
}
