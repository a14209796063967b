// The receipt pipeline's ties to this page: real canvases, photo decoding and JPEG
// encoding for the pure steps, the native reader through the bridge, the offline
// engine from the page's own "ocr/" folder, the browser's barcode detector, and
// the one product lookup that every panel of the page shares (it spaces their
// requests). Nothing here leaves the device except a lookup's checked digits.

import { invoke, isDesktopShell } from "../platform/bridge";
import { appVersion, isMobileShell } from "../platform/appInfo";
import { prepareReceiptImage, type PhotoDrawing, type PhotoFile, type PreparedImage } from "./prepareReceiptImage";
import { ENGINE_FOLDER, nativeRecognitionArgs, readReceiptText, type CreateEngineWorker, type RunCanvas } from "./readReceiptText";
import { readProductBarcode, type BarcodeDetectorLike } from "./productBarcode";
import { createProductLookup, type LookUpProduct } from "./productLookup";
import { hasNativeRecognition } from "./recognitionChoice";
import { NATIVE_JPEG_QUALITY, type Size } from "./receiptImage";

/** The engine's own script, loaded from "ocr/" only when a photo is read without native recognition. */
export const ENGINE_SCRIPT = "tesseract.esm.min.js";

/** Whether this page reads photos natively, asked afresh on every call. */
export function nativeRecognition(): boolean {
  return hasNativeRecognition({ desktopShell: isDesktopShell(), mobileShell: isMobileShell() });
}

function releaseCanvas(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}

function newCanvas(size: Size, readOften: boolean) {
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d", { willReadFrequently: readOften });
  return context === null ? null : { canvas, context };
}

/** Decodes through a temporary object address, revoked once the photo is drawn. */
async function decodePhoto(file: PhotoFile) {
  const url = URL.createObjectURL(file as Blob);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return { image, width: image.naturalWidth, height: image.naturalHeight, dispose: () => URL.revokeObjectURL(url) };
  } catch (e) {
    URL.revokeObjectURL(url);
    throw e;
  }
}

export const photoDrawing: PhotoDrawing<HTMLCanvasElement, CanvasRenderingContext2D, HTMLImageElement> = {
  decode: decodePhoto,
  canvas: newCanvas,
  drawPhoto(context, image, size) {
    context.fillStyle = "#fff";
    context.fillRect(0, 0, size.width, size.height);
    context.imageSmoothingQuality = "high";
    context.drawImage(image, 0, 0, size.width, size.height);
  },
  drawCanvas(context, from, size) {
    context.imageSmoothingQuality = "high";
    context.drawImage(from, 0, 0, size.width, size.height);
  },
  jpeg: (canvas, quality) => canvas.toDataURL("image/jpeg", quality),
  release: releaseCanvas,
};

export const runCanvas: RunCanvas<HTMLCanvasElement> = {
  size: (canvas) => ({ width: canvas.width, height: canvas.height }),
  scaled(canvas, size, filter) {
    const made = newCanvas(size, false);
    if (made === null) return null;
    made.context.imageSmoothingEnabled = true;
    made.context.imageSmoothingQuality = "high";
    if (filter !== undefined) made.context.filter = filter;
    made.context.drawImage(canvas, 0, 0, size.width, size.height);
    return made.canvas;
  },
  release: releaseCanvas,
};

/** The canvas read natively: its JPEG goes to `recognize_image`, which answers the text. */
export async function recognizeOnDevice(canvas: HTMLCanvasElement, barcode = false): Promise<string> {
  const args = nativeRecognitionArgs(canvas.toDataURL("image/jpeg", NATIVE_JPEG_QUALITY), barcode);
  const text = await invoke<unknown>("recognize_image", args);
  return typeof text === "string" ? text : "";
}

/** The engine's worker factory from the page's own folder, never from elsewhere. */
async function loadEngine(): Promise<CreateEngineWorker> {
  const address = new URL(ENGINE_FOLDER + ENGINE_SCRIPT, location.href).href;
  const engine = (await import(/* @vite-ignore */ address)) as { default: { createWorker: CreateEngineWorker } };
  return engine.default.createWorker;
}

export function preparePhoto(file: PhotoFile): Promise<PreparedImage<HTMLCanvasElement>> {
  return prepareReceiptImage(file, nativeRecognition(), photoDrawing);
}

export function readPhotoText(
  canvas: HTMLCanvasElement,
  onProgress: (percent: number) => void,
  signal: AbortSignal,
  onRecheck?: () => void,
): Promise<string> {
  return readReceiptText(canvas, onProgress, signal, onRecheck, {
    native: nativeRecognition(),
    recognizeNative: (c) => recognizeOnDevice(c),
    loadEngine,
    canvas: runCanvas,
    pageUrl: location.href,
  });
}

/** Frees a prepared canvas once it has been read. */
export const releasePhoto = releaseCanvas;

interface DetectorConstructor {
  new (): BarcodeDetectorLike<HTMLCanvasElement>;
}

function barcodeDetector(): DetectorConstructor | null {
  const found = (globalThis as { BarcodeDetector?: DetectorConstructor }).BarcodeDetector;
  return typeof found === "function" ? found : null;
}

/** The web platform's barcode detector where the browser has one; no stand-in otherwise. */
export function hasBarcodeDetector(): boolean {
  return barcodeDetector() !== null;
}

export function readBarcodePhoto(file: PhotoFile): Promise<string> {
  const Detector = barcodeDetector();
  return readProductBarcode(file, {
    prepare: preparePhoto,
    native: nativeRecognition(),
    recognizeBarcodes: (canvas) => recognizeOnDevice(canvas, true),
    createDetector: Detector === null ? null : () => new Detector(),
    release: releaseCanvas,
  });
}

let pageLookup: LookUpProduct | null = null;

/** The page's one product lookup, made on first use. */
export function productLookup(): LookUpProduct {
  pageLookup ??= createProductLookup({ appVersion });
  return pageLookup;
}
