// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { flushPromises } from "@vue/test-utils";
import CashChart from "./CashChart.vue";
import { mountScreen } from "./testdata/mountScreen";
import { marchLedger } from "./testdata/ledgers";

afterEach(() => {
  document.body.innerHTML = "";
});

describe("CashChart", () => {
  it("draws actual up to today and forecast after, with the dot on today's total", async () => {
    const { wrapper } = await mountScreen(CashChart, { ledger: marchLedger(), today: "2026-03-10" });
    expect(wrapper.find("path.area").exists()).toBe(true);
    expect(wrapper.find("path.forecast").exists()).toBe(true);
    const slider = wrapper.find("input.day-slider");
    expect(slider.attributes("max")).toBe("31");
    expect((slider.element as HTMLInputElement).value).toBe("10");
    expect(slider.attributes("aria-valuetext")).toBe("Mar 10 $1,639.75");
    expect(wrapper.find(".dot").attributes("style")).toContain("left: " + (10 / 31) * 100 + "%");
    // max 3000 at the top line, min 0 at the bottom: four guides.
    expect(wrapper.findAll(".scale span").map((s) => s.text())).toEqual(["$3.0K", "$2.0K", "$1.0K", "$0.0"]);
    expect(wrapper.findAll(".axis span").map((s) => s.text())).toEqual(["Mar 1", "7", "14", "21", "31"]);
  });

  it("inspects a day with the slider, marks forecast days, and clears on blur and month change", async () => {
    const { wrapper, workspace } = await mountScreen(CashChart, { ledger: marchLedger(), today: "2026-03-10" });
    const slider = wrapper.find("input.day-slider");
    await slider.setValue("25");
    expect(wrapper.find(".bubble").text()).toBe("Mar 25 · $1,559.75 forecast");
    expect(wrapper.find("line.cursor").exists()).toBe(true);
    await slider.setValue("6");
    expect(wrapper.find(".bubble").text()).toBe("Mar 6 · $1,739.75");
    await slider.trigger("blur");
    expect(wrapper.find(".bubble").exists()).toBe(false);
    await slider.setValue("6");
    workspace.selectMonth("2026-04");
    await flushPromises();
    expect(wrapper.find(".bubble").exists()).toBe(false);
    // A later month: all forecast, no area, no dot until a day is inspected.
    expect(wrapper.find("path.area").exists()).toBe(false);
    expect(wrapper.find(".dot").exists()).toBe(false);
  });

  it("switches to the Spending series, where a refund lowers the line", async () => {
    const { wrapper } = await mountScreen(CashChart, { ledger: marchLedger(), today: "2026-03-10" });
    const [available, spending] = wrapper.findAll(".segments button");
    expect(available.attributes("aria-pressed")).toBe("true");
    await spending.trigger("click");
    expect(spending.attributes("aria-pressed")).toBe("true");
    const slider = wrapper.find("input.day-slider");
    await slider.setValue("5");
    expect(wrapper.find(".bubble").text()).toBe("Mar 5 · $1,280.25");
    await slider.setValue("6");
    expect(wrapper.find(".bubble").text()).toBe("Mar 6 · $1,260.25");
  });
});
