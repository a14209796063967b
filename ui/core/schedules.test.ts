import { describe, expect, it } from "vitest";
import type { Schedule } from "./records";
import {
  adjustForWeekend,
  dueEntry,
  expandSchedules,
  frequencyLabel,
  matchesSchedule,
  nextOccurrence,
  resumeCursor,
  scheduleOccurrences,
} from "./schedules";
import { dayNumber, dateFromDayNumber } from "./dates";

function rule(fields: Partial<Schedule>): Schedule {
  return {
    id: "r1",
    amount: 10,
    type: "expense",
    category: "5",
    description: "Rent",
    startDate: "2025-01-01",
    frequency: "monthly",
    ...fields,
  };
}

/** Occurrences as "scheduled" or "scheduled>date" when the weekend moved them. */
function walk(schedule: Schedule, through: string, from?: string): string[] {
  return [...scheduleOccurrences(schedule, through, from)].map((o) =>
    o.scheduled === o.date ? o.scheduled : `${o.scheduled}>${o.date}`,
  );
}

describe("scheduleOccurrences", () => {
  const cases: [string, Partial<Schedule>, string, string | undefined, string[]][] = [
    ["month ends shorten without shifting later months", { startDate: "2024-01-31" }, "2024-04-30", undefined,
      ["2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"]],
    ["29 February yearly", { startDate: "2024-02-29", frequency: "yearly" }, "2028-03-01", undefined,
      ["2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"]],
    ["custom month days 31 and last day give one each", { startDate: "2024-04-01", frequency: "custom", customFrequency: { type: "monthly", monthDays: [31, -1, 31] } },
      "2024-05-31", undefined, ["2024-04-30", "2024-05-31"]],
    ["custom month day 30 skips February", { startDate: "2024-02-01", frequency: "custom", customFrequency: { type: "monthly", monthDays: [30] } },
      "2024-03-31", undefined, ["2024-03-30"]],
    ["custom weekdays", { startDate: "2025-01-01", frequency: "custom", customFrequency: { type: "weekly", weekdays: [3, 1] } },
      "2025-01-08", undefined, ["2025-01-01", "2025-01-06", "2025-01-08"]],
    ["custom interval counts from the start", { startDate: "2025-01-01", frequency: "custom", customFrequency: { type: "interval", intervalDays: 10 }, lastGenerated: "2025-01-05" },
      "2025-01-31", undefined, ["2025-01-11", "2025-01-21", "2025-01-31"]],
    ["custom without a rule never falls", { frequency: "custom" }, "2025-12-31", undefined, []],
    ["weekly after a Thursday cursor keeps Wednesdays", { startDate: "2025-01-01", frequency: "weekly", lastGenerated: "2025-01-09" },
      "2025-01-22", undefined, ["2025-01-15", "2025-01-22"]],
    ["biweekly", { startDate: "2025-01-01", frequency: "biweekly" }, "2025-02-12", undefined, ["2025-01-01", "2025-01-15", "2025-01-29", "2025-02-12"]],
    ["previous: Sunday the 15th posts Friday, reached 2 days early", { startDate: "2025-05-15", lastGenerated: "2025-05-15", weekendAdjustment: "previous" },
      "2025-06-13", undefined, ["2025-06-15>2025-06-13"]],
    ["previous: not yet on Thursday", { startDate: "2025-05-15", lastGenerated: "2025-05-15", weekendAdjustment: "previous" }, "2025-06-12", undefined, []],
    ["next: Saturday the 1st waits for Monday", { startDate: "2025-03-01", weekendAdjustment: "next" }, "2025-03-02", undefined, []],
    ["next: posts on Monday", { startDate: "2025-03-01", weekendAdjustment: "next" }, "2025-03-03", undefined, ["2025-03-01>2025-03-03"]],
    ["next: from Monday takes the Saturday before", { startDate: "2025-03-01", weekendAdjustment: "next" }, "2025-04-01", "2025-03-03", ["2025-03-01>2025-03-03", "2025-04-01"]],
    ["next: from Tuesday leaves it out", { startDate: "2025-03-01", weekendAdjustment: "next" }, "2025-04-01", "2025-03-04", ["2025-04-01"]],
    ["previous: from the Saturday leaves out its Friday posting", { startDate: "2025-03-01", weekendAdjustment: "previous" }, "2025-04-01", "2025-03-01", ["2025-04-01"]],
    ["previous: start on Saturday posts the Friday before it", { startDate: "2025-03-01", weekendAdjustment: "previous" }, "2025-04-01", "2025-02-28", ["2025-03-01>2025-02-28", "2025-04-01"]],
    ["daily previous: three on Friday", { startDate: "2025-01-03", frequency: "daily", weekendAdjustment: "previous" }, "2025-01-06", undefined,
      ["2025-01-03", "2025-01-04>2025-01-03", "2025-01-05>2025-01-03", "2025-01-06"]],
    ["daily next: three on Monday", { startDate: "2025-01-03", frequency: "daily", weekendAdjustment: "next" }, "2025-01-06", undefined,
      ["2025-01-03", "2025-01-04>2025-01-06", "2025-01-05>2025-01-06", "2025-01-06"]],
    ["an end date on Saturday posts on the Monday after", { startDate: "2025-01-09", endDate: "2025-01-11", frequency: "daily", weekendAdjustment: "next" },
      "2025-01-31", undefined, ["2025-01-09", "2025-01-10", "2025-01-11>2025-01-13"]],
    ["paused gives nothing", { frequency: "daily", paused: true }, "2025-12-31", undefined, []],
    ["ended gives nothing after its end", { frequency: "daily", endDate: "2025-01-02", lastGenerated: "2025-01-02" }, "2025-12-31", undefined, []],
    ["a start after the period gives nothing", { startDate: "2026-01-01" }, "2025-12-31", undefined, []],
    ["across a year end", { startDate: "2025-11-30", frequency: "biweekly" }, "2026-01-10", undefined, ["2025-11-30", "2025-12-14", "2025-12-28"]],
  ];
  it.each(cases)("%s", (_name, fields, through, from, expected) => {
    expect(walk(rule(fields), through, from)).toEqual(expected);
  });

  it("agrees with matchesSchedule and adjustForWeekend day by day", () => {
    const schedules = cases.map(([, fields]) => rule(fields)).filter((s) => !s.paused);
    for (const schedule of schedules) {
      const s = dayNumber(schedule.startDate);
      const produced = new Set([...scheduleOccurrences({ ...schedule, lastGenerated: undefined, endDate: undefined }, "2026-12-31")].map((o) => o.scheduled));
      for (let d = s; d <= dayNumber("2026-12-29"); d++) {
        expect(produced.has(dateFromDayNumber(d)), `${schedule.frequency} ${dateFromDayNumber(d)}`).toBe(matchesSchedule(schedule, d, s));
      }
    }
    expect(dateFromDayNumber(adjustForWeekend(dayNumber("2025-06-15"), "previous"))).toBe("2025-06-13");
    expect(dateFromDayNumber(adjustForWeekend(dayNumber("2025-06-14"), "next"))).toBe("2025-06-16");
    expect(dateFromDayNumber(adjustForWeekend(dayNumber("2025-06-14")))).toBe("2025-06-14");
  });
});

