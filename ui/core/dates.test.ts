import { afterEach, describe, expect, it } from "vitest";
import {
  addDays,
  addMonths,
  dateFromDayNumber,
  dayLabel,
  dayNumber,
  formatIsoDate,
  isValidDate,
  lastDayOfMonth,
  monthLabel,
  parseIsoDate,
  todayIso,
  weekdayOf,
} from "./dates";
import { resetPlatform, setPlatform } from "./platform";

// This file also runs under TZ=Pacific/Auckland and TZ=America/Los_Angeles
// (see scripts/test): every result except todayIso must be the same in each zone.

describe("isValidDate", () => {
  it.each([
    ["2024-02-29", true],
    ["2000-02-29", true],
    ["1900-01-01", true],
    ["2199-12-31", true],
    ["2024-12-31", true],
    ["2023-02-29", false],
    ["1900-02-29", false],
    ["2100-02-29", false],
    ["1899-12-31", false],
    ["2200-01-01", false],
    ["2024-04-31", false],
    ["2024-00-10", false],
    ["2024-13-01", false],
    ["2024-01-00", false],
    ["2024-1-05", false],
    [" 2024-01-05", false],
    ["2024-01-05T00:00", false],
    ["2024/01/05", false],
    ["2024-01-0５", false],
    ["", false],
  ])("%s → %s", (text, valid) => {
    expect(isValidDate(text)).toBe(valid);
  });

  it("agrees with the local round trip for every day of several years", () => {
    const disagreements: string[] = [];
    for (const year of [1900, 1970, 2000, 2024, 2100, 2199]) {
      for (let m = 0; m <= 13; m++) {
        for (let d = 0; d <= 32; d++) {
          const text = `${year}-${String(m).padStart(2, "0")}-${String(d).padStart(2, "0")}`;
          if (isValidDate(text) !== (formatIsoDate(parseIsoDate(text)) === text)) disagreements.push(text);
        }
      }
    }
    expect(disagreements).toEqual([]);
  });
});

describe("isValidDate against the pattern", () => {
  it("agrees with ^(19|20|21)\\d\\d-\\d\\d-\\d\\d$ and the round trip on scrambled texts", () => {
    const reference = (t: string) => /^(19|20|21)\d\d-\d\d-\d\d$/.test(t) && formatIsoDate(parseIsoDate(t)) === t;
    const alphabet = ["0", "1", "2", "9", "-", "/", " ", "a", "\u0660", "\uFF11"];
    let seed = 3;
    const next = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed % n);
    const wrong: string[] = [];
    for (let i = 0; i < 20_000; i++) {
      const chars = "2024-02-29".split("");
      for (let k = next(3); k >= 0; k--) chars[next(10)] = alphabet[next(alphabet.length)];
      if (next(10) === 0) chars.splice(next(10), next(2));
      const text = chars.join("");
      if (isValidDate(text) !== reference(text)) wrong.push(text);
    }
    expect(wrong).toEqual([]);
  });
});

describe("parseIsoDate and formatIsoDate", () => {
  it.each([
    ["2023-02-29", "2023-03-01"],
    ["2024-03-00", "2024-02-29"],
    ["2024-13-05", "2025-01-05"],
    ["2024-00-05", "2023-12-05"],
    ["2024-06-15T23:59:59Z", "2024-06-15"],
    ["1901-07-04", "1901-07-04"],
  ])("%s reads as %s", (text, expected) => {
    const date = parseIsoDate(text);
    expect(formatIsoDate(date)).toBe(expected);
    expect([date.getHours(), date.getMinutes()]).toEqual([0, 0]);
  });
});

