// Recurring schedules turned into dated occurrences and the entries they post.
// Days are day numbers (whole UTC days); texts appear only in results.

import { addDays, dateFromDayNumber, dayNumber, lastDayOfMonth, todayIso, weekdayOfDayNumber } from "./dates";
import type { Schedule, Transaction, WeekendAdjustment } from "./records";

export interface Occurrence {
  /** The day the frequency falls on. */
  scheduled: string;
  /** The posting day, after the weekend rule. */
  date: string;
  rule: Schedule;
}

const FIRST_DAY = dayNumber("1900-01-01");
const LAST_DATE = "2199-12-31";
const LAST_DAY = dayNumber(LAST_DATE);
/** One day more than the longest interval a custom rule may have. */
const NEXT_SEARCH_DAYS = 3661;

const SATURDAY = 6;
const SUNDAY = 0;

function shiftForWeekend(weekday: number, mode: WeekendAdjustment | undefined): number {
  if (weekday === SATURDAY) return mode === "previous" ? -1 : mode === "next" ? 2 : 0;
  if (weekday === SUNDAY) return mode === "previous" ? -2 : mode === "next" ? 1 : 0;
  return 0;
}

/** The posting day of a scheduled day: Saturdays and Sundays move to Friday or Monday. */
export function adjustForWeekend(day: number, mode?: WeekendAdjustment): number {
  return day + shiftForWeekend(weekdayOfDayNumber(day), mode);
}

function daysInMonthOf(year: number, month: number): number {
  return Number(lastDayOfMonth(String(year).padStart(4, "0") + "-" + String(month).padStart(2, "0")).slice(8));
}

/** Tests whether the frequency falls on a day, given that day's calendar parts. */
type DayTest = (r: number, month: number, dom: number, monthLength: number, weekday: number) => boolean;

function dayTest(schedule: Schedule, startDate: string): DayTest {
  const startMonth = Number(startDate.slice(5, 7));
  const startDom = Number(startDate.slice(8, 10));
  switch (schedule.frequency) {
    case "daily":
      return () => true;
    case "weekly":
      return (r) => r % 7 === 0;
    case "biweekly":
      return (r) => r % 14 === 0;
    case "monthly":
      return (_r, _m, dom, len) => dom === (startDom < len ? startDom : len);
    case "yearly":
      return (_r, m, dom, len) => m === startMonth && dom === (startDom < len ? startDom : len);
    case "custom": {
      const rule = schedule.customFrequency;
      if (!rule) return () => false;
      if (rule.type === "weekly") {
        const days = new Array<boolean>(7).fill(false);
        for (const w of rule.weekdays) if (w >= 0 && w <= 6) days[w] = true;
        return (_r, _m, _dom, _len, weekday) => days[weekday];
      }
      if (rule.type === "monthly") {
        const days = new Array<boolean>(32).fill(false);
        let last = false;
        for (const n of rule.monthDays) {
          if (n === -1) last = true;
          else if (n >= 1 && n <= 31) days[n] = true;
        }
        return (_r, _m, dom, len) => days[dom] || (last && dom === len);
      }
      if (rule.type === "interval") {
        const every = rule.intervalDays;
        if (!every) return () => false;
        return (r) => r % every === 0;
      }
      return () => false;
    }
    default:
      return () => false;
  }
}

/** Whether the schedule's frequency falls on day d, where s is the day of its start date. */
export function matchesSchedule(schedule: Schedule, d: number, s: number): boolean {
  const text = dateFromDayNumber(d);
  const year = Number(text.slice(0, 4));
  const month = Number(text.slice(5, 7));
  return dayTest(schedule, dateFromDayNumber(s))(
    d - s,
    month,
    Number(text.slice(8, 10)),
    daysInMonthOf(year, month),
    weekdayOfDayNumber(d),
  );
}

/**
 * The schedule's occurrences whose posting day lies on or before `through` (and
 * on or after `from` when given), after its cursor, in ascending order. Lazy: a
 * caller that stops early pays only for the days it walked.
 */
export function scheduleOccurrences(schedule: Schedule, through: string, from?: string): Generator<Occurrence> {
  return occurrences(schedule, dayNumber(through), from === undefined ? undefined : dayNumber(from));
}

