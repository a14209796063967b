// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { nextTick, ref } from "vue";
import { flushPromises } from "@vue/test-utils";
import { createEmptyLedger, type Transaction } from "../core/records";
import SettingsScreen from "./SettingsScreen.vue";
import { cleanUp, mountWithStores, type Mounted } from "./testdata/withStores";

let m: Mounted | undefined;
afterEach(() => {
  cleanUp(m);
  m = undefined;
  delete (window as { webkit?: unknown }).webkit;
});

type Reply = { ok: true; value: unknown } | { ok: false; error: string };
/** A desktop bridge answering each command from the table; records every call. */
function fakeBridge(answers: Record<string, Reply | (() => Promise<Reply>)>) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  (window as { webkit?: unknown }).webkit = {
    messageHandlers: {
      plumo: {
        postMessage: async (message: { cmd: string; args: Record<string, unknown> }) => {
          calls.push(message);
          const answer = answers[message.cmd];
          if (!answer) return { ok: false, error: "not granted" };
          return typeof answer === "function" ? answer() : answer;
        },
      },
    },
  };
  return calls;
}

const rent: Transaction = {
  id: "t1", date: "2025-06-01", type: "expense", amount: 900, category: "5", description: "Rent", isRecurring: false,
};

async function mountSettings(currency = "USD") {
  const base = createEmptyLedger();
  m = await mountWithStores(SettingsScreen, {
    today: "2025-06-18",
    ledger: { ...base, transactions: [rent], settings: { ...base.settings, currency } },
    provide: { theme: { mode: ref("system"), palette: ref("macos-system"), chrome: ref("native-glass"), dispose() {} } },
  });
  return m;
}
const dialog = () => m!.wrapper.find("dialog");
const buttonNamed = (text: string) => m!.wrapper.findAll("button").find((b) => b.text() === text);
const status = () => m!.wrapper.find('[role="status"]');
async function settle() {
  await flushPromises();
  await nextTick();
}

describe("display currency", () => {
  it("asks before relabelling and changes only the currency", async () => {
    await mountSettings();
    const currency = m!.wrapper.findAll("select").find((s) => s.element.value === "USD")!;
    expect(currency.findAll("option")).toHaveLength(20);
    expect(currency.find('option[value="EUR"]').text()).toBe("EUR · Euro");

    await currency.setValue("EUR");
    await nextTick();
    expect((currency.element as HTMLSelectElement).value).toBe("USD");
    expect(dialog().find("#dialog-title").text()).toBe("Use EUR for this budget?");
    expect(dialog().text()).toContain("No exchange rate or conversion will be applied");
    await buttonNamed("Cancel")!.trigger("click");
    await nextTick();
    expect(m!.budget.settings.currency).toBe("USD");

    await currency.setValue("EUR");
    await nextTick();
    const use = buttonNamed("Use EUR")!;
    expect(use.classes()).toContain("primary");
    await use.trigger("click");
    await settle();
    expect(m!.budget.settings.currency).toBe("EUR");
    expect(m!.budget.transactions).toEqual([rent]);
    expect(m!.workspace.money(900)).toBe("€900.00");
    expect((currency.element as HTMLSelectElement).value).toBe("EUR");

    await currency.setValue("EUR");
    await nextTick();
    expect(m!.workspace.modal).toBeNull();
  });

  it("adds an unlisted budget currency at the end", async () => {
    await mountSettings("JPY");
    const currency = m!.wrapper.findAll("select").find((s) => s.element.value === "JPY")!;
    const options = currency.findAll("option");
    expect(options).toHaveLength(21);
    expect(options[20].attributes("value")).toBe("JPY");
  });
});

