// Recurring schedules turned into dated occurrences and the entries they post.
// Days are day numbers (whole UTC days); texts appear only in results.

import { addDays, dateFromDayNumber, dayNumber, daysInMonth, todayIso, weekdayOfDayNumber } from "./dates";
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

const TWO_DIGITS = Array.from({ length: 32 }, (_, i) => (i < 10 ? "0" : "") + i);

/** "YYYY-MM-DD" of calendar parts; the walks only meet four-digit years. */
function civilText(year: number, month: number, day: number): string {
  return year + "-" + TWO_DIGITS[month] + "-" + TWO_DIGITS[day];
}

/** Custom month days as a table by day of the month, and whether −1 (the last day) is listed. */
function listedDays(monthDays: readonly number[]): { days: boolean[]; last: boolean } {
  const days = new Array<boolean>(32).fill(false);
  let last = false;
  for (const n of monthDays) {
    if (n === -1) last = true;
    else if (n >= 1 && n <= 31) days[n] = true;
  }
  return { days, last };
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
        const { days, last } = listedDays(rule.monthDays);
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
    daysInMonth(year, month),
    weekdayOfDayNumber(d),
  );
}

/**
 * The schedule's occurrences whose posting day lies on or before `through` (and
 * on or after `from` when given), after its cursor, in ascending order.
 */
export function scheduleOccurrences(schedule: Schedule, through: string, from?: string): Occurrence[] {
  const out: Occurrence[] = [];
  walkOccurrences(schedule, dayNumber(through), from === undefined ? undefined : dayNumber(from), (scheduled, date) => {
    out.push({ scheduled, date, rule: schedule });
  });
  return out;
}

/** Takes one occurrence: its scheduled day and its posting day. True ends the walk. */
type Visit = (scheduled: string, date: string) => boolean | void;

/**
 * The walk behind `scheduleOccurrences`, with the period in day numbers, handing
 * each occurrence to `visit` in ascending order: a caller that stops early pays
 * only for the days walked. A callback, not a generator, because a month summary
 * walks every schedule once per call, often before the compiler has seen the walk.
 */
function walkOccurrences(schedule: Schedule, T: number, fromDay: number | undefined, visit: Visit): void {
  if (schedule.paused === true) return;
  const s = dayNumber(schedule.startDate);
  const E = Math.min(schedule.endDate === undefined ? LAST_DAY : dayNumber(schedule.endDate), T + 2);
  let F = s;
  if (schedule.lastGenerated !== undefined) F = Math.max(F, dayNumber(schedule.lastGenerated) + 1);
  if (fromDay !== undefined) F = Math.max(F, fromDay - 2);
  if (F > E) return;

  const mode = schedule.weekendAdjustment;
  const step = cadence(schedule);
  if (step > 0) {
    // A fixed cadence from the start date: go straight from one matching day to the next.
    const r = (F - s) % step;
    for (let d = r === 0 ? F : F + step - r; d <= E; d += step) {
      const p = d + shiftForWeekend(weekdayOfDayNumber(d), mode);
      if (p > T) return;
      if (p >= FIRST_DAY && p <= LAST_DAY && (fromDay === undefined || p >= fromDay)) {
        const scheduled = dateFromDayNumber(d);
        if (visit(scheduled, p === d ? scheduled : dateFromDayNumber(p)) === true) return;
      }
    }
    return;
  }
  if (step < 0) return;

  const first = dateFromDayNumber(F);
  let year = Number(first.slice(0, 4));
  let month = Number(first.slice(5, 7));
  let dom = Number(first.slice(8, 10));
  let monthLength = daysInMonth(year, month);
  const rule = schedule.customFrequency;

  if (schedule.frequency !== "custom" || rule?.type === "monthly") {
    // Rules by day of the month: visit each month once, at its matching days.
    const startMonth = Number(schedule.startDate.slice(5, 7));
    const startDom = Number(schedule.startDate.slice(8, 10));
    const { days: listed, last: lastDay } = listedDays(
      rule?.type === "monthly" && schedule.frequency === "custom" ? rule.monthDays : [],
    );
    // 1 monthly, 2 yearly, 3 listed days.
    const by = schedule.frequency === "monthly" ? 1 : schedule.frequency === "yearly" ? 2 : 3;
    let monthStart = F - dom + 1;
    while (monthStart <= E) {
      const clamped = startDom < monthLength ? startDom : monthLength;
      const firstDay = by === 3 ? 1 : by === 1 || month === startMonth ? clamped : monthLength + 1;
      const lastCandidate = by === 3 ? monthLength : clamped;
      for (let day = firstDay; day <= lastCandidate; day++) {
        if (by === 3 && !listed[day] && !(lastDay && day === monthLength)) continue;
        const d = monthStart + day - 1;
        if (d < F) continue;
        if (d > E) return;
        const p = d + shiftForWeekend(weekdayOfDayNumber(d), mode);
        if (p > T) return;
        if (p >= FIRST_DAY && p <= LAST_DAY && (fromDay === undefined || p >= fromDay)) {
          const scheduled = civilText(year, month, day);
          if (visit(scheduled, p === d ? scheduled : dateFromDayNumber(p)) === true) return;
        }
      }
      monthStart += monthLength;
      if (++month > 12) {
        month = 1;
        year++;
      }
      monthLength = daysInMonth(year, month);
    }
    return;
  }

  // Custom weekdays: walk one day at a time.
  const test = dayTest(schedule, schedule.startDate);
  let weekday = weekdayOfDayNumber(F);
  for (let d = F; d <= E; d++) {
    if (test(d - s, month, dom, monthLength, weekday)) {
      const p = d + shiftForWeekend(weekday, mode);
      if (p > T) return;
      if (p >= FIRST_DAY && p <= LAST_DAY && (fromDay === undefined || p >= fromDay)) {
        const scheduled = civilText(year, month, dom);
        if (visit(scheduled, p === d ? scheduled : dateFromDayNumber(p)) === true) return;
      }
    }
    weekday = weekday === 6 ? 0 : weekday + 1;
    if (++dom > monthLength) {
      dom = 1;
      if (++month > 12) {
        month = 1;
        year++;
      }
      monthLength = daysInMonth(year, month);
    }
  }
}

