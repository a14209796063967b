// Saving a text as a file the user chooses: through the save dialog and the
// file service in the desktop window, as a download in a plain browser.

import { isDesktopShell, saveDialog, writeTextFile } from "./bridge";

/**
 * Saves the text under a name the user confirms. True when the file was
 * written or downloaded, false when the user cancelled the save dialog; a
 * failing write rejects with the write's own error.
 */
export async function saveFile(text: string, name: string, mediaType = "application/json"): Promise<boolean> {
  if (isDesktopShell()) {
    const extension = name.slice(name.lastIndexOf(".") + 1);
    const path = await saveDialog({ defaultPath: name, filters: [{ name: "Plumo Budget", extensions: [extension] }] });
    if (path === null) return false;
    await writeTextFile(path, text);
    return true;
  }
  downloadFile(text, name, mediaType);
  return true;
}

/** Starts a browser download of the text; does nothing where there is no document. */
export function downloadFile(text: string, name: string, mediaType = "text/csv"): void {
  if (typeof document === "undefined" || typeof URL.createObjectURL !== "function") return;
  const blob = new Blob([text], { type: `${mediaType};charset=utf-8;` });
  const href = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = href;
  link.download = name;
  link.style.display = "none";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // Some browsers start reading the object only after the click returns.
    setTimeout(() => URL.revokeObjectURL(href), 1000);
  }
}