describe("dueEntry and expandSchedules", () => {
  it("makes the due entry with its fixed id and fields in order", () => {
    const [occurrence] = scheduleOccurrences(rule({ startDate: "2025-06-15", weekendAdjustment: "previous", amount: 12.5 }), "2025-06-30");
    const entry = dueEntry(occurrence);
    expect(entry).toEqual({
      id: "due:r1:2025-06-15", date: "2025-06-13", type: "expense", amount: 12.5, category: "5",
      description: "Rent", isRecurring: true, recurringId: "r1", scheduledDate: "2025-06-15",
    });
    expect(Object.keys(entry)).toEqual(["id", "date", "type", "amount", "category", "description", "isRecurring", "recurringId", "scheduledDate"]);
  });

  it("sorts by posting day and keeps list order on one day", () => {
    const a = rule({ id: "a", startDate: "2025-03-10" });
    const b = rule({ id: "b", startDate: "2025-03-05", frequency: "weekly" });
    const c = rule({ id: "c", startDate: "2025-03-12", frequency: "weekly" });
    const got = expandSchedules([a, b, c, rule({ id: "p", paused: true })], "2025-03-06", "2025-03-19").map((e) => e.id);
    expect(got).toEqual(["due:a:2025-03-10", "due:b:2025-03-12", "due:c:2025-03-12", "due:b:2025-03-19", "due:c:2025-03-19"]);
    expect(expandSchedules([a, b], "2025-03-20", "2025-03-19")).toEqual([]);
  });
});