/**
 * The fixed number of days between occurrences counted from the start date, 0
 * for rules that follow the calendar, −1 for a rule that never falls.
 */
function cadence(schedule: Schedule): number {
  switch (schedule.frequency) {
    case "daily":
      return 1;
    case "weekly":
      return 7;
    case "biweekly":
      return 14;
    case "custom": {
      const rule = schedule.customFrequency;
      if (!rule) return -1;
      if (rule.type === "interval") return rule.intervalDays > 0 ? rule.intervalDays : -1;
      return 0;
    }
    default:
      return 0;
  }
}

/** The transaction an occurrence posts; its id is the same every time. */
export function dueEntry(occurrence: Occurrence): Transaction {
  return entryOf(occurrence.rule, occurrence.scheduled, occurrence.date);
}

function entryOf(rule: Schedule, scheduled: string, date: string): Transaction {
  return {
    id: "due:" + rule.id + ":" + scheduled,
    date,
    type: rule.type,
    amount: Math.abs(rule.amount),
    category: rule.category,
    description: rule.description,
    isRecurring: true,
    recurringId: rule.id,
    scheduledDate: scheduled,
  };
}

/** Due entries of every schedule posting from `from` through `to`, by date (stable). */
export function expandSchedules(schedules: readonly Schedule[], from: string, to: string): Transaction[] {
  if (from > to) return [];
  const entries: Transaction[] = [];
  const T = dayNumber(to);
  const fromDay = dayNumber(from);
  let rule: Schedule;
  const add = (scheduled: string, date: string) => {
    entries.push(entryOf(rule, scheduled, date));
  };
  for (const schedule of schedules) {
    rule = schedule;
    walkOccurrences(schedule, T, fromDay, add);
  }
  // Sort on a number that orders like the date text; the sort is stable.
  const keyed = entries.map((entry) => ({ key: dateKey(entry.date), entry }));
  keyed.sort((a, b) => a.key - b.key);
  return keyed.map((k) => k.entry);
}

function dateKey(date: string): number {
  let key = 0;
  for (let i = 0; i < 10; i++) if (i !== 4 && i !== 7) key = key * 10 + date.charCodeAt(i) - 48;
  return key;
}

/** The first occurrence not yet posted whose posting day is on or after `from`, or null. */
export function nextOccurrence(schedule: Schedule, from: string = todayIso()): Occurrence | null {
  const n = schedule.startDate > from ? schedule.startDate : from;
  let next: Occurrence | null = null;
  walkOccurrences(schedule, dayNumber(addDays(n, NEXT_SEARCH_DAYS)), dayNumber(from), (scheduled, date) => {
    next = { scheduled, date, rule: schedule };
    return true;
  });
  return next;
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
