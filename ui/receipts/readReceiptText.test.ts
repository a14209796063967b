import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  engineOptions,
  nativeRecognitionArgs,
  readReceiptText,
  type CreateEngineWorker,
  type EngineOptions,
  type EngineWorker,
  type ReaderSetup,
} from "./readReceiptText";

interface FakeCanvas {
  width: number;
  height: number;
  filter?: string;
  released?: boolean;
}

const PAGE = "app://localhost/index.html#/receipts";
const balanced = "Shop\n2025-01-15\nMilk 2.00\nTotal 2.00";
const offByOne = "Shop\n2025-01-15\nMilk 2.00\nEggs 3.00\nTotal 5.10";
const fixedReading = "Shop\n2025-01-15\nMilk 2.00\nEggs 3.10\nTotal 5.10";

/** An engine whose readings the test gives: each recognize call waits for `answer`. */
function fakeEngine() {
  const log: unknown[][] = [];
  const readings: { image: FakeCanvas; answer: (text: string) => void }[] = [];
  let options: EngineOptions | undefined;
  let startWorker: (() => void) | null = null;
  let holdStart = false;
  const worker: EngineWorker = {
    setParameters: async (p) => log.push(["parameters", p]),
    recognize: (image) =>
      new Promise((resolve) => {
        readings.push({ image: image as FakeCanvas, answer: (text) => resolve({ data: { text } }) });
      }),
    terminate: () => log.push(["terminate"]),
  };
  const create: CreateEngineWorker = async (language, mode, given) => {
    log.push(["create", language, mode]);
    options = given;
    if (holdStart) await new Promise<void>((go) => (startWorker = go));
    return worker;
  };
  return {
    log,
    readings,
    options: () => options!,
    holdStart: () => (holdStart = true),
    startWorker: () => startWorker?.(),
    create,
  };
}

/** Lets pending promise steps run, without moving the fake clock, until the check holds. */
async function until(check: () => void): Promise<void> {
  for (let i = 0; ; i++) {
    try {
      return check();
    } catch (e) {
      if (i === 100) throw e;
      await Promise.resolve();
    }
  }
}

function setup(engine: ReturnType<typeof fakeEngine>, native = false): ReaderSetup<FakeCanvas> & { made: FakeCanvas[] } {
  const made: FakeCanvas[] = [];
  return {
    made,
    native,
    recognizeNative: async () => "native text",
    loadEngine: async () => engine.create,
    pageUrl: PAGE,
    canvas: {
      size: (c) => ({ width: c.width, height: c.height }),
      scaled: (_, size, filter) => {
        const copy = { ...size, filter };
        made.push(copy);
        return copy;
      },
      release: (c) => (c.released = true),
    },
  };
}

describe("engine options", () => {
  it("load everything from the page's own ocr folder, uncompressed and uncached", () => {
    const options = engineOptions(PAGE, () => {});
    for (const path of [options.workerPath, options.corePath, options.langPath]) {
      const url = new URL(path, PAGE);
      expect(url.origin).toBe(new URL(PAGE).origin);
      expect(url.pathname.startsWith("/ocr")).toBe(true);
    }
    expect(options.workerPath).toBe("app://localhost/ocr/worker.min.js");
    expect(options).toMatchObject({ workerBlobURL: false, cacheMethod: "none", gzip: false });
  });

  it("report the recognition stage only, in whole percents", () => {
    const progress: number[] = [];
    const { logger } = engineOptions(PAGE, (p) => progress.push(p));
    logger({ status: "loading language traineddata", progress: 0.5 });
    logger({ status: "recognizing text", progress: 0 });
    logger({ status: "recognizing text", progress: 0.426 });
    logger({ status: "recognizing text", progress: 1 });
    expect(progress).toEqual([0, 43, 100]);
  });

  it("send the native reader the base64 part of the JPEG", () => {
    expect(nativeRecognitionArgs("data:image/jpeg;base64,/9j/4A==", true)).toEqual({ image: "/9j/4A==", barcode: true });
  });
});

