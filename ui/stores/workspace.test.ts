// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createPinia, setActivePinia } from "pinia";
import { useBudget } from "./budget";
import { useWorkspace } from "./workspace";

beforeEach(() => {
  localStorage.clear();
  setActivePinia(createPinia());
});
afterEach(() => {
  vi.useRealTimers();
  history.replaceState(null, "", "/");
});

describe("workspace", () => {
  test("months outside the calendar's range or in the wrong form are ignored", () => {
    const w = useWorkspace();
    w.selectMonth("2199-12");
    w.moveMonth(1);
    expect(w.month).toBe("2199-12");
    w.selectMonth("1900-01");
    w.moveMonth(-1);
    expect(w.month).toBe("1900-01");
    for (const bad of ["2024-13", "2024-1", "", "2024-02-01"]) w.selectMonth(bad);
    expect(w.month).toBe("1900-01");
    w.moveMonth(14);
    expect(w.month).toBe("1901-03");
  });

  test("a second toast replaces the first and lasts 4.2 s from its own call", () => {
    vi.useFakeTimers();
    const w = useWorkspace();
    w.toast("First");
    vi.advanceTimersByTime(1000);
    w.toast("Second");
    vi.advanceTimersByTime(4199);
    expect(w.message).toBe("Second");
    vi.advanceTimersByTime(1);
    expect(w.message).toBe("");
  });

  test("the selected month follows a new month only when it showed the old one and no dialog is open", () => {
    vi.useFakeTimers({ now: new Date(2025, 0, 31, 23, 50), toFake: ["Date"] });
    const w = useWorkspace();
    w.init();
    expect(w.month).toBe("2025-01");
    vi.setSystemTime(new Date(2025, 1, 1, 0, 5));
    w.open({ type: "search" });
    w.sync();
    expect(w.month).toBe("2025-01");
    w.close();
    w.sync();
    // Today already moved on during the first call, so January stays.
    expect(w.month).toBe("2025-01");

    vi.setSystemTime(new Date(2025, 1, 28, 23, 59));
    w.selectMonth("2025-02");
    vi.setSystemTime(new Date(2025, 2, 1, 0, 1));
    w.sync();
    expect(w.month).toBe("2025-03");
  });

  test("the example budget does not follow the day, and each switch builds a fresh one", () => {
    vi.useFakeTimers({ now: new Date(2025, 4, 10, 9), toFake: ["Date"] });
    const w = useWorkspace();
    const budget = useBudget();
    w.init();
    w.sample();
    const first = budget.data;
    vi.setSystemTime(new Date(2025, 5, 2, 9));
    w.sync();
    expect(budget.todayISO).toBe("2025-05-10");
    expect(w.month).toBe("2025-05");
    w.sample();
    expect(budget.data).not.toBe(first);
    expect(budget.demo).toBe(true);
    w.personal();
    expect(budget.demo).toBe(false);
    expect(localStorage.getItem("plumobudget.ledger.v1")).toBeNull();
  });

  test("start-up with open=example shows the example and drops the query", () => {
    history.replaceState(null, "", "/index.html?open=example#/budgets");
    const w = useWorkspace();
    w.init();
    expect(useBudget().demo).toBe(true);
    expect(w.ready).toBe(true);
    expect(location.pathname + location.search + location.hash).toBe("/index.html#/budgets");

    setActivePinia(createPinia());
    history.replaceState(null, "", "/?open=other#/");
    useWorkspace().init();
    expect(useBudget().demo).toBe(false);
    expect(location.search).toBe("");
  });

  test("names, money and outside addresses", () => {
    const w = useWorkspace();
    expect(w.name("7")).toBe("Food & Dining");
    expect(w.name("nope")).toBe("Uncategorized");
    expect(w.money(1234.5)).toBe("$1,234.50");
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    void w.external("https://evil.example/plumobudget.com");
    void w.external("https://nodejs.org/en/download/other");
    expect(open).not.toHaveBeenCalled();
    void w.external("https://plumobudget.com/privacy");
    void w.external("https://nodejs.org/en/download");
    expect(open.mock.calls).toEqual([
      ["https://plumobudget.com/privacy", "_blank", "noopener,noreferrer"],
      ["https://nodejs.org/en/download", "_blank", "noopener,noreferrer"],
    ]);
  });
});
