import { describe, expect, it } from "vitest";
import type { Schedule, Transaction } from "../core/records";
import { buildSchedule, initialDraft, parseMonthDays, postingPreview, toggleWeekday } from "./scheduleForm";

const first = (type: string) => ({ expense: "5", income: "1", savings: "13" })[type] ?? "";

describe("schedule form values", () => {
  it("starts a new schedule as a monthly expense from today", () => {
    expect(initialDraft({}, "2025-06-18", first)).toEqual({
      description: "",
      type: "expense",
      amountText: "",
      category: "5",
      startDate: "2025-06-18",
      endDate: "",
      frequency: "monthly",
      weekendAdjustment: "none",
      customKind: "weekly",
      weekdays: [1],
      monthDaysText: "1, 15",
      intervalDays: 10,
    });
  });

  it("copies an edited rule's custom pattern and keeps the other kinds' defaults", () => {
    const rule: Schedule = {
      id: "r", amount: 12.5, type: "income", category: "2", description: "Gig", startDate: "2025-01-01",
      frequency: "custom", customFrequency: { type: "monthly", monthDays: [1, -1] }, weekendAdjustment: "next",
    };
    const d = initialDraft({ rule }, "2025-06-18", first);
    expect(d).toMatchObject({ amountText: "12.50", monthDaysText: "1, -1", customKind: "monthly", weekdays: [1], intervalDays: 10, weekendAdjustment: "next" });
  });

  it("reads month days, dropping repeats and failing empty or foreign pieces", () => {
    expect(parseMonthDays("1, 15, 1")).toEqual([1, 15]);
    expect(parseMonthDays(" 31 ,-1")).toEqual([31, -1]);
    expect(parseMonthDays("1, 15,")).toEqual([1, 15, 0]);
    expect(parseMonthDays("\u22121")).toEqual([NaN]);
  });

  it("orders weekdays by ticking", () => {
    expect(toggleWeekday(toggleWeekday(toggleWeekday([1], 1), 3), 1)).toEqual([3, 1]);
  });
});

describe("posting preview", () => {
  const draft = (changes: object) => ({ ...initialDraft({}, "2025-06-18", first), ...changes });

  it.each([
    [{ frequency: "daily", startDate: "2025-06-08" }, "11 entries will post now. Next due Jun 19, 2025."],
    [{ startDate: "2025-07-02" }, "0 entries will post now. Next due Jul 2, 2025."],
    [{ startDate: "2025-05-18" }, "2 entries will post now. Next due Jul 18, 2025."],
    [{ startDate: "2025-06-18" }, "1 entry will post now. Next due Jul 18, 2025."],
    [{ startDate: "2025-03-01", endDate: "2025-05-31" }, "3 entries will post now. No later payments scheduled."],
  ])("%j gives %s", (changes, text) => {
    expect(postingPreview(draft(changes), {}, "2025-06-18")).toBe(text);
  });

  it("has none while a rule is broken", () => {
    expect(postingPreview(draft({ frequency: "custom", weekdays: [] }), {}, "2025-06-18")).toBeNull();
    expect(postingPreview(draft({ category: "" }), {}, "2025-06-18")).toBeNull();
    expect(postingPreview(draft({ startDate: "2025-06-18", endDate: "2025-06-01" }), {}, "2025-06-18")).toBeNull();
  });

  it("lets the transaction a schedule is made from stand for its first occurrence", () => {
    const from = { id: "t", date: "2025-06-18", type: "expense", amount: 9, category: "5", description: "Gym" } as Transaction;
    const d = initialDraft({ from }, "2025-06-18", first);
    expect(postingPreview(d, { from }, "2025-06-18")).toBe("0 entries will post now. Next due Jul 18, 2025.");
    expect(buildSchedule(d, 9, { from })?.lastGenerated).toBe("2025-06-18");
    expect(buildSchedule({ ...d, startDate: "2025-06-01" }, 9, { from })?.lastGenerated).toBeUndefined();
  });

  it("keeps an edited rule's id, pause and cursor and names dropped fields", () => {
    const rule: Schedule = {
      id: "r1", amount: 5, type: "expense", category: "5", description: "x", startDate: "2025-01-01", frequency: "custom",
      customFrequency: { type: "interval", intervalDays: 3 }, paused: true, lastGenerated: "2025-04-01", endDate: "2026-01-01",
    };
    const built = buildSchedule({ ...initialDraft({ rule }, "2025-06-18", first), frequency: "weekly", endDate: "", description: "  Gym " }, 5, { rule })!;
    expect(built).toMatchObject({ id: "r1", paused: true, lastGenerated: "2025-04-01", description: "Gym" });
    expect(Object.keys(built)).toEqual(expect.arrayContaining(["customFrequency", "endDate"]));
    expect(built.customFrequency).toBeUndefined();
    expect(built.endDate).toBeUndefined();
    expect(postingPreview(initialDraft({ rule }, "2025-06-18", first), { rule }, "2025-06-18")).toBe(
      "0 entries will post now. No later payments scheduled.",
    );
  });
});
