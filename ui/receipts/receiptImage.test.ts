import { describe, expect, it } from "vitest";
import { hasNativeRecognition } from "./recognitionChoice";
import {
  checkPhotoFile,
  fallbackCanvasSize,
  isTallPhoto,
  MAX_PHOTO_BYTES,
  recheckSize,
  recognitionSize,
  tallCopySize,
} from "./receiptImage";

describe("photo sizes", () => {
  it.each([
    [1000, 2000, 1300, 2600],
    [4000, 3000, 2800, 2100],
    [1000, 5000, 720, 3600],
    [1300, 3000, 1300, 3000],
    [3000, 1000, 2800, 933],
    [1, 1, 1300, 1300],
    [1, 100000, 1, 3600],
    // Halves round up.
    [1000, 1001, 1300, 1301],
  ])("%i × %i is read at %i × %i", (w, h, width, height) => {
    expect(recognitionSize(w, h)).toEqual({ width, height });
  });

  it("gives the offline engine the photo's own size at most", () => {
    expect(fallbackCanvasSize(1000, 2000)).toEqual({ width: 1000, height: 2000 });
    expect(fallbackCanvasSize(4000, 3000)).toEqual({ width: 2800, height: 2100 });
  });

  it("reads a tall photo from a smaller copy and re-checks at its own bound", () => {
    expect([isTallPhoto(1800, 3600), isTallPhoto(1599, 3600), isTallPhoto(2000, 2000)]).toEqual([true, false, false]);
    expect(tallCopySize(1800, 3600)).toEqual({ width: 1200, height: 2400 });
    expect(recheckSize(1800, 3600)).toEqual({ width: 1414, height: 2828 });
  });

  it.each([
    [1000, 1000, 1400, 1400],
    [1300, 2600, 1414, 2828],
    [2800, 2100, 2100, 1575],
    [1, 1, 1, 1],
  ])("re-checks %i × %i at %i × %i", (w, h, width, height) => {
    expect(recheckSize(w, h)).toEqual({ width, height });
    expect(width * height).toBeLessThanOrEqual(4_000_000);
  });
});

describe("checkPhotoFile", () => {
  it.each([
    [MAX_PHOTO_BYTES, "image/jpeg", null],
    [MAX_PHOTO_BYTES + 1, "image/jpeg", "Choose an image smaller than 25 MB."],
    // The size comes first.
    [MAX_PHOTO_BYTES + 1, "text/plain", "Choose an image smaller than 25 MB."],
    [10, "IMAGE/PNG", null],
    [10, "image/heic", null],
    [10, "image/avif", null],
    [10, "", "Choose a receipt photo, such as a JPEG or PNG."],
    [10, "image/gif", "Choose a receipt photo, such as a JPEG or PNG."],
    [10, "image/jpeg; x=1", "Choose a receipt photo, such as a JPEG or PNG."],
  ])("%i bytes of %j", (size, type, message) => {
    if (message === null) expect(() => checkPhotoFile({ size, type })).not.toThrow();
    else expect(() => checkPhotoFile({ size, type })).toThrow(message);
  });
});

describe("hasNativeRecognition", () => {
  it.each([
    // The desktop program has its vision module on Linux as on a Mac.
    ["the desktop program", { desktopShell: true, mobileShell: false }, true],
    ["the scheme-served mobile shell", { desktopShell: false, mobileShell: true }, true],
    ["a plain browser", { desktopShell: false, mobileShell: false }, false],
  ])("%s", (_, shell, native) => {
    expect(hasNativeRecognition(shell)).toBe(native);
  });
});
