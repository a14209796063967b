// The three appearance settings: remembered in local storage, applied as
// attributes of the root element, and turned into colours by the style tokens.
import { ref, watch, type Ref } from "vue";

export const chromeLabels = {
  "native-glass": "Native Glass",
  rounded: "Rounded",
  squared: "Squared",
} as const;

export const paletteLabels = {
  "macos-system": "System blue",
  "swiss-mineral": "Swiss Mineral",
  catppuccin: "Catppuccin",
  nord: "Nord",
  "material-sage": "Material Sage",
  "tokyo-night": "Tokyo Night",
  solarized: "Solarized",
  gruvbox: "Gruvbox",
} as const;

export const modeLabels = {
  system: "Follow device",
  light: "Light",
  obsidian: "Dark",
} as const;

export type ChromeId = keyof typeof chromeLabels;
export type PaletteId = keyof typeof paletteLabels;
export type ModeId = keyof typeof modeLabels;

export interface Appearance {
  chrome: Ref<ChromeId>;
  palette: Ref<PaletteId>;
  mode: Ref<ModeId>;
  dispose: () => void;
}

const PREFIX = "plumobudget.";
const DARK_QUERY = "(prefers-color-scheme: dark)";

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readAppearanceSetting<T extends string>(
  name: string,
  labels: Record<T, string>,
  fallback: T,
): T {
  try {
    const value = storage()?.getItem(PREFIX + name);
    if (value && Object.prototype.hasOwnProperty.call(labels, value)) return value as T;
  } catch {
    // Unreadable storage gives the defaults.
  }
  return fallback;
}

export function applyAppearance(
  chrome: ChromeId,
  palette: PaletteId,
  mode: ModeId,
  prefersDark: boolean,
): void {
  const root = document.documentElement;
  root.setAttribute("data-chrome", chrome);
  root.setAttribute("data-palette", palette);
  root.setAttribute("data-theme", mode === "obsidian" || (mode === "system" && prefersDark) ? "obsidian" : "light");
  try {
    const store = storage();
    store?.setItem(PREFIX + "chrome", chrome);
    store?.setItem(PREFIX + "palette", palette);
    store?.setItem(PREFIX + "mode", mode);
  } catch {
    // Not remembered, but still applied until the window closes.
  }
}

export function createAppearance(): Appearance {
  const chrome = ref<ChromeId>(readAppearanceSetting("chrome", chromeLabels, "native-glass"));
  const palette = ref<PaletteId>(readAppearanceSetting("palette", paletteLabels, "macos-system"));
  const mode = ref<ModeId>(readAppearanceSetting("mode", modeLabels, "system"));
  const media = typeof matchMedia === "function" ? matchMedia(DARK_QUERY) : null;

  const apply = () => applyAppearance(chrome.value, palette.value, mode.value, media?.matches ?? false);
  apply();
  const stopWatch = watch([chrome, palette, mode], apply);
  media?.addEventListener("change", apply);

  return {
    chrome,
    palette,
    mode,
    dispose() {
      stopWatch();
      media?.removeEventListener("change", apply);
    },
  };
}
