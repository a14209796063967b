// The sizes and limits of receipt photos on their way to text recognition: which
// files are taken, the size a photo is drawn at for recognition, the smaller copy
// the offline engine reads of a tall photo, and the size of its one re-check pass.
// Only numbers here; the drawing itself belongs to the screen.

export interface Size {
  width: number;
  height: number;
}

/** The largest photo file taken: 25 MB. */
export const MAX_PHOTO_BYTES = 25 * 1024 * 1024;
export const ACCEPTED_PHOTO_TYPES: readonly string[] = [
  "image/jpeg",
  "image/jpg",
  "image/png",
  "image/webp",
  "image/heic",
  "image/heif",
  "image/avif",
];
export const NATIVE_JPEG_QUALITY = 0.94;
export const PREVIEW_JPEG_QUALITY = 0.82;
export const FALLBACK_TIMEOUT_MS = 90_000;
export const RECHECK_FILTER = "grayscale(1) contrast(1.5)";

export const photoMessages = {
  tooLarge: "Choose an image smaller than 25 MB.",
  notAPhoto: "Choose a receipt photo, such as a JPEG or PNG.",
  unreadable: "This device could not read that image. Try JPEG or PNG.",
  empty: "Empty photo.",
  noCanvas: "Can\u2019t open photo. Try a smaller image.",
  cancelled: "Cancelled",
  scanCancelled: "Scan cancelled.",
  timedOut: "This scan timed out. Crop the photo or paste the text.",
} as const;

/** Refuses a photo file by its size, then by the type the browser reports (any case). */
export function checkPhotoFile(file: { size: number; type: string }): void {
  if (file.size > MAX_PHOTO_BYTES) throw new Error(photoMessages.tooLarge);
  if (!ACCEPTED_PHOTO_TYPES.includes(file.type.toLowerCase())) throw new Error(photoMessages.notAPhoto);
}

/**
 * The size a photo is drawn at for recognition: narrow photos enlarged to 1,300
 * pixels wide, wide ones never enlarged, and never beyond 2,800 × 3,600 (the native
 * reader's limit is 3,600 on each side).
 */
export function recognitionSize(width: number, height: number): Size {
  const scale = Math.min(2800 / width, 3600 / height, Math.max(1, 1300 / width));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/**
 * The first canvas for the offline engine: the recognition size but no larger than
 * the photo, so that flattening runs at the photo's own size at most.
 */
export function fallbackCanvasSize(width: number, height: number): Size {
  const target = recognitionSize(width, height);
  return { width: Math.min(target.width, width), height: Math.min(target.height, height) };
}

/** A photo the offline engine reads as a single column, from a smaller copy. */
export function isTallPhoto(width: number, height: number): boolean {
  return width >= 1600 && height > width;
}

/** The smaller copy of a tall photo that the offline engine reads. */
export function tallCopySize(width: number, height: number): Size {
  const scale = Math.min(1350 / width, 2400 / height);
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

/** The canvas of the re-check pass: at most 1.4 times, 2,100 × 3,000 and 4 million pixels. */
export function recheckSize(width: number, height: number): Size {
  const scale = Math.min(1.4, 2100 / width, 3000 / height, Math.sqrt(4_000_000 / (width * height)));
  return { width: Math.max(1, Math.floor(width * scale)), height: Math.max(1, Math.floor(height * scale)) };
}
