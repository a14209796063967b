// Reads one product code from a photo of a package: natively where the shell can,
// else with the browser's barcode detector where it has one, else not at all.

import type { PhotoFile } from "./prepareReceiptImage";
import { singleProductCode } from "./productLookup";

export interface BarcodeDetectorLike<C> {
  detect(canvas: C): Promise<{ rawValue: string }[]>;
}

export interface BarcodeReaderSetup<C> {
  /** `prepareReceiptImage` for this page: the same limits, types and messages. */
  prepare(file: PhotoFile): Promise<{ canvas: C }>;
  /** `hasNativeRecognition` of the page's shell. */
  native: boolean;
  /** The native reader in barcode mode: one payload per line. */
  recognizeBarcodes(canvas: C): Promise<string>;
  /** Makes the browser's detector with its default settings; null where the browser has none. */
  createDetector: (() => BarcodeDetectorLike<C>) | null;
  release(canvas: C): void;
}

/** Whether the panel offers scanning at all. */
export function canScanBarcodes(native: boolean, hasDetector: boolean): boolean {
  return native || hasDetector;
}

/** The one valid product code on the photo; fails unless exactly one is read. */
export async function readProductBarcode<C>(file: PhotoFile, setup: BarcodeReaderSetup<C>): Promise<string> {
  const { canvas } = await setup.prepare(file);
  try {
    let payloads: string[] = [];
    if (setup.native) payloads = (await setup.recognizeBarcodes(canvas)).split("\n");
    else if (setup.createDetector !== null) payloads = (await setup.createDetector().detect(canvas)).map((r) => r.rawValue);
    return singleProductCode(payloads);
  } finally {
    setup.release(canvas);
  }
}
