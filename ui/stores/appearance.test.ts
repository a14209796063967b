// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { nextTick } from "vue";
import { createAppearance, readAppearanceSetting, paletteLabels } from "./appearance";

let dark = false;
const listeners = new Set<() => void>();

beforeEach(() => {
  localStorage.clear();
  dark = false;
  listeners.clear();
  vi.stubGlobal("matchMedia", (query: string) => ({
    get matches() {
      return query.includes("dark") && dark;
    },
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  }));
});
afterEach(() => vi.unstubAllGlobals());

const root = () => document.documentElement.dataset;

describe("appearance", () => {
  test("a stored id that is not in the list starts with the default, which is then stored", () => {
    localStorage.setItem("plumobudget.palette", "neon");
    localStorage.setItem("plumobudget.chrome", "");
    const theme = createAppearance();
    expect(theme.palette.value).toBe("macos-system");
    expect(root()).toMatchObject({ palette: "macos-system", chrome: "native-glass", theme: "light" });
    expect(localStorage.getItem("plumobudget.palette")).toBe("macos-system");
    expect(localStorage.getItem("plumobudget.chrome")).toBe("native-glass");
    expect(localStorage.getItem("plumobudget.mode")).toBe("system");
    theme.dispose();
  });

  test("'Follow device' follows the platform live; 'Light' ignores it; dispose stops both", async () => {
    const theme = createAppearance();
    dark = true;
    listeners.forEach((fn) => fn());
    expect(root().theme).toBe("obsidian");
    theme.mode.value = "light";
    await nextTick();
    expect(root().theme).toBe("light");
    theme.mode.value = "obsidian";
    theme.palette.value = "nord";
    await nextTick();
    expect(root()).toMatchObject({ theme: "obsidian", palette: "nord" });
    expect(localStorage.getItem("plumobudget.mode")).toBe("obsidian");
    theme.dispose();
    expect(listeners.size).toBe(0);
    theme.palette.value = "gruvbox";
    await nextTick();
    expect(root().palette).toBe("nord");
  });

  test("unreadable or unwritable storage gives the defaults and still applies", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(readAppearanceSetting("palette", paletteLabels, "macos-system")).toBe("macos-system");
    const theme = createAppearance();
    theme.palette.value = "solarized";
    expect(() => theme.dispose()).not.toThrow();
    vi.restoreAllMocks();
  });
});
