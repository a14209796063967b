// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { createPinia, setActivePinia } from "pinia";
import { createMemoryHistory, createRouter } from "vue-router";
import { nextTick } from "vue";
import App from "./App.vue";
import { routes } from "./routes";
import { useBudget } from "../stores/budget";
import { useWorkspace } from "../stores/workspace";

let wrapper: VueWrapper;

async function mountFrame() {
  localStorage.clear();
  const pinia = createPinia();
  setActivePinia(pinia);
  const router = createRouter({ history: createMemoryHistory(), routes });
  await router.push("/");
  wrapper = mount(App, { global: { plugins: [pinia, router] }, attachTo: document.body });
  await flushPromises();
  return { workspace: useWorkspace(), budget: useBudget(), router };
}

const dialog = () => wrapper.find("dialog");
const button = (label: string) => wrapper.findAll("dialog button").find((b) => b.text() === label)!;

beforeEach(() => {
  // happy-dom has no modal dialogs of its own; the host only needs the call.
  HTMLDialogElement.prototype.showModal ??= function (this: HTMLDialogElement) {
    this.setAttribute("open", "");
  };
});
afterEach(() => wrapper?.unmount());

describe("confirmation", () => {
  test("a request that replaces another of the same type gets its own host and runs only its own operation", async () => {
    const { workspace } = await mountFrame();
    const first = vi.fn();
    const second = vi.fn();
    workspace.open({ type: "confirm", title: "Delete A", text: "A goes.", button: "Delete", danger: true, run: first });
    await nextTick();
    workspace.open({ type: "confirm", title: "Delete B", text: "B goes.", button: "Delete", danger: true, run: second });
    await nextTick();
    expect(wrapper.find("#dialog-title").text()).toBe("Delete B");
    await button("Delete").trigger("click");
    await flushPromises();
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
    expect(workspace.modal).toBeNull();
  });

  test("a failure stays in the dialog, closing waits for the operation, and confirming again retries", async () => {
    const { workspace } = await mountFrame();
    let finish!: (ok: boolean) => void;
    const run = vi.fn(
      () => new Promise<void>((ok, fail) => (finish = (good) => (good ? ok() : fail(new Error("Could not <b>save</b>."))))),
    );
    workspace.open({ type: "confirm", title: "Change currency", text: "Relabel?", button: "Change", run });
    await nextTick();
    expect(button("Change").classes()).toContain("primary");
    await button("Change").trigger("click");
    await nextTick();
    expect(button("Working…").attributes("disabled")).toBeDefined();
    // Escape and a second press do nothing while it runs.
    dialog().element.dispatchEvent(new Event("cancel", { cancelable: true }));
    await button("Working…").trigger("click");
    expect(workspace.modal).not.toBeNull();
    // A second Escape that the browser does not let the page cancel closes the
    // element itself: the running operation keeps its dialog open.
    dialog().element.removeAttribute("open");
    dialog().element.dispatchEvent(new Event("close"));
    expect(dialog().element.hasAttribute("open")).toBe(true);
    expect(workspace.modal).not.toBeNull();
    expect(run).toHaveBeenCalledOnce();

    finish(false);
    await flushPromises();
    const problem = wrapper.find(".problem");
    expect(problem.attributes("role")).toBe("alert");
    expect(problem.text()).toBe("Could not <b>save</b>.");
    expect(problem.find("b").exists()).toBe(false);
    expect(button("Change").attributes("disabled")).toBeUndefined();

    await button("Change").trigger("click");
    finish(true);
    await flushPromises();
    expect(run).toHaveBeenCalledTimes(2);
    expect(workspace.modal).toBeNull();
  });

  test("an operation that opens another dialog leaves that dialog open", async () => {
    const { workspace } = await mountFrame();
    workspace.open({
      type: "confirm",
      title: "Go on",
      text: "",
      button: "Go",
      run: () => workspace.open({ type: "category" }),
    });
    await nextTick();
    await button("Go").trigger("click");
    await flushPromises();
    expect(workspace.modal).toEqual({ type: "category" });
    expect(wrapper.find("#dialog-title").text()).toBe("Add category");
  });

  test("Escape and the backdrop close; clicks inside the box do not", async () => {
    const { workspace } = await mountFrame();
    workspace.open({ type: "confirm", title: "T", text: "x", button: "OK", run: () => {} });
    await nextTick();
    await wrapper.find(".dialog-body").trigger("click");
    expect(workspace.modal).not.toBeNull();
    await dialog().trigger("click");
    expect(workspace.modal).toBeNull();
    workspace.open({ type: "search" });
    await nextTick();
    dialog().element.dispatchEvent(new Event("cancel", { cancelable: true }));
    expect(workspace.modal).toBeNull();
    // A dialog the browser closed by itself empties the slot with it.
    workspace.open({ type: "search" });
    await nextTick();
    dialog().element.dispatchEvent(new Event("close"));
    expect(workspace.modal).toBeNull();
  });
});

