// Turns a photo file into the canvas that recognition reads, plus a small JPEG
// preview. For the native reader the photo is drawn at the recognition size; for
// the offline engine it is flattened at no more than its own size first and only
// then enlarged. The screen gives the drawing (decoding, canvases, JPEG), so the
// steps and their messages hold the same in tests.

import { flattenBackground, type PixelContext } from "./flattenBackground";
import { checkPhotoFile, fallbackCanvasSize, photoMessages, PREVIEW_JPEG_QUALITY, recognitionSize, type Size } from "./receiptImage";

export interface PhotoFile {
  size: number;
  /** The type the browser reports; "" when unknown. */
  type: string;
}

export interface DecodedPhoto<I> {
  image: I;
  /** The photo's natural size. */
  width: number;
  height: number;
  /** Frees what decoding took (the temporary object address). */
  dispose(): void;
}

export interface PhotoCanvas<C, X> {
  canvas: C;
  context: X;
}

export interface PhotoDrawing<C, X extends PixelContext, I> {
  /** Decodes the file; any failure counts as an unreadable photo. */
  decode(file: PhotoFile): Promise<DecodedPhoto<I>>;
  /** A canvas of the size and its 2D context (hinted for frequent reading), or null without one. */
  canvas(size: Size, readOften: boolean): PhotoCanvas<C, X> | null;
  /** Fills the canvas white and draws the photo scaled over it, so transparent parts become white. */
  drawPhoto(context: X, image: I, size: Size): void;
  /** Draws a canvas scaled onto another of the size. */
  drawCanvas(context: X, from: C, size: Size): void;
  /** The canvas as a JPEG data URL. */
  jpeg(canvas: C, quality: number): string;
  /** Frees a canvas (its size set to 0 × 0). */
  release(canvas: C): void;
}

export interface PreparedImage<C> {
  canvas: C;
  /** Taken before any flattening. */
  preview: string;
}

export async function prepareReceiptImage<C, X extends PixelContext, I>(
  file: PhotoFile,
  native: boolean,
  drawing: PhotoDrawing<C, X, I>,
): Promise<PreparedImage<C>> {
  checkPhotoFile(file);
  let photo: DecodedPhoto<I>;
  try {
    photo = await drawing.decode(file);
  } catch {
    throw new Error(photoMessages.unreadable);
  }
  try {
    if (!(photo.width > 0 && photo.height > 0)) throw new Error(photoMessages.empty);
    const target = recognitionSize(photo.width, photo.height);
    const size = native ? target : fallbackCanvasSize(photo.width, photo.height);
    const first = drawing.canvas(size, !native);
    if (first === null) throw new Error(photoMessages.noCanvas);
    drawing.drawPhoto(first.context, photo.image, size);
    const preview = drawing.jpeg(first.canvas, PREVIEW_JPEG_QUALITY);
    if (native) return { canvas: first.canvas, preview };

    try {
      flattenBackground(first.context, size.width, size.height);
    } catch {
      // An unflattened photo still reads.
      drawing.drawPhoto(first.context, photo.image, size);
    }
    if (size.width >= target.width) return { canvas: first.canvas, preview };
    const second = drawing.canvas(target, false);
    if (second === null) return { canvas: first.canvas, preview };
    drawing.drawCanvas(second.context, first.canvas, target);
    drawing.release(first.canvas);
    return { canvas: second.canvas, preview };
  } finally {
    photo.dispose();
  }
}
