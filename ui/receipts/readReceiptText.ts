// Reads the text of a prepared receipt canvas: natively where the shell can, else
// with the offline engine inside the page under one 90-second limit for the whole
// run (starting the engine, the reading and the one re-check pass), which the
// user can cancel. The engine and the drawing are given by the screen, so the run's
// rules hold the same with a fake engine in tests.

import { recheckOneAmount } from "./recheck";
import { FALLBACK_TIMEOUT_MS, isTallPhoto, photoMessages, RECHECK_FILTER, recheckSize, tallCopySize, type Size } from "./receiptImage";
import { realTimers, type Timers } from "./timers";

/** The parts of a recognition worker of the offline engine that a run uses. */
export interface EngineWorker {
  setParameters(parameters: Record<string, string>): Promise<unknown>;
  recognize(image: unknown): Promise<{ data: { text: string } }>;
  terminate(): Promise<unknown> | unknown;
}

export interface EngineLog {
  status: string;
  progress: number;
}

/** The engine's worker options: every file from the page's own "ocr/" folder, nothing cached or unpacked. */
export interface EngineOptions {
  workerPath: string;
  corePath: string;
  langPath: string;
  workerBlobURL: false;
  cacheMethod: "none";
  gzip: false;
  logger(log: EngineLog): void;
  errorHandler(error: unknown): void;
}

export type CreateEngineWorker = (language: "eng", engineMode: number, options: EngineOptions) => Promise<EngineWorker>;

/** The neural-network recogniser only. */
export const ENGINE_LSTM_ONLY = 1;
export const PAGE_SINGLE_COLUMN = "4";
export const PAGE_SINGLE_BLOCK = "6";
export const ENGINE_FOLDER = "ocr/";

/** Drawing for the run; a canvas is whatever the screen draws on. */
export interface RunCanvas<C> {
  size(canvas: C): Size;
  /**
   * A new canvas of the size with `canvas` drawn on it with high-quality smoothing
   * (through the filter when given), or null when it gets no 2D context.
   */
  scaled(canvas: C, size: Size, filter?: string): C | null;
  /** Frees a temporary canvas (its size set to 0 × 0). */
  release(canvas: C): void;
}

export interface ReaderSetup<C> {
  /** `hasNativeRecognition` of the page's shell. */
  native: boolean;
  /** The native reader in text mode. */
  recognizeNative(canvas: C): Promise<string>;
  /** The engine's worker factory, loaded on first use. */
  loadEngine(): Promise<CreateEngineWorker>;
  canvas: RunCanvas<C>;
  /** The page's address; the engine's files lie in "ocr/" beside it. */
  pageUrl: string;
  timers?: Timers;
}

/** The worker options, with the recognition stage's progress as whole percents. */
export function engineOptions(pageUrl: string, onProgress: (percent: number) => void): EngineOptions {
  const folder = new URL(ENGINE_FOLDER, pageUrl).href;
  const directory = folder.replace(/\/$/, "");
  return {
    workerPath: folder + "worker.min.js",
    corePath: directory,
    langPath: directory,
    workerBlobURL: false,
    cacheMethod: "none",
    gzip: false,
    logger: (log) => {
      if (log.status === "recognizing text") onProgress(Math.round(log.progress * 100));
    },
    // Failures show as a failed reading.
    errorHandler: () => {},
  };
}

/** The arguments of the native recognition command for a JPEG data URL. */
export function nativeRecognitionArgs(jpegDataUrl: string, barcode = false): { image: string; barcode: boolean } {
  return { image: jpegDataUrl.slice(jpegDataUrl.indexOf(",") + 1), barcode };
}

/**
 * The receipt's text. The native path reports no progress, has no time-out and no
 * re-check; a cancellation there is only seen once the answer arrives.
 */
export async function readReceiptText<C>(
  canvas: C,
  onProgress: (percent: number) => void,
  signal: AbortSignal,
  onRecheck: (() => void) | undefined,
  setup: ReaderSetup<C>,
): Promise<string> {
  if (signal.aborted) throw new Error(photoMessages.cancelled);
  if (setup.native) return setup.recognizeNative(canvas);
  return readWithEngine(canvas, onProgress, signal, onRecheck, setup);
}

async function readWithEngine<C>(
  canvas: C,
  onProgress: (percent: number) => void,
  signal: AbortSignal,
  onRecheck: (() => void) | undefined,
  setup: ReaderSetup<C>,
): Promise<string> {
  const timers = setup.timers ?? realTimers;
  const draw = setup.canvas;
  let worker: EngineWorker | null = null;
  let ended = false;
  const terminate = () => {
    const running = worker;
    worker = null;
    if (running !== null) void Promise.resolve().then(() => running.terminate()).catch(() => {});
  };

  // The two stops race the reading; the first to settle decides the run.
  let fail!: (error: Error) => void;
  const stopped = new Promise<never>((_, reject) => (fail = reject));
  const stop = (message: string) => {
    terminate();
    fail(new Error(message));
  };
  const onAbort = () => stop(photoMessages.scanCancelled);
  signal.addEventListener("abort", onAbort, { once: true });
  const timer = timers.setTimeout(() => stop(photoMessages.timedOut), FALLBACK_TIMEOUT_MS);

  const reading = (async () => {
    const createWorker = await setup.loadEngine();
    const started = await createWorker("eng", ENGINE_LSTM_ONLY, engineOptions(setup.pageUrl, onProgress));
    if (signal.aborted || ended) {
      await started.terminate();
      throw new Error(photoMessages.cancelled);
    }
    worker = started;
    const { width, height } = draw.size(canvas);
    const tall = isTallPhoto(width, height);
    await started.setParameters({
      tessedit_pageseg_mode: tall ? PAGE_SINGLE_COLUMN : PAGE_SINGLE_BLOCK,
      preserve_interword_spaces: "1",
    });
    const copy = tall ? draw.scaled(canvas, tallCopySize(width, height)) : null;
    let first: string;
    try {
      first = (await started.recognize(copy ?? canvas)).data.text;
    } finally {
      if (copy !== null) draw.release(copy);
    }
    if (signal.aborted) return first;
    return recheckOneAmount(first, async () => {
      if (worker === null || signal.aborted || ended) return first;
      onRecheck?.();
      const again = draw.scaled(canvas, recheckSize(width, height), RECHECK_FILTER);
      if (again === null) return first;
      try {
        return (await started.recognize(again)).data.text;
      } finally {
        draw.release(again);
      }
    });
  })();
  // A reading cut short by a stop fails later; that failure is no longer anyone's.
  reading.catch(() => {});

  try {
    return await Promise.race([reading, stopped]);
  } finally {
    timers.clearTimeout(timer);
    ended = true;
    signal.removeEventListener("abort", onAbort);
    terminate();
  }
}