describe("after a dialog", () => {
  const frameButton = (label: string) =>
    wrapper.findAll("button").find((b) => b.attributes("aria-label")?.startsWith(label) || b.text() === label)!;
  const closers: [string, (workspace: ReturnType<typeof useWorkspace>) => Promise<void>][] = [
    ["the Close button", async () => button("").trigger("click")],
    ["Escape", async () => void dialog().element.dispatchEvent(new Event("cancel", { cancelable: true }))],
    ["a hit that opens its entry, then Cancel", async (workspace) => {
      workspace.open({ type: "entry" });
      await nextTick();
      workspace.close();
    }],
  ];

  test.each(closers)("focus returns to the control that opened it: %s", async (_case, close) => {
    const { workspace } = await mountFrame();
    const opener = frameButton("Search transactions");
    (opener.element as HTMLElement).focus();
    await opener.trigger("click");
    await nextTick();
    expect(workspace.modal).toEqual({ type: "search" });
    await close(workspace);
    await nextTick();
    expect(workspace.modal).toBeNull();
    expect(document.activeElement).toBe(opener.element);
  });

  test("an opener that is gone once it closes leaves the focus on the main region", async () => {
    const { workspace } = await mountFrame();
    const opener = document.createElement("button");
    document.body.append(opener);
    opener.focus();
    workspace.open({ type: "confirm", title: "Delete", text: "x", button: "Delete", run: () => {} });
    await nextTick();
    opener.remove();
    workspace.close();
    await nextTick();
    expect(document.activeElement?.id).toBe("content");
  });

  test("the second click of a double click that closed it reaches nothing beneath", async () => {
    const { workspace } = await mountFrame();
    const beneath = vi.fn();
    const add = frameButton("Search transactions").element;
    add.addEventListener("click", beneath);
    workspace.open({ type: "confirm", title: "T", text: "x", button: "OK", run: () => {} });
    await nextTick();
    workspace.close();
    await nextTick();
    add.dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 2 }));
    expect(beneath).not.toHaveBeenCalled();
    add.dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 1 }));
    expect(beneath).toHaveBeenCalledOnce();
  });
});

describe("search", () => {
  async function withEntries(entries: Record<string, unknown>[]) {
    const env = await mountFrame();
    env.budget.commit({
      ...env.budget.data,
      transactions: entries.map((e, i) => ({
        id: "t" + i,
        type: "expense",
        category: "7",
        description: "",
        date: "2025-01-01",
        isRecurring: false,
        amount: 1,
        ...e,
      })) as never,
    });
    env.workspace.open({ type: "search" });
    await nextTick();
    return env;
  }
  const rows = () => wrapper.findAll(".hits .row").map((r) => r.find("b").text());
  async function type(text: string) {
    await wrapper.find("dialog input").setValue(text);
  }

  test("amounts match in their shortest form, and the line tells recent from matches", async () => {
    await withEntries([
      { description: "Lunch", amount: 12.5 },
      { description: "Laptop", amount: 1200, tags: ["work"] },
    ]);
    expect(wrapper.find("dialog small").text()).toBe("Recent transactions · up to 40 entries");
    await type("12.50");
    expect(rows()).toEqual([]);
    expect(wrapper.text()).toContain("No matching transactions.");
    await type("12.5");
    expect(rows()).toEqual(["Lunch"]);
    await type("1,200");
    expect(rows()).toEqual([]);
    await type("WORK");
    expect(rows()).toEqual(["Laptop"]);
    await type("   ");
    expect(wrapper.find("dialog small").text()).toBe("Matches across all months · up to 40 entries");
    expect(rows()).toHaveLength(2);
  });

  test("newest first, at most 40, a missing category reads Uncategorized, and a hit opens its edit form", async () => {
    const many = Array.from({ length: 45 }, (_, i) => ({
      description: "Entry " + i,
      date: `2025-02-${String((i % 28) + 1).padStart(2, "0")}`,
    }));
    const { workspace } = await withEntries([...many, { description: "", category: "gone", date: "2026-01-01" }]);
    expect(rows()).toHaveLength(40);
    expect(rows()[0]).toBe("Uncategorized");
    expect(wrapper.find(".hits .row small").text()).toBe("Jan 1, 2026 · Uncategorized");
    await type("uncategorized lunch");
    expect(rows()).toEqual([]);
    await type("entry 27 2025-02-28");
    expect(rows()).toEqual(["Entry 27"]);
    await wrapper.find(".hits .row").trigger("click");
    await nextTick();
    expect(workspace.modal).toMatchObject({ type: "entry", entry: { description: "Entry 27" } });
    expect(wrapper.find("#dialog-title").text()).toBe("Edit transaction");
  });
});