describe("month arithmetic", () => {
  it.each([
    ["2024-12", 1, "2025-01"],
    ["2025-01", -1, "2024-12"],
    ["2024-03", -14, "2023-01"],
    ["2024-03", 0, "2024-03"],
    ["1900-01", -1, "1899-12"],
    ["2024-01", 25, "2026-02"],
  ])("addMonths(%s, %i) = %s", (month, n, expected) => {
    expect(addMonths(month, n)).toBe(expected);
  });

  it.each([
    ["2024-02", "2024-02-29"],
    ["2100-02", "2100-02-28"],
    ["2000-02", "2000-02-29"],
    ["2025-12", "2025-12-31"],
    ["2025-04", "2025-04-30"],
  ])("lastDayOfMonth(%s) = %s", (month, expected) => {
    expect(lastDayOfMonth(month)).toBe(expected);
  });
});

describe("labels", () => {
  it("are English whatever the zone", () => {
    expect(monthLabel("2025-09")).toBe("September 2025");
    expect(monthLabel("2025-09", true)).toBe("Sep 2025");
    expect(monthLabel("2025-01")).toBe("January 2025");
    expect(dayLabel("2025-09-05")).toBe("Sep 5");
    expect(dayLabel("2025-09-05", true)).toBe("Sep 5, 2025");
    expect(dayLabel("2025-12-31")).toBe("Dec 31");
  });
});

describe("day numbers", () => {
  it.each([
    ["1970-01-01", 0, 4],
    ["1969-12-31", -1, 3],
    ["1900-01-01", -25567, 1],
    ["2199-12-31", 84005, 2],
    ["2000-03-01", 11017, 3],
    ["1960-02-29", -3594, 1],
  ])("%s is day %i, weekday %i", (date, day, weekday) => {
    expect(dayNumber(date)).toBe(day);
    expect(dateFromDayNumber(day)).toBe(date);
    expect(weekdayOf(date)).toBe(weekday);
  });

  it("round-trips every day from 1899 to 2201 and agrees with UTC", () => {
    const wrong: number[] = [];
    for (let day = dayNumber("1899-01-01"); day <= dayNumber("2201-12-31"); day++) {
      const date = dateFromDayNumber(day);
      if (dayNumber(date) !== day) wrong.push(day);
      else if (day % 7 === 0 && new Date(day * 86_400_000).toISOString().slice(0, 10) !== date) wrong.push(day);
    }
    expect(wrong).toEqual([]);
  }, 30_000);

  it.each([
    ["2024-02-28", 1, "2024-02-29"],
    ["2024-03-01", -1, "2024-02-29"],
    ["2199-12-31", 1, "2200-01-01"],
    ["1900-01-01", -1, "1899-12-31"],
    // Daylight-saving changes in the zones the tests run under.
    ["2024-03-09", 1, "2024-03-10"],
    ["2024-03-10", 1, "2024-03-11"],
    ["2024-11-03", 1, "2024-11-04"],
    ["2024-04-06", 1, "2024-04-07"],
    ["2024-09-29", 1, "2024-09-30"],
    ["2024-01-01", 3661, "2034-01-09"],
  ])("addDays(%s, %i) = %s", (date, n, expected) => {
    expect(addDays(date, n)).toBe(expected);
  });
});

describe("todayIso", () => {
  afterEach(() => resetPlatform());

  it("is the local calendar date of the clock", () => {
    // Five minutes after local midnight, whatever the zone.
    const clock = new Date(2025, 0, 1, 0, 5);
    setPlatform({ now: () => clock });
    expect(todayIso()).toBe("2025-01-01");
    const late = new Date(2024, 11, 31, 23, 55);
    setPlatform({ now: () => late });
    expect(todayIso()).toBe("2024-12-31");
  });

  it("differs from the UTC date where the zone is far from Greenwich", () => {
    const instant = new Date(Date.UTC(2025, 0, 1, 11, 0));
    setPlatform({ now: () => instant });
    const offsetHours = -instant.getTimezoneOffset() / 60;
    const expected = offsetHours >= 13 ? "2025-01-02" : "2025-01-01";
    expect(todayIso()).toBe(expected);
    const evening = new Date(Date.UTC(2025, 0, 1, 3, 0));
    setPlatform({ now: () => evening });
    expect(todayIso()).toBe(offsetHours <= -4 ? "2024-12-31" : "2025-01-01");
  });
});
