// Calendar dates are texts "YYYY-MM-DD" (months "YYYY-MM") with no time of day and
// no zone. Only `todayIso` depends on the local zone; everything else is plain
// proleptic Gregorian arithmetic, so results are the same in every zone and
// across daylight-saving changes.

import { platform } from "./platform";

export type IsoDate = string;
export type IsoMonth = string;

export const MONTH_NAMES = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
] as const;

export const SHORT_MONTH_NAMES = [
  "Jan",
  "Feb",
  "Mar",
  "Apr",
  "May",
  "Jun",
  "Jul",
  "Aug",
  "Sep",
  "Oct",
  "Nov",
  "Dec",
] as const;

function pad2(n: number): string {
  return n < 10 ? "0" + n : String(n);
}

function pad4(n: number): string {
  if (n < 0) return "-" + String(-n).padStart(4, "0");
  return String(n).padStart(4, "0");
}

function isLeapYear(y: number): boolean {
  return (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
}

/** Days in month `m` (1-12) of year `y`. */
export function daysInMonth(y: number, m: number): number {
  if (m === 2) return isLeapYear(y) ? 29 : 28;
  return m === 4 || m === 6 || m === 9 || m === 11 ? 30 : 31;
}

/** The decimal value of text[from, to), or −1 when a character is not an ASCII digit. */
function digits(text: string, from: number, to: number): number {
  let n = 0;
  for (let i = from; i < to; i++) {
    const c = text.charCodeAt(i) - 48;
    if (c < 0 || c > 9) return -1;
    n = n * 10 + c;
  }
  return n;
}

function splitDate(text: string): [number, number, number] {
  // The usual "YYYY-MM-DD" read digit by digit: schedule walks convert many dates.
  if (text.length === 10 && text.charCodeAt(4) === 45 && text.charCodeAt(7) === 45) {
    const y = digits(text, 0, 4);
    const m = digits(text, 5, 7);
    const d = digits(text, 8, 10);
    if (y >= 0 && m >= 0 && d >= 0) return [y, m, d];
  }
  const t = text.indexOf("T");
  const parts = (t >= 0 ? text.slice(0, t) : text).split("-");
  return [Number(parts[0]), Number(parts[1]), Number(parts[2])];
}

/** Local midnight of the day; out-of-range months and days roll over. */
export function parseIsoDate(text: string): Date {
  const [y, m, d] = splitDate(text);
  const date = new Date(2000, 0, 1);
  // setFullYear keeps years below 100 as written (the constructor maps them to 19xx).
  date.setFullYear(y, m - 1, d);
  date.setHours(0, 0, 0, 0);
  return date;
}

export function formatIsoDate(date: Date): IsoDate {
  return pad4(date.getFullYear()) + "-" + pad2(date.getMonth() + 1) + "-" + pad2(date.getDate());
}

export function todayIso(): IsoDate {
  return formatIsoDate(platform().now());
}

/**
 * True for a real calendar day between 1900-01-01 and 2199-12-31 in the exact form
 * "YYYY-MM-DD". Equivalent to formatting the parsed text and comparing, without
 * building a Date.
 */
export function isValidDate(text: unknown): text is IsoDate {
  // The pattern ^(19|20|21)\d\d-\d\d-\d\d$ read character by character: this runs
  // for every date of every ledger that is loaded.
  if (typeof text !== "string" || text.length !== 10) return false;
  if (text.charCodeAt(4) !== 0x2d || text.charCodeAt(7) !== 0x2d) return false;
  let y = 0;
  for (let i = 0; i < 4; i++) {
    const c = text.charCodeAt(i) - 0x30;
    if (c < 0 || c > 9) return false;
    y = y * 10 + c;
  }
  const m1 = text.charCodeAt(5) - 0x30;
  const m2 = text.charCodeAt(6) - 0x30;
  const d1 = text.charCodeAt(8) - 0x30;
  const d2 = text.charCodeAt(9) - 0x30;
  if (m1 < 0 || m1 > 9 || m2 < 0 || m2 > 9 || d1 < 0 || d1 > 9 || d2 < 0 || d2 > 9) return false;
  if (y < 1900 || y > 2199) return false;
  const m = m1 * 10 + m2;
  const d = d1 * 10 + d2;
  return m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

export function addMonths(month: IsoMonth, n: number): IsoMonth {
  const y = Number(month.slice(0, 4));
  const mo = Number(month.slice(5, 7));
  const total = y * 12 + (mo - 1) + n;
  const year = Math.floor(total / 12);
  return pad4(year) + "-" + pad2(total - year * 12 + 1);
}

export function lastDayOfMonth(month: IsoMonth): IsoDate {
  const y = Number(month.slice(0, 4));
  const mo = Number(month.slice(5, 7));
  return month.slice(0, 7) + "-" + pad2(daysInMonth(y, mo));
}

export function monthLabel(month: IsoMonth, short = false): string {
  const mo = Number(month.slice(5, 7));
  const names = short ? SHORT_MONTH_NAMES : MONTH_NAMES;
  return names[mo - 1] + " " + month.slice(0, 4);
}

export function dayLabel(date: IsoDate, withYear = false): string {
  const [y, m, d] = splitDate(date);
  const label = SHORT_MONTH_NAMES[m - 1] + " " + d;
  return withYear ? label + ", " + y : label;
}

/** Whole days since 1970-01-01 (day 0), negative before it. */
export function dayNumber(date: IsoDate): number {
  const [y0, m, d] = splitDate(date);
  // Days-from-civil: years start in March so the leap day ends the year.
  const y = m <= 2 ? y0 - 1 : y0;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const mp = (m + 9) % 12;
  const doy = Math.floor((153 * mp + 2) / 5) + d - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

export function dateFromDayNumber(day: number): IsoDate {
  const z = day + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const d = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const m = mp < 10 ? mp + 3 : mp - 9;
  const y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return pad4(y) + "-" + pad2(m) + "-" + pad2(d);
}

export function addDays(date: IsoDate, n: number): IsoDate {
  return dateFromDayNumber(dayNumber(date) + n);
}

/** Weekday of a day number: 0 Sunday, 1 Monday ... 6 Saturday (day 0 was a Thursday). */
export function weekdayOfDayNumber(day: number): number {
  return (((day + 4) % 7) + 7) % 7;
}

export function weekdayOf(date: IsoDate): number {
  return weekdayOfDayNumber(dayNumber(date));
}
