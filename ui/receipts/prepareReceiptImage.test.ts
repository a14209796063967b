import { describe, expect, it } from "vitest";
import type { PixelBlock, PixelContext } from "./flattenBackground";
import { prepareReceiptImage, type PhotoDrawing } from "./prepareReceiptImage";
import { canScanBarcodes, readProductBarcode, type BarcodeReaderSetup } from "./productBarcode";

/** A canvas stand-in that records what was drawn on it. */
class FakeCanvas implements PixelContext {
  pixels: Uint8ClampedArray;
  drawn: string[] = [];
  released = false;

  constructor(
    public width: number,
    public height: number,
    readonly readOften: boolean,
  ) {
    this.pixels = new Uint8ClampedArray(width * height * 4);
  }

  getImageData(_x: number, y: number, _w: number, h: number): PixelBlock {
    return { data: this.pixels.slice(y * this.width * 4, (y + h) * this.width * 4) };
  }

  putImageData(block: PixelBlock, _x: number, y: number): void {
    this.pixels.set(block.data, y * this.width * 4);
    this.drawn.push("flattened");
  }
}

interface Options {
  width?: number;
  height?: number;
  grey?: number;
  decodeFails?: boolean;
  canvases?: number;
  flattenFails?: boolean;
}

function drawing(options: Options = {}) {
  const { width = 1000, height = 2000, grey = 230, decodeFails = false, canvases = Infinity, flattenFails = false } = options;
  const made: FakeCanvas[] = [];
  let disposed = 0;
  const ops: PhotoDrawing<FakeCanvas, FakeCanvas, string> = {
    decode: async () => {
      if (decodeFails) throw new Error("EncodingError");
      return { image: "photo", width, height, dispose: () => disposed++ };
    },
    canvas: (size, readOften) => {
      if (made.length >= canvases) return null;
      const canvas = new FakeCanvas(size.width, size.height, readOften);
      if (flattenFails) canvas.getImageData = () => { throw new Error("tainted"); };
      made.push(canvas);
      return { canvas, context: canvas };
    },
    drawPhoto: (context, image, size) => {
      context.pixels.fill(grey);
      context.drawn.push(`${image} at ${size.width}×${size.height}`);
    },
    drawCanvas: (context, from, size) => context.drawn.push(`canvas ${from.width}×${from.height} at ${size.width}×${size.height}`),
    jpeg: (canvas, quality) => `jpeg ${canvas.width}×${canvas.height} ${quality} after ${canvas.drawn.length} drawings`,
    release: (canvas) => (canvas.released = true),
  };
  return { ops, made, disposed: () => disposed };
}

const jpeg = { size: 1000, type: "image/jpeg" };

describe("prepareReceiptImage", () => {
  it("draws the photo at the recognition size for the native reader, unflattened", async () => {
    const d = drawing();
    const prepared = await prepareReceiptImage(jpeg, true, d.ops);
    expect(prepared).toEqual({ canvas: d.made[0], preview: "jpeg 1300×2600 0.82 after 1 drawings" });
    expect(d.made[0]).toMatchObject({ drawn: ["photo at 1300×2600"], readOften: false });
    expect(d.disposed()).toBe(1);
  });

  it("flattens at the photo's own size for the offline engine and enlarges afterwards", async () => {
    const d = drawing();
    const prepared = await prepareReceiptImage(jpeg, false, d.ops);
    const [first, second] = d.made;
    expect(first.readOften).toBe(true);
    expect(first.drawn[0]).toBe("photo at 1000×2000");
    expect(first.drawn.slice(1).every((what) => what === "flattened")).toBe(true);
    expect(first.released).toBe(true);
    expect(second.drawn).toEqual(["canvas 1000×2000 at 1300×2600"]);
    // The preview is taken before flattening.
    expect(prepared).toEqual({ canvas: second, preview: "jpeg 1000×2000 0.82 after 1 drawings" });
  });

  it("keeps the first canvas when the enlarged one gets no context", async () => {
    const d = drawing({ canvases: 1 });
    expect((await prepareReceiptImage(jpeg, false, d.ops)).canvas).toBe(d.made[0]);
    expect(d.made[0].released).toBe(false);
  });

  it("redraws the photo when flattening fails", async () => {
    const d = drawing({ width: 2000, height: 3000, flattenFails: true });
    const prepared = await prepareReceiptImage(jpeg, false, d.ops);
    expect(prepared.canvas.drawn).toEqual(["photo at 2000×3000", "photo at 2000×3000"]);
  });

  it.each([
    ["a file over 25 MB", { size: 26_214_401, type: "image/png" }, {}, "Choose an image smaller than 25 MB."],
    ["a file of unknown type", { size: 10, type: "" }, {}, "Choose a receipt photo, such as a JPEG or PNG."],
    ["a HEIC photo this device cannot decode", { size: 10, type: "image/heic" }, { decodeFails: true }, "This device could not read that image. Try JPEG or PNG."],
    ["a photo of no width", jpeg, { width: 0 }, "Empty photo."],
    ["no drawing context", jpeg, { canvases: 0 }, "Can\u2019t open photo. Try a smaller image."],
  ])("refuses %s", async (_, file, options, message) => {
    const d = drawing(options);
    await expect(prepareReceiptImage(file, false, d.ops)).rejects.toThrow(message);
  });

  it("frees the decoded photo when a later step fails", async () => {
    const d = drawing({ canvases: 0 });
    await expect(prepareReceiptImage(jpeg, true, d.ops)).rejects.toThrow();
    expect(d.disposed()).toBe(1);
  });
});

describe("readProductBarcode", () => {
  const EAN = "4006381333931";
  function reader(fields: Partial<BarcodeReaderSetup<FakeCanvas>>) {
    const canvas = new FakeCanvas(1, 1, false);
    const setup: BarcodeReaderSetup<FakeCanvas> = {
      prepare: async () => ({ canvas }),
      native: false,
      recognizeBarcodes: async () => "",
      createDetector: null,
      release: (c) => (c.released = true),
      ...fields,
    };
    return { setup, canvas };
  }

  it("reads natively one payload per line", async () => {
    const { setup, canvas } = reader({ native: true, recognizeBarcodes: async () => `${EAN}\n${EAN}\n12345` });
    await expect(readProductBarcode(jpeg, setup)).resolves.toBe(EAN);
    expect(canvas.released).toBe(true);
  });

  it("uses the browser's detector where there is one", async () => {
    const { setup } = reader({ createDetector: () => ({ detect: async () => [{ rawValue: EAN }] }) });
    await expect(readProductBarcode(jpeg, setup)).resolves.toBe(EAN);
  });

  it("fails without a reader, and releases the canvas when reading fails", async () => {
    await expect(readProductBarcode(jpeg, reader({}).setup)).rejects.toThrow("Capture one clear product barcode or enter the digits.");
    const failing = reader({ native: true, recognizeBarcodes: async () => Promise.reject(new Error("The local image reader stopped.")) });
    await expect(readProductBarcode(jpeg, failing.setup)).rejects.toThrow("The local image reader stopped.");
    expect(failing.canvas.released).toBe(true);
  });

  it("offers scanning with a native reader or a detector", () => {
    expect([canScanBarcodes(true, false), canScanBarcodes(false, true), canScanBarcodes(false, false)]).toEqual([true, true, false]);
  });
});