/** `scheduleOccurrences` with the period already in day numbers. */
function* occurrences(schedule: Schedule, T: number, fromDay: number | undefined): Generator<Occurrence> {
  if (schedule.paused === true) return;
  const s = dayNumber(schedule.startDate);
  const E = Math.min(schedule.endDate === undefined ? LAST_DAY : dayNumber(schedule.endDate), T + 2);
  let F = s;
  if (schedule.lastGenerated !== undefined) F = Math.max(F, dayNumber(schedule.lastGenerated) + 1);
  if (fromDay !== undefined) F = Math.max(F, fromDay - 2);
  if (F > E) return;

  const test = dayTest(schedule, schedule.startDate);
  const mode = schedule.weekendAdjustment;
  // Walk the calendar one day at a time, keeping its parts up to date instead
  // of converting every day number.
  const first = dateFromDayNumber(F);
  let year = Number(first.slice(0, 4));
  let month = Number(first.slice(5, 7));
  let dom = Number(first.slice(8, 10));
  let monthLength = daysInMonthOf(year, month);
  let weekday = weekdayOfDayNumber(F);
  for (let d = F; d <= E; d++) {
    if (test(d - s, month, dom, monthLength, weekday)) {
      const p = d + shiftForWeekend(weekday, mode);
      if (p > T) return;
      if (p >= FIRST_DAY && p <= LAST_DAY && (fromDay === undefined || p >= fromDay)) {
        const scheduled = dateFromDayNumber(d);
        yield { scheduled, date: p === d ? scheduled : dateFromDayNumber(p), rule: schedule };
      }
    }
    weekday = weekday === 6 ? 0 : weekday + 1;
    if (++dom > monthLength) {
      dom = 1;
      if (++month > 12) {
        month = 1;
        year++;
      }
      monthLength = daysInMonthOf(year, month);
    }
  }
}

/** The transaction an occurrence posts; its id is the same every time. */
export function dueEntry(occurrence: Occurrence): Transaction {
  const rule = occurrence.rule;
  return {
    id: "due:" + rule.id + ":" + occurrence.scheduled,
    date: occurrence.date,
    type: rule.type,
    amount: Math.abs(rule.amount),
    category: rule.category,
    description: rule.description,
    isRecurring: true,
    recurringId: rule.id,
    scheduledDate: occurrence.scheduled,
  };
}

/** Due entries of every schedule posting from `from` through `to`, by date (stable). */
export function expandSchedules(schedules: readonly Schedule[], from: string, to: string): Transaction[] {
  if (from > to) return [];
  const entries: Transaction[] = [];
  const T = dayNumber(to);
  const fromDay = dayNumber(from);
  for (const schedule of schedules) {
    for (const occurrence of occurrences(schedule, T, fromDay)) entries.push(dueEntry(occurrence));
  }
  return entries.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

/** The first occurrence not yet posted whose posting day is on or after `from`, or null. */
export function nextOccurrence(schedule: Schedule, from: string = todayIso()): Occurrence | null {
  const n = schedule.startDate > from ? schedule.startDate : from;
  for (const occurrence of scheduleOccurrences(schedule, addDays(n, NEXT_SEARCH_DAYS), from)) return occurrence;
  return null;
}

/**
 * The cursor to store when a paused schedule resumes on `date`: the latest
 * scheduled day that posts on or before that day, never earlier than the
 * schedule's own cursor.
 */
export function resumeCursor(schedule: Schedule, date: string): string {
  const weekday = weekdayOfDayNumber(dayNumber(date));
  let cursor = date;
  if (schedule.weekendAdjustment === "previous") {
    if (weekday === 5) cursor = addDays(date, 2);
    else if (weekday === SATURDAY) cursor = addDays(date, 1);
  } else if (schedule.weekendAdjustment === "next") {
    if (weekday === SATURDAY) cursor = addDays(date, -1);
    else if (weekday === SUNDAY) cursor = addDays(date, -2);
  }
  return schedule.lastGenerated !== undefined && schedule.lastGenerated > cursor ? schedule.lastGenerated : cursor;
}

const WEEKDAY_LABELS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const FREQUENCY_LABELS: Record<Schedule["frequency"], string> = {
  daily: "Daily",
  weekly: "Weekly",
  biweekly: "Every 2 weeks",
  monthly: "Monthly",
  yearly: "Yearly",
  custom: "Custom",
};

export function frequencyLabel(schedule: Schedule): string {
  const rule = schedule.customFrequency;
  if (schedule.frequency === "custom" && rule) {
    if (rule.type === "interval") return "Every " + rule.intervalDays + " days";
    if (rule.type === "weekly") return rule.weekdays.map((w) => WEEKDAY_LABELS[w]).join(", ");
    if (rule.type === "monthly") {
      return "Monthly \u00b7 " + rule.monthDays.map((n) => (n === -1 ? "last day" : String(n))).join(", ");
    }
  }
  return FREQUENCY_LABELS[schedule.frequency] ?? "Custom";
}
