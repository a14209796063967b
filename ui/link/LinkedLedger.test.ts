// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { mount, flushPromises } from "@vue/test-utils";
import { createPinia, setActivePinia } from "pinia";
import { resetPlatform, setPlatform } from "../core/platform";
import { MemoryStorage } from "../core/testdata/memoryStorage";
import { useBudget } from "../stores/budget";
import { useWorkspace } from "../stores/workspace";
import { useLinkedLedger } from "./linkedLedger";
import { LINK_KEY } from "./linkRecord";
import LinkedLedger from "./LinkedLedger.vue";

const saved: { name: string; type: string }[] = [];
vi.mock("../platform/files", async (original) => ({
  ...(await original<typeof import("../platform/files")>()),
  saveFile: async (_text: string, name: string, type: string) => {
    saved.push({ name, type });
    return true;
  },
}));

const hex = "b".repeat(64);

function setup(options: { linked?: boolean; pickers?: boolean } = {}) {
  const w = window as unknown as Record<string, unknown>;
  if (options.pickers) {
    w.showOpenFilePicker = async () => [];
    w.showSaveFilePicker = async () => null;
  } else {
    delete w.showOpenFilePicker;
    delete w.showSaveFilePicker;
  }
  setPlatform({
    storage: new MemoryStorage(options.linked ? { [LINK_KEY]: JSON.stringify({ name: "Shared.csv", base: hex, local: hex }) } : {}),
  });
  const pinia = createPinia();
  setActivePinia(pinia);
  const workspace = useWorkspace();
  workspace.personal();
  workspace.ready = true;
  const wrapper = mount(LinkedLedger, { global: { plugins: [pinia] } });
  return { wrapper, budget: useBudget(), link: useLinkedLedger(), workspace };
}

const buttons = (w: ReturnType<typeof mount>) => w.findAll("button").map((b) => b.text());

describe("Budget file panel", () => {
  afterEach(() => {
    resetPlatform();
    saved.length = 0;
  });

  it("without file pickers offers only the explanation and a full copy", async () => {
    const { wrapper } = setup();
    expect(wrapper.text()).toContain("For automatic file updates, use the desktop app or desktop Chrome or Edge.");
    expect(buttons(wrapper)).toEqual(["Save full CSV copy"]);
    await wrapper.find("button").trigger("click");
    await flushPromises();
    expect(saved).toEqual([{ name: "Plumo Budget.csv", type: "text/csv" }]);
  });

  it("unlinked with pickers offers create and open", () => {
    const { wrapper } = setup({ pickers: true });
    expect(buttons(wrapper)).toEqual(["Create linked CSV", "Open existing CSV", "Save full CSV copy"]);
    expect(wrapper.text()).toContain("Create Plumo Budget.csv in a private folder.");
  });

  it("linked: a copy is never saved under the linked file's name, and a running check disables every action", async () => {
    const { wrapper, link, budget } = setup({ linked: true, pickers: true });
    expect(wrapper.text()).toContain("Shared.csv");
    expect(wrapper.text()).toContain("Waiting to check the file.");
    expect(buttons(wrapper)).toEqual(["Check file", "Save full CSV copy", "Disconnect file"]);
    await wrapper.findAll("button")[1].trigger("click");
    await flushPromises();
    expect(saved).toEqual([{ name: `Budget copy ${budget.todayISO}.csv`, type: "text/csv" }]);
    expect(link.file?.name).toBe("Shared.csv");

    link.busy = true;
    await flushPromises();
    expect(wrapper.text()).toContain("Checking both copies…");
    const states = wrapper.findAll("button").map((b) => [b.text(), b.attributes("disabled") !== undefined]);
    expect(states).toEqual([
      ["Check file", true],
      ["Save full CSV copy", false],
      ["Disconnect file", true],
    ]);
  });

  it("for the example budget shows no link action, no disconnect and no small print", async () => {
    const { wrapper, workspace } = setup({ linked: true, pickers: true });
    workspace.sample();
    await flushPromises();
    expect(buttons(wrapper)).toEqual(["Save full CSV copy"]);
    expect(wrapper.text()).toContain("Download this example to see the full spreadsheet format.");
    expect(wrapper.text()).not.toContain("Changes save while Budget is open.");
    expect(wrapper.text()).not.toContain("Update all devices");
  });
});
