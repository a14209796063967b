import { describe, expect, it } from "vitest";
import { flattenBackground, luma, tileBackgrounds, tileSide, type PixelBlock, type PixelContext } from "./flattenBackground";

/** A canvas stand-in: RGBA pixels, copied out and back in as a 2D context does. */
class FakeCanvas implements PixelContext {
  readonly pixels: Uint8ClampedArray;
  readonly reads: number[] = [];

  constructor(
    readonly width: number,
    readonly height: number,
    grey: (x: number, y: number) => number,
  ) {
    this.pixels = new Uint8ClampedArray(width * height * 4);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) this.set(x, y, grey(x, y));
    }
  }

  set(x: number, y: number, grey: number, alpha = 255): void {
    const i = (y * this.width + x) * 4;
    this.pixels.set([grey, grey, grey, alpha], i);
  }

  grey(x: number, y: number): number {
    return this.pixels[(y * this.width + x) * 4];
  }

  getImageData(x: number, y: number, width: number, height: number): PixelBlock {
    expect([x, width]).toEqual([0, this.width]);
    this.reads.push(height);
    const start = y * this.width * 4;
    return { data: this.pixels.slice(start, start + height * this.width * 4) };
  }

  putImageData(block: PixelBlock, x: number, y: number): void {
    expect(x).toBe(0);
    this.pixels.set(block.data, y * this.width * 4);
  }
}

describe("luma and tiles", () => {
  it.each([
    [[255, 255, 255], 255],
    [[0, 0, 0], 0],
    [[200, 200, 200], 200],
    [[255, 0, 0], 76],
    [[0, 255, 0], 149],
    [[0, 0, 255], 28],
  ])("luma of %j is %i", ([r, g, b], level) => {
    expect(luma(r, g, b)).toBe(level);
  });

  it.each([
    [100, 100, 24],
    [600, 900, 50],
    [1300, 3000, 108],
    [3000, 3000, 128],
  ])("tiles of a %i × %i canvas are %i pixels", (w, h, side) => {
    expect(tileSide(w, h)).toBe(side);
  });

  it("takes a tile's background from its brightest 18 % of samples", () => {
    // 48 × 48: 2 × 2 tiles of 24; 144 samples each, so a budget of 25.92.
    // Left tiles: 25 samples (even rows, even columns) at 250, the rest at 100:
    // the budget passes the 25 and stops at 100. Right tiles: 26 at 250, which stays.
    const canvas = new FakeCanvas(48, 48, (x, y) => {
      const sample = x % 2 === 0 && y % 2 === 0 ? (x % 24) / 2 + ((y % 24) / 2) * 12 : -1;
      const bright = x < 24 ? 25 : 26;
      return sample >= 0 && sample < bright ? 250 : 100;
    });
    expect(Array.from(tileBackgrounds(canvas, 48, 48).levels)).toEqual([100, 250, 100, 250]);
  });
});

describe("flattenBackground", () => {
  it("whitens paper and darkens print by its distance from the background, rounding half to even", () => {
    const print = [200, 196, 195, 185, 165, 155, 40, 0];
    const canvas = new FakeCanvas(60, 60, (x, y) => (y === 30 && x < print.length ? print[x] : 200));
    canvas.set(10, 30, 150, 17);
    expect(flattenBackground(canvas, 60, 60)).toBe(true);
    // 255 − max(0, 200 − luma − 5) × 1.55: 239.5 stores as 240 and 208.5 as 208.
    expect(print.map((_, x) => canvas.grey(x, 30))).toEqual([255, 255, 255, 240, 208, 193, 15, 0]);
    expect(canvas.grey(50, 50)).toBe(255);
    // Alpha stays.
    expect([canvas.grey(10, 30), canvas.pixels[(30 * 60 + 10) * 4 + 3]]).toEqual([185, 17]);
  });

  it("measures each pixel against the background interpolated between tile centres", () => {
    // Background brightening from 120 on the left to 240 on the right, with a pixel
    // 20 levels darker than its surroundings in the middle of each side.
    const canvas = new FakeCanvas(96, 24, (x) => (x < 48 ? 120 : 240));
    canvas.set(12, 12, 100);
    canvas.set(84, 12, 220);
    flattenBackground(canvas, 96, 24);
    expect([canvas.grey(12, 12), canvas.grey(84, 12)]).toEqual([232, 232]);
    // Between the centres the background is a mix, so the darker side's paper greys.
    expect(canvas.grey(47, 12)).toBeLessThan(255);
  });

  it.each([
    [91, 93, true],
    [91, 92, false],
  ])("flattens only when the mean tile background (%i and %i) is at least 92", (left, right, flattened) => {
    const canvas = new FakeCanvas(48, 24, (x) => (x < 24 ? left : right));
    expect(flattenBackground(canvas, 48, 24)).toBe(flattened);
  });

  it("leaves a dark photo alone", () => {
    const canvas = new FakeCanvas(48, 48, (x, y) => (x + y) % 2 ? 91 : 30);
    const before = canvas.pixels.slice();
    expect(flattenBackground(canvas, 48, 48)).toBe(false);
    expect(canvas.pixels).toEqual(before);
  });

  it("reads and writes in bands of at most 128 rows", () => {
    const canvas = new FakeCanvas(30, 300, () => 230);
    flattenBackground(canvas, 30, 300);
    expect(Math.max(...canvas.reads)).toBeLessThanOrEqual(128);
    expect(canvas.reads.slice(-3)).toEqual([128, 128, 44]);
  });
});
