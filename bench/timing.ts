// Small timing helpers shared by the benchmarks.

export interface Timing {
  medianMs: number;
  minMs: number;
  runs: number;
}

/** Runs `fn` a few times to warm up, then `runs` times, and gives the median. */
export async function timeMedian(fn: () => unknown, runs = 15, warmup = 3): Promise<Timing> {
  for (let i = 0; i < warmup; i++) await fn();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await fn();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  const mid = times.length >> 1;
  const medianMs = times.length % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
  return { medianMs, minMs: times[0], runs };
}

function summary(times: number[], runs: number): Timing {
  times.sort((a, b) => a - b);
  const mid = times.length >> 1;
  const medianMs = times.length % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
  return { medianMs, minMs: times[0], runs };
}

/**
 * Times an operation and its floor in alternating runs, so that a change in the
 * machine's load during the measurement falls on both alike.
 */
export async function timeAgainstFloor(
  fn: () => unknown,
  floor: () => unknown,
  runs = 15,
  warmup = 3,
): Promise<[Timing, Timing]> {
  for (let i = 0; i < warmup; i++) {
    await fn();
    await floor();
  }
  const a: number[] = [];
  const b: number[] = [];
  for (let i = 0; i < runs; i++) {
    let start = performance.now();
    await fn();
    a.push(performance.now() - start);
    start = performance.now();
    await floor();
    b.push(performance.now() - start);
  }
  return [summary(a, runs), summary(b, runs)];
}

export function formatMs(ms: number): string {
  return ms < 10 ? ms.toFixed(2) : ms.toFixed(1);
}

export function formatRate(perSecond: number): string {
  return Math.round(perSecond).toLocaleString("en-US");
}

/** Prints rows as a plain aligned table. */
export function printTable(header: string[], rows: string[][]): void {
  const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
  const line = (cells: string[]) => cells.map((c, i) => (i === 0 ? c.padEnd(widths[i]) : c.padStart(widths[i]))).join("  ");
  console.log(line(header));
  console.log(widths.map((w) => "-".repeat(w)).join("  "));
  for (const r of rows) console.log(line(r));
}
