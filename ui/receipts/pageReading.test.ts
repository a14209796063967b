// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { hasBarcodeDetector, nativeRecognition, recognizeOnDevice } from "./pageReading";

/** The desktop program's bridge, answering recognize_image with `text`. */
function desktopBridge(text: string) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const postMessage = async (message: { cmd: string; args: Record<string, unknown> }) => {
    calls.push(message);
    return { ok: true, value: text };
  };
  (window as unknown as { webkit: unknown }).webkit = { messageHandlers: { plumo: { postMessage } } };
  return calls;
}

afterEach(() => {
  delete (window as unknown as { webkit?: unknown }).webkit;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("the page's readers", () => {
  it("read natively in the desktop program on any system, with the offline engine in a plain browser", () => {
    expect(nativeRecognition()).toBe(false);
    desktopBridge("");
    for (const agent of ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15"]) {
      vi.spyOn(navigator, "userAgent", "get").mockReturnValue(agent);
      expect(nativeRecognition()).toBe(true);
    }
  });

  it("send recognize_image the JPEG's base64 text and the mode", async () => {
    const calls = desktopBridge("4006381333931");
    const canvas = { toDataURL: (type: string, quality: number) => `data:${type};base64,QUJD${quality}` } as unknown as HTMLCanvasElement;
    await expect(recognizeOnDevice(canvas, true)).resolves.toBe("4006381333931");
    expect(calls).toEqual([{ cmd: "recognize_image", args: { image: "QUJD0.94", barcode: true } }]);
  });

  it("use the browser's barcode detector only where there is one", () => {
    expect(hasBarcodeDetector()).toBe(false);
    vi.stubGlobal("BarcodeDetector", class {});
    expect(hasBarcodeDetector()).toBe(true);
  });
});
