// The cash chart's model: running day totals of the selected month in whole
// cents, the cut between actual and forecast, and the drawing geometry of a
// 640 × 160 viewBox that the component stretches to its box.
import { dayLabel, lastDayOfMonth } from "../core/dates";
import { fromCents, toCents } from "../core/money";

export type ChartSeries = "available" | "spending";

/** What the chart reads of an entry (a transaction or a due entry). */
export interface ChartEntry {
  date: string;
  type: string;
  amount: number;
  refund?: boolean;
}

export interface ChartPoint {
  i: number;
  value: number;
  date: string;
}

export interface ChartModel {
  n: number;
  cut: number;
  points: ChartPoint[];
  min: number;
  max: number;
  guides: number[];
  ticks: number[];
  focus: ChartPoint;
  x: (i: number) => number;
  y: (v: number) => number;
  path: (a: number, b: number) => string;
}

export const chartWidth = 640;
export const chartHeight = 160;
export const gridLines = [17, 60, 103, 146] as const;
const top = 17;
const bottom = 146;
const plotHeight = bottom - top;

/** The last day drawn as actual: today's day, the whole month when it is past, 0 when it is later. */
export function cutDay(month: string, asOf: string, n: number): number {
  const asOfMonth = asOf.slice(0, 7);
  if (asOfMonth === month) return Number(asOf.slice(8, 10));
  return asOfMonth > month ? n : 0;
}

/** How one entry moves a series; a refund moves it the other way. */
export function seriesWeight(entry: ChartEntry, series: ChartSeries): number {
  let weight: number;
  if (series === "available") weight = entry.type === "income" ? 1 : -1;
  else weight = entry.type === "expense" ? 1 : 0;
  return entry.refund ? -weight : weight;
}

/** Running totals after each day 0..n, summed in cents. */
export function runningTotals(
  month: string,
  n: number,
  entries: Iterable<ChartEntry>,
  series: ChartSeries,
): number[] {
  const days = new Array<number>(n + 1).fill(0);
  for (const entry of entries) {
    if (!entry.date.startsWith(month + "-")) continue;
    const day = Number(entry.date.slice(8, 10));
    if (!(day >= 1 && day <= n)) continue;
    days[day] += toCents(entry.amount) * seriesWeight(entry, series);
  }
  const totals: number[] = [];
  let run = 0;
  for (let i = 0; i <= n; i++) {
    run += days[i];
    totals.push(fromCents(run));
  }
  return totals;
}

const two = (d: number) => String(d).padStart(2, "0");
// Short path numbers; the viewBox is 640 wide, so hundredths are plenty.
const num = (v: number) => String(Math.round(v * 100) / 100);

export interface ChartInput {
  month: string;
  asOf: string;
  rows: readonly ChartEntry[];
  future: readonly ChartEntry[];
}

export function buildChartModel(summary: ChartInput, series: ChartSeries, inspected: number | null): ChartModel {
  const { month } = summary;
  const n = Number(lastDayOfMonth(month).slice(8, 10));
  const cut = cutDay(month, summary.asOf, n);
  const values = runningTotals(month, n, [...summary.rows, ...summary.future], series);
  const points = values.map((value, i) => ({ i, value, date: month + "-" + two(Math.max(1, i)) }));
  let min = 0;
  let max = 0;
  for (const v of values) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  const span = max - min || 1;
  const x = (i: number) => (i / n) * chartWidth;
  const y = (v: number) => bottom - ((v - min) / span) * plotHeight;
  const guides = max === min ? [0] : [max, max - span / 3, min + span / 3, min];
  const path = (a: number, b: number) => {
    let d = "M" + num(x(a)) + " " + num(y(points[a].value));
    for (let i = a + 1; i <= b; i++) d += "H" + num(x(i)) + "V" + num(y(points[i].value));
    return d;
  };
  const day = inspected != null && inspected >= 1 && inspected <= n ? inspected : cut === 0 ? 1 : cut;
  return { n, cut, points, min, max, guides, ticks: [1, 7, 14, 21, n], focus: points[day], x, y, path };
}

/** The shaded area under the actual part, closed along the zero line. */
export function areaPath(model: ChartModel): string {
  return model.path(0, model.cut) + "V" + num(model.y(0)) + "H0Z";
}

/** The day under a pointer at offset px of a figure width px wide: nearest day, 1..n. */
export function dayAtPointer(offset: number, width: number, n: number): number {
  if (!(width > 0)) return 1;
  const day = Math.floor((offset / width) * n + 0.5);
  return Math.min(n, Math.max(1, day));
}

/** Horizontal position of the bubble, in percent, kept inside the figure. */
export function bubbleLeft(model: ChartModel): number {
  return Math.min(77, Math.max(23, (model.focus.i / model.n) * 100));
}

export function bubbleText(model: ChartModel, money: (v: number) => string): string {
  const text = dayLabel(model.focus.date) + " · " + money(model.focus.value);
  return model.focus.i > model.cut ? text + " forecast" : text;
}

export function sliderValueText(model: ChartModel, money: (v: number) => string): string {
  return dayLabel(model.focus.date) + " " + money(model.focus.value);
}

export function tickLabel(month: string, day: number): string {
  return day === 1 ? dayLabel(month + "-01") : String(day);
}

const compactFormats = new Map<string, Intl.NumberFormat>();

/** Scale text: en-US compact currency with one fraction digit ($1.2K, -$1.2K, $0.0). */
export function compactMoney(value: number, currency: string): string {
  let format = compactFormats.get(currency);
  if (!format) {
    format = new Intl.NumberFormat("en-US", {
      style: "currency",
      currency,
      notation: "compact",
      minimumFractionDigits: 1,
      maximumFractionDigits: 1,
    });
    compactFormats.set(currency, format);
  }
  // A guide a hair below zero would read "-$0.0".
  return format.format(Math.abs(value) < 0.05 ? 0 : value);
}
