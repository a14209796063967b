import { describe, expect, it } from "vitest";
import {
  areaPath,
  bubbleLeft,
  bubbleText,
  buildChartModel,
  compactMoney,
  cutDay,
  dayAtPointer,
  runningTotals,
  sliderValueText,
  tickLabel,
  type ChartEntry,
} from "./chartModel";
import { formatCurrency } from "../core/money";

const money = (v: number) => formatCurrency(v);
const e = (date: string, type: string, amount: number, refund?: boolean): ChartEntry => ({ date, type, amount, refund });

describe("running totals", () => {
  it("adds in cents, so 0.10 and 0.20 on one day give exactly 0.30", () => {
    const totals = runningTotals("2026-03", 31, [e("2026-03-04", "expense", 0.1), e("2026-03-04", "expense", 0.2)], "spending");
    expect(totals[3]).toBe(0);
    expect(totals[4]).toBe(0.3);
    expect(totals[31]).toBe(0.3);
  });

  it("weights each type per series and turns refunds around", () => {
    const entries = [
      e("2026-03-01", "income", 1000),
      e("2026-03-02", "expense", 100),
      e("2026-03-03", "expense", 20, true),
      e("2026-03-05", "savings", 50),
    ];
    const available = runningTotals("2026-03", 31, entries, "available");
    const spending = runningTotals("2026-03", 31, entries, "spending");
    expect(available.slice(0, 6)).toEqual([0, 1000, 900, 920, 920, 870]);
    expect(spending.slice(0, 6)).toEqual([0, 0, 100, 80, 80, 80]);
  });

  it("ignores entries outside the month", () => {
    expect(runningTotals("2026-03", 31, [e("2026-04-01", "income", 5)], "available").every((v) => v === 0)).toBe(true);
  });
});

describe("chart model", () => {
  const rows = [e("2026-03-10", "expense", 40), e("2026-03-02", "income", 100)];
  const future = [e("2026-03-20", "expense", 30)];

  it("cuts at today's day, the month's end for a past month, and 0 for a later month", () => {
    expect(cutDay("2026-03", "2026-03-10", 31)).toBe(10);
    expect(cutDay("2026-02", "2026-03-10", 28)).toBe(28);
    expect(cutDay("2026-04", "2026-03-10", 30)).toBe(0);
  });

  it("matches the summary: value at cut is actual available, at n the forecast", () => {
    const m = buildChartModel({ month: "2026-03", asOf: "2026-03-10", rows, future }, "available", null);
    expect(m.n).toBe(31);
    expect(m.points).toHaveLength(32);
    expect(m.points[0]).toEqual({ i: 0, value: 0, date: "2026-03-01" });
    expect(m.points[10].value).toBe(60);
    expect(m.points[31].value).toBe(30);
    expect(m.focus.i).toBe(10);
    expect(m.min).toBe(0);
    expect(m.max).toBe(100);
    expect(m.guides).toEqual([100, 100 - 100 / 3, 100 / 3, 0]);
    expect(m.guides.map((g) => Math.round(m.y(g) * 1e9) / 1e9)).toEqual([17, 60, 103, 146]);
  });

  it("draws step paths: horizontal to each day, then vertical to its total", () => {
    const m = buildChartModel({ month: "2026-02", asOf: "2026-02-02", rows: [e("2026-02-01", "income", 10)], future: [] }, "available", null);
    expect(m.n).toBe(28);
    // max 10 → y 17; 0 → y 146.
    expect(m.path(0, 2)).toBe("M0 146H22.86V17H45.71V17");
    expect(areaPath(m)).toBe("M0 146H22.86V17H45.71V17V146H0Z");
    expect(m.ticks).toEqual([1, 7, 14, 21, 28]);
  });

  it("puts the zero line at the top when only expenses fall", () => {
    const m = buildChartModel({ month: "2026-03", asOf: "2026-03-31", rows: [e("2026-03-05", "expense", 10)], future: [] }, "available", null);
    expect(m.max).toBe(0);
    expect(m.y(0)).toBe(17);
    expect(m.y(-10)).toBe(146);
  });

  it("with no entries has a single zero guide on the bottom line", () => {
    const m = buildChartModel({ month: "2026-03", asOf: "2026-03-10", rows: [], future: [] }, "available", null);
    expect(m.guides).toEqual([0]);
    expect(m.y(0)).toBe(146);
  });

  it("focuses day 1 for a later month and the inspected day when there is one", () => {
    const later = buildChartModel({ month: "2026-04", asOf: "2026-03-10", rows: [], future }, "available", null);
    expect(later.cut).toBe(0);
    expect(later.focus.i).toBe(1);
    expect(later.path(0, 0)).toBe("M0 146");
    const inspected = buildChartModel({ month: "2026-03", asOf: "2026-03-10", rows, future }, "available", 15);
    expect(inspected.focus.i).toBe(15);
  });

  it("labels the bubble with forecast only past the cut, and clamps it to 23..77 %", () => {
    const input = { month: "2026-03", asOf: "2026-03-10", rows, future };
    expect(bubbleText(buildChartModel(input, "available", 15), money)).toBe("Mar 15 · $60.00 forecast");
    expect(bubbleText(buildChartModel(input, "available", 10), money)).toBe("Mar 10 · $60.00");
    const feb = { month: "2027-02", asOf: "2027-02-10", rows: [], future: [] };
    expect(bubbleLeft(buildChartModel(feb, "available", 1))).toBe(23);
    expect(bubbleLeft(buildChartModel(feb, "available", 28))).toBe(77);
    expect(sliderValueText(buildChartModel(input, "spending", 12), money)).toBe("Mar 12 $40.00");
  });
});

describe("chart labels and pointer", () => {
  it("maps the pointer to the nearest day, halves up, within 1..n", () => {
    expect(dayAtPointer(0, 310, 31)).toBe(1);
    expect(dayAtPointer(15, 310, 31)).toBe(2); // 1.5 rounds up
    expect(dayAtPointer(305, 310, 31)).toBe(31);
    expect(dayAtPointer(400, 310, 31)).toBe(31);
  });

  it("writes compact currency with one fraction digit", () => {
    expect([0, 350, 1234, 123456, 1_000_000, -1234, -0.01].map((v) => compactMoney(v, "USD"))).toEqual([
      "$0.0",
      "$350.0",
      "$1.2K",
      "$123.5K",
      "$1.0M",
      "-$1.2K",
      "$0.0",
    ]);
    expect(compactMoney(2_500_000_000, "EUR")).toBe("€2.5B");
  });

  it("labels day 1 with the month and other ticks with the day", () => {
    expect(tickLabel("2026-03", 1)).toBe("Mar 1");
    expect(tickLabel("2026-03", 14)).toBe("14");
  });
});