describe("updates", () => {
  it("shows the browser notes and no update button outside the desktop app", async () => {
    await mountSettings();
    expect(buttonNamed("Check for updates")).toBeUndefined();
    expect(m!.wrapper.text()).toContain("Install from your browser’s menu");
    expect(m!.wrapper.text()).toContain("Plumo Budget 1.0.4");
  });

  it("reports the latest version, and a failed check without a dialog", async () => {
    const calls = fakeBridge({ "plugin:updater|check": { ok: true, value: null } });
    await mountSettings();
    await buttonNamed("Check for updates")!.trigger("click");
    expect(status().text()).toBe("Checking for a signed update…");
    expect(buttonNamed("Check for updates")!.attributes("disabled")).toBeDefined();
    await vi.waitFor(() => expect(status().text()).toBe("You have the latest version."));
    expect(buttonNamed("Check for updates")!.attributes("disabled")).toBeUndefined();
    expect(calls).toEqual([{ cmd: "plugin:updater|check", args: { timeout: 20000 } }]);

    fakeBridge({ "plugin:updater|check": { ok: false, error: "The request timed out." } });
    await buttonNamed("Check for updates")!.trigger("click");
    await vi.waitFor(() => expect(status().text()).toBe("Unable to check for updates. Try again when you’re online."));
    expect(m!.workspace.modal).toBeNull();

    // A build without the maker's key says so, instead of "try again online".
    const notInThisBuild = "Updates are not installed by this build. Get new versions from the Plumo Budget website.";
    fakeBridge({ "plugin:updater|check": { ok: false, error: notInThisBuild } });
    await buttonNamed("Check for updates")!.trigger("click");
    await vi.waitFor(() => expect(status().text()).toBe(notInThisBuild));
    expect(m!.workspace.modal).toBeNull();
  });

  it("offers an update, shows an install failure in the dialog, then installs and restarts", async () => {
    let install: Reply = { ok: false, error: "The release signature does not name version 1.0.5." };
    const calls = fakeBridge({
      "plugin:updater|check": { ok: true, value: { version: "1.0.5", currentVersion: "1.0.4" } },
      "plugin:updater|download_and_install": () => Promise.resolve(install),
      "plugin:event|listen": { ok: true, value: 1 },
      "plugin:event|unlisten": { ok: true, value: null },
      "plugin:process|restart": { ok: false, error: "Could not restart. Quit and reopen Plumo Budget." },
    });
    await mountSettings();
    await buttonNamed("Check for updates")!.trigger("click");
    await vi.waitFor(() => expect(status().text()).toBe("Version 1.0.5 is available."));
    await settle();
    expect(buttonNamed("Check for updates")!.attributes("disabled")).toBeUndefined();
    expect(dialog().find("#dialog-title").text()).toBe("Install Plumo Budget 1.0.5?");
    expect(dialog().text()).toContain("Save a backup before installing. The app will restart when the update is ready.");

    await buttonNamed("Install and restart")!.trigger("click");
    await vi.waitFor(() => expect(dialog().find(".problem").text()).toBe("The release signature does not name version 1.0.5."));
    expect(status().text()).toBe("Version 1.0.5 is available.");
    expect(calls.some((c) => c.cmd === "plugin:process|restart")).toBe(false);

    install = { ok: true, value: null };
    await buttonNamed("Install and restart")!.trigger("click");
    await vi.waitFor(() => expect(calls.at(-1)!.cmd).toBe("plugin:process|restart"));
    await settle();
    expect(calls.filter((c) => c.cmd === "plugin:updater|download_and_install").at(-1)!.args).toEqual({ version: "1.0.5" });
    expect(calls.at(-1)!.cmd).toBe("plugin:process|restart");
    expect(dialog().find(".problem").text()).toBe("Could not restart. Quit and reopen Plumo Budget.");
  });

  it("leaves a dialog opened during the check in place", async () => {
    let answer!: (reply: Reply) => void;
    fakeBridge({ "plugin:updater|check": () => new Promise<Reply>((resolve) => (answer = resolve)) });
    await mountSettings();
    await buttonNamed("Check for updates")!.trigger("click");
    const other = { type: "confirm" as const, title: "Use EUR for this budget?", text: "", button: "Use EUR", run() {} };
    m!.workspace.open(other);
    answer({ ok: true, value: { version: "1.0.5", currentVersion: "1.0.4" } });
    await vi.waitFor(() => expect(status().text()).toBe("Version 1.0.5 is available."));
    await settle();
    expect(m!.workspace.modal).toBe(other);
  });
});
