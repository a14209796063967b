// Evens out the lighting of a receipt photo before the offline engine reads it, so
// that paper becomes white and print stays dark: each tile's background is the
// level of its brightest samples, interpolated between tile centres, and every
// pixel is measured against the background around it. Dark photos are left alone.
// Works on any 2D context's pixel access, in bands, without a full-size copy.

/** Pixel rows as a canvas gives them: RGBA bytes, rounded half to even on writing. */
export interface PixelBlock {
  data: Uint8ClampedArray;
}

/** The part of a 2D drawing context that flattening uses. */
export interface PixelContext {
  getImageData(x: number, y: number, width: number, height: number): PixelBlock;
  putImageData(block: PixelBlock, x: number, y: number): void;
}

const MAX_BAND_ROWS = 128;
/** The share of the brightest samples that sets a tile's background. */
const BRIGHT_SHARE = 0.18;
/** Below this mean tile background the photo counts as dark and is not flattened. */
const DARK_PHOTO = 92;
const MARGIN = 5;
const GAIN = 1.55;

/** The 8-bit brightness of a pixel. */
export function luma(r: number, g: number, b: number): number {
  return (77 * r + 150 * g + 29 * b) >> 8;
}

/** The side of the square tiles, from 24 to 128 pixels. */
export function tileSide(width: number, height: number): number {
  return Math.min(128, Math.max(24, Math.round(Math.min(width, height) / 12)));
}

/** The level at or above which about the brightest 18 % of the samples lie. */
function backgroundLevel(histogram: Uint32Array, samples: number): number {
  let budget = BRIGHT_SHARE * samples;
  let level = 255;
  while (level > 0 && budget > histogram[level]) {
    budget -= histogram[level];
    level--;
  }
  return level;
}

/**
 * The background level of every tile, row by row (ny rows of nx tiles), from every
 * second row and column of each tile.
 */
export function tileBackgrounds(context: PixelContext, width: number, height: number): { nx: number; ny: number; levels: Uint8Array } {
  const side = tileSide(width, height);
  const nx = Math.ceil(width / side);
  const ny = Math.ceil(height / side);
  const levels = new Uint8Array(nx * ny);
  const histogram = new Uint32Array(256);
  for (let r = 0; r < ny; r++) {
    const y0 = Math.floor((r * height) / ny);
    const y1 = Math.floor(((r + 1) * height) / ny);
    // A tile row is at most one tile high, so at most 128 rows.
    const band = context.getImageData(0, y0, width, y1 - y0).data;
    for (let c = 0; c < nx; c++) {
      const x0 = Math.floor((c * width) / nx);
      const x1 = Math.floor(((c + 1) * width) / nx);
      histogram.fill(0);
      let samples = 0;
      for (let y = 0; y < y1 - y0; y += 2) {
        for (let x = x0; x < x1; x += 2) {
          const i = (y * width + x) * 4;
          histogram[luma(band[i], band[i + 1], band[i + 2])]++;
          samples++;
        }
      }
      levels[r * nx + c] = backgroundLevel(histogram, samples);
    }
  }
  return { nx, ny, levels };
}

/** Flattens the context's pixels in place; returns false when the photo was too dark to flatten. */
export function flattenBackground(context: PixelContext, width: number, height: number): boolean {
  const { nx, ny, levels } = tileBackgrounds(context, width, height);
  let sum = 0;
  for (const level of levels) sum += level;
  if (sum / levels.length < DARK_PHOTO) return false;

  // Per pixel column: the two tile columns around it and the weight of the second.
  const c0s = new Int32Array(width);
  const c1s = new Int32Array(width);
  const wx = new Float64Array(width);
  for (let x = 0; x < width; x++) {
    const fx = Math.max(0, ((x + 0.5) * nx) / width - 0.5);
    c0s[x] = Math.floor(fx);
    c1s[x] = Math.min(c0s[x] + 1, nx - 1);
    wx[x] = fx - c0s[x];
  }
  const rowBackground = new Float32Array(nx);
  for (let y0 = 0; y0 < height; y0 += MAX_BAND_ROWS) {
    const rows = Math.min(MAX_BAND_ROWS, height - y0);
    const block = context.getImageData(0, y0, width, rows);
    const data = block.data;
    for (let dy = 0; dy < rows; dy++) {
      const y = y0 + dy;
      const fy = Math.max(0, ((y + 0.5) * ny) / height - 0.5);
      const r0 = Math.floor(fy);
      const r1 = Math.min(r0 + 1, ny - 1);
      for (let c = 0; c < nx; c++) {
        const a = levels[r0 * nx + c];
        rowBackground[c] = a + (levels[r1 * nx + c] - a) * (fy - r0);
      }
      for (let x = 0; x < width; x++) {
        const a = rowBackground[c0s[x]];
        const background = a + (rowBackground[c1s[x]] - a) * wx[x];
        const i = (dy * width + x) * 4;
        const grey = 255 - Math.max(0, background - luma(data[i], data[i + 1], data[i + 2]) - MARGIN) * GAIN;
        // The clamped array rounds half to even and clamps, as a canvas stores it.
        data[i] = data[i + 1] = data[i + 2] = grey;
      }
    }
    context.putImageData(block, 0, y0);
  }
  return true;
}