describe("nextOccurrence", () => {
  const cases: [string, Partial<Schedule>, string, string | null][] = [
    ["interval of 3,660 days", { startDate: "2000-01-01", frequency: "custom", customFrequency: { type: "interval", intervalDays: 3660 } }, "2000-01-02", "2010-01-08"],
    ["a future start", { startDate: "2026-02-03" }, "2025-01-01", "2026-02-03"],
    ["paused", { paused: true }, "2025-01-01", null],
    ["ended", { endDate: "2025-03-01" }, "2025-03-02", null],
    ["moved to Friday stays ahead of a Saturday", { startDate: "2025-03-01", weekendAdjustment: "previous" }, "2025-03-01", "2025-04-01"],
  ];
  it.each(cases)("%s", (_name, fields, from, expected) => {
    expect(nextOccurrence(rule(fields), from)?.date ?? null).toBe(expected);
  });
});

describe("resumeCursor", () => {
  // 2025-01-01 is a Wednesday.
  const cases: [string, Schedule["weekendAdjustment"], string | undefined, string][] = [
    ["2025-01-01", "previous", undefined, "2025-01-01"],
    ["2025-01-03", "previous", undefined, "2025-01-05"],
    ["2025-01-04", "previous", undefined, "2025-01-05"],
    ["2025-01-05", "previous", undefined, "2025-01-05"],
    ["2025-01-03", "next", undefined, "2025-01-03"],
    ["2025-01-04", "next", undefined, "2025-01-03"],
    ["2025-01-05", "next", undefined, "2025-01-03"],
    ["2025-01-04", undefined, undefined, "2025-01-04"],
    ["2025-01-04", "next", "2025-01-10", "2025-01-10"],
    ["2025-01-04", "next", "2025-01-02", "2025-01-03"],
  ];
  it.each(cases)("resuming on %s with %s and cursor %s", (day, mode, last, expected) => {
    expect(resumeCursor(rule({ weekendAdjustment: mode, lastGenerated: last }), day)).toBe(expected);
  });
});

describe("frequencyLabel", () => {
  const cases: [Partial<Schedule>, string][] = [
    [{ frequency: "daily" }, "Daily"],
    [{ frequency: "weekly" }, "Weekly"],
    [{ frequency: "biweekly" }, "Every 2 weeks"],
    [{ frequency: "monthly" }, "Monthly"],
    [{ frequency: "yearly" }, "Yearly"],
    [{ frequency: "custom" }, "Custom"],
    [{ frequency: "custom", customFrequency: { type: "weekly", weekdays: [5, 1] } }, "Fri, Mon"],
    [{ frequency: "custom", customFrequency: { type: "interval", intervalDays: 1 } }, "Every 1 days"],
    [{ frequency: "custom", customFrequency: { type: "monthly", monthDays: [1, 15, -1] } }, "Monthly \u00b7 1, 15, last day"],
    [{ frequency: "monthly", customFrequency: { type: "interval", intervalDays: 4 } }, "Monthly"],
  ];
  it.each(cases)("%j gives %s", (fields, label) => {
    expect(frequencyLabel(rule(fields))).toBe(label);
  });
});
