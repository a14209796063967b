// What the Recurring screen shows besides the stores' own figures: the order
// of the schedules and the texts of a line.
import { dayLabel } from "../core/dates";
import type { Schedule } from "../core/records";
import { frequencyLabel, nextOccurrence } from "../core/schedules";

export interface ScheduleRow {
  rule: Schedule;
  /** Posting day of the next occurrence from today on. */
  next?: string;
}

/** Every schedule by its next posting day, earliest first; rows without one last, ledger order kept. */
export function scheduleRows(schedules: readonly Schedule[], today: string): ScheduleRow[] {
  const rows: ScheduleRow[] = schedules.map((rule) => {
    const next = nextOccurrence(rule, today);
    return next ? { rule, next: next.date } : { rule };
  });
  // Array.prototype.sort is stable.
  return rows.sort((a, b) => {
    if (a.next === undefined || b.next === undefined) {
      return (a.next === undefined ? 1 : 0) - (b.next === undefined ? 1 : 0);
    }
    return a.next < b.next ? -1 : a.next > b.next ? 1 : 0;
  });
}

export function ruleTitle(rule: Schedule, categoryName: (id: string) => string): string {
  return rule.description || categoryName(rule.category);
}

export function ruleDetail(rule: Schedule, categoryName: (id: string) => string): string {
  const weekend =
    rule.weekendAdjustment === "previous"
      ? " · Weekends on Fri"
      : rule.weekendAdjustment === "next"
        ? " · Weekends on Mon"
        : "";
  return `${categoryName(rule.category)} · ${frequencyLabel(rule)}${weekend}`;
}

export function ruleDate(row: ScheduleRow): string {
  if (row.rule.paused) return "Paused";
  return row.next ? dayLabel(row.next, true) : "Ended";
}

export function ruleSign(rule: Schedule): string {
  return rule.type === "income" ? "+" : rule.type === "expense" ? "\u2212" : "";
}

export function stopText(rule: Schedule, categoryName: (id: string) => string): string {
  return `Remove ${ruleTitle(rule, categoryName)} from future forecasts. Posted transactions will stay in the ledger.`;
}