describe("readReceiptText", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  it("reads natively without progress, time-out or re-check", async () => {
    const engine = fakeEngine();
    const progress = vi.fn();
    const onRecheck = vi.fn();
    const running = readReceiptText({ width: 1300, height: 3000 }, progress, new AbortController().signal, onRecheck, setup(engine, true));
    expect(vi.getTimerCount()).toBe(0);
    await expect(running).resolves.toBe("native text");
    expect([progress.mock.calls, onRecheck.mock.calls, engine.log]).toEqual([[], [], []]);
  });

  it("refuses a run cancelled before it starts", async () => {
    const engine = fakeEngine();
    const cancel = new AbortController();
    cancel.abort();
    for (const native of [false, true]) {
      await expect(readReceiptText({ width: 10, height: 10 }, () => {}, cancel.signal, undefined, setup(engine, native))).rejects.toThrow(/^Cancelled$/);
    }
    expect(engine.log).toEqual([]);
  });

  it("reads a receipt that adds up once, as one block, with the engine's LSTM recogniser", async () => {
    const engine = fakeEngine();
    const onRecheck = vi.fn();
    const running = readReceiptText({ width: 1300, height: 1200 }, () => {}, new AbortController().signal, onRecheck, setup(engine));
    await until(() => expect(engine.readings).toHaveLength(1));
    engine.readings[0].answer(balanced);
    await expect(running).resolves.toBe(balanced);
    expect(engine.log).toEqual([
      ["create", "eng", 1],
      ["parameters", { tessedit_pageseg_mode: "6", preserve_interword_spaces: "1" }],
      ["terminate"],
    ]);
    expect(onRecheck).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("reads a tall photo from a smaller copy as one column and re-checks the prepared canvas", async () => {
    const engine = fakeEngine();
    const onRecheck = vi.fn();
    const reader = setup(engine);
    const running = readReceiptText({ width: 1800, height: 3600 }, () => {}, new AbortController().signal, onRecheck, reader);
    await until(() => expect(engine.readings).toHaveLength(1));
    expect(engine.readings[0].image).toMatchObject({ width: 1200, height: 2400 });
    engine.readings[0].answer(offByOne);
    await until(() => expect(engine.readings).toHaveLength(2));
    expect(onRecheck).toHaveBeenCalledTimes(1);
    expect(engine.readings[1].image).toEqual({ width: 1414, height: 2828, filter: "grayscale(1) contrast(1.5)" });
    engine.readings[1].answer(fixedReading);
    await expect(running).resolves.toBe(fixedReading);
    expect(engine.log[1]).toEqual(["parameters", { tessedit_pageseg_mode: "4", preserve_interword_spaces: "1" }]);
    expect(reader.made.every((c) => c.released)).toBe(true);
  });

  it("reads the prepared canvas itself when the tall copy gets no context", async () => {
    const engine = fakeEngine();
    const reader = setup(engine);
    reader.canvas.scaled = () => null;
    const prepared = { width: 1800, height: 3600 };
    const running = readReceiptText(prepared, () => {}, new AbortController().signal, undefined, reader);
    await until(() => expect(engine.readings).toHaveLength(1));
    expect(engine.readings[0].image).toBe(prepared);
    engine.readings[0].answer(offByOne);
    // No re-check canvas either: the first reading stands.
    await expect(running).resolves.toBe(offByOne);
  });

  it("times out after 90 s over the whole run, re-check included", async () => {
    const engine = fakeEngine();
    const running = readReceiptText({ width: 1300, height: 1200 }, () => {}, new AbortController().signal, undefined, setup(engine));
    const outcome = running.catch((e: Error) => e.message);
    await until(() => expect(engine.readings).toHaveLength(1));
    vi.advanceTimersByTime(60_000);
    engine.readings[0].answer(offByOne);
    await until(() => expect(engine.readings).toHaveLength(2));
    await vi.advanceTimersByTimeAsync(29_999);
    expect(engine.log).not.toContainEqual(["terminate"]);
    vi.advanceTimersByTime(1);
    await expect(outcome).resolves.toBe("This scan timed out. Crop the photo or paste the text.");
    expect(engine.log.filter(([what]) => what === "terminate")).toHaveLength(1);
  });

  it("stops at once when cancelled during the reading", async () => {
    const engine = fakeEngine();
    const cancel = new AbortController();
    const running = readReceiptText({ width: 1300, height: 1200 }, () => {}, cancel.signal, undefined, setup(engine));
    await until(() => expect(engine.readings).toHaveLength(1));
    cancel.abort();
    await expect(running).rejects.toThrow("Scan cancelled.");
    expect(engine.log).toContainEqual(["terminate"]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("ends a worker that comes up after the run was cancelled", async () => {
    const engine = fakeEngine();
    engine.holdStart();
    const cancel = new AbortController();
    const running = readReceiptText({ width: 1300, height: 1200 }, () => {}, cancel.signal, undefined, setup(engine));
    await until(() => expect(engine.log).toEqual([["create", "eng", 1]]));
    cancel.abort();
    await expect(running).rejects.toThrow("Scan cancelled.");
    engine.startWorker();
    await until(() => expect(engine.log).toContainEqual(["terminate"]));
    expect(engine.readings).toHaveLength(0);
  });
});
