// The schedule form's working values, how they become a Schedule, and the
// line that tells the user what saving will post at once.
import { addDays, dayLabel } from "../core/dates";
import { ScheduleSchema } from "../core/records";
import type { CustomFrequency, EntryType, Schedule, Transaction } from "../core/records";
import { nextOccurrence, scheduleOccurrences } from "../core/schedules";

export type Frequency = Schedule["frequency"];
export type WeekendRule = "none" | "previous" | "next";
export type CustomKind = "weekly" | "monthly" | "interval";

export interface ScheduleDraft {
  description: string;
  type: EntryType;
  amountText: string;
  category: string;
  startDate: string;
  endDate: string;
  frequency: Frequency;
  weekendAdjustment: WeekendRule;
  customKind: CustomKind;
  weekdays: number[];
  monthDaysText: string;
  intervalDays: number | string;
}

export interface DraftSource {
  rule?: Schedule;
  from?: Transaction;
}

export const scheduleRuleMessage = "Check dates, category and selected days. The end must be on or after the start.";

export const typeChoices: readonly [EntryType, string][] = [
  ["expense", "Expense"],
  ["income", "Income"],
  ["savings", "Savings"],
];

export const repeatChoices: readonly [Frequency, string][] = [
  ["daily", "Daily"],
  ["weekly", "Weekly"],
  ["biweekly", "Every 2 weeks"],
  ["monthly", "Monthly"],
  ["yearly", "Yearly"],
  ["custom", "Custom"],
];

export const customChoices: readonly [CustomKind, string][] = [
  ["weekly", "Days of the week"],
  ["monthly", "Days of the month"],
  ["interval", "Every N days"],
];

export const weekendChoices: readonly [WeekendRule, string][] = [
  ["none", "Keep the date"],
  ["previous", "Move to Friday"],
  ["next", "Move to Monday"],
];

export const weekdayNames = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"] as const;

/** Working values taken once when the form opens. */
export function initialDraft(
  source: DraftSource,
  today: string,
  firstCategoryOf: (type: EntryType) => string,
): ScheduleDraft {
  const { rule, from } = source;
  const custom = rule?.customFrequency;
  const base = rule ?? from;
  const type: EntryType = base?.type ?? "expense";
  return {
    description: base?.description ?? "",
    type,
    amountText: base ? base.amount.toFixed(2) : "",
    category: base ? base.category : firstCategoryOf(type),
    startDate: rule ? rule.startDate : from ? from.date : today,
    endDate: rule?.endDate ?? "",
    frequency: rule?.frequency ?? "monthly",
    weekendAdjustment: rule?.weekendAdjustment ?? "none",
    customKind: custom?.type ?? "weekly",
    weekdays: custom?.type === "weekly" ? [...custom.weekdays] : [1],
    monthDaysText: custom?.type === "monthly" ? custom.monthDays.join(", ") : "1, 15",
    intervalDays: custom?.type === "interval" ? custom.intervalDays : 10,
  };
}

/** Ticking appends (so the stored order is the order of ticking); unticking removes. */
export function toggleWeekday(days: readonly number[], day: number): number[] {
  return days.includes(day) ? days.filter((d) => d !== day) : [...days, day];
}

/**
 * The month-days text cut at every comma. An empty piece reads as 0 and a piece
 * that is no number as NaN, so both fail the schedule rules; repeats are dropped.
 */
export function parseMonthDays(text: string): number[] {
  const out: number[] = [];
  for (const piece of text.split(",")) {
    const n = Number(piece);
    if (!out.some((d) => Object.is(d, n))) out.push(n);
  }
  return out;
}

function customFrequencyOf(d: ScheduleDraft): CustomFrequency {
  switch (d.customKind) {
    case "weekly":
      return { type: "weekly", weekdays: [...d.weekdays] };
    case "monthly":
      return { type: "monthly", monthDays: parseMonthDays(d.monthDaysText) };
    case "interval":
      return { type: "interval", intervalDays: d.intervalDays === "" ? NaN : Number(d.intervalDays) };
  }
}

/**
 * The schedule the form stands for, with every optional field named (absent
 * ones as undefined) so that an edit through the store's overlay removes what
 * the form dropped. Null when a schedule rule is broken.
 */
export function buildSchedule(d: ScheduleDraft, amount: number, source: DraftSource): Schedule | null {
  const { rule, from } = source;
  let lastGenerated = rule?.lastGenerated;
  if (!rule && from && from.date === d.startDate) lastGenerated = from.date;
  const candidate = {
    id: rule?.id ?? "preview",
    amount,
    type: d.type,
    category: d.category,
    description: d.description.trim(),
    frequency: d.frequency,
    startDate: d.startDate,
    endDate: d.endDate === "" ? undefined : d.endDate,
    weekendAdjustment: d.weekendAdjustment,
    customFrequency: d.frequency === "custom" ? customFrequencyOf(d) : undefined,
    lastGenerated,
    paused: rule?.paused,
  };
  if (!ScheduleSchema.safeParse(candidate).success) return null;
  return candidate as Schedule;
}

/** How many entries saving posts at once and when the next one falls due; null without a valid schedule. */
export function postingPreview(d: ScheduleDraft, source: DraftSource, today: string): string | null {
  const schedule = buildSchedule(d, 1, source);
  if (!schedule) return null;
  let count = 0;
  for (const _ of scheduleOccurrences(schedule, today)) count++;
  const next = nextOccurrence(schedule, addDays(today, 1));
  return (
    `${count} ${count === 1 ? "entry" : "entries"} will post now. ` +
    (next ? `Next due ${dayLabel(next.date, true)}.` : "No later payments scheduled.")
  );
}
