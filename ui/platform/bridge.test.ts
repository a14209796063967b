import { afterEach, describe, expect, it, vi } from "vitest";
import {
  checkForUpdate,
  invoke,
  isDesktopShell,
  listen,
  notDesktopMessage,
  openDialog,
  openUrl,
  readTextFile,
  relaunch,
  saveDialog,
  writeTextFile,
} from "./bridge";

type Message = { cmd: string; args: Record<string, unknown> };
type Answer = (message: Message) => unknown;

interface FakeWindow {
  webkit: { messageHandlers: { plumo: { postMessage: (m: Message) => Promise<unknown> } } };
  __plumoEvent?: (message: unknown) => void;
}

/** Installs a bridge shaped like the native shell's; `answer` plays the native side. */
function installBridge(answer: Answer): { calls: Message[]; win: FakeWindow } {
  const calls: Message[] = [];
  const win: FakeWindow = {
    webkit: {
      messageHandlers: {
        plumo: {
          postMessage: (message) => {
            calls.push(structuredClone(message));
            return Promise.resolve().then(() => answer(message));
          },
        },
      },
    },
  };
  vi.stubGlobal("window", win);
  return { calls, win };
}

/** Delivers an event the way the native side does: JSON text parsed in the page. */
function emit(win: FakeWindow, event: string, payload: unknown): void {
  const message = JSON.stringify({ event, payload });
  if (win.__plumoEvent) win.__plumoEvent(JSON.parse(message));
}

const ok = (value: unknown) => ({ ok: true, value });

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("outside the desktop window", () => {
  it("is not the desktop shell and refuses every call", async () => {
    expect(typeof window).toBe("undefined");
    expect(isDesktopShell()).toBe(false);
    vi.stubGlobal("window", { webkit: { messageHandlers: { plumo: {} } } });
    expect(isDesktopShell()).toBe(false);
    const calls: (() => Promise<unknown>)[] = [
      () => invoke("ledger_read"),
      () => saveDialog({ defaultPath: "a.json" }),
      () => openDialog(),
      () => writeTextFile("/a.json", "{}"),
      () => readTextFile("/a.json"),
      () => listen("menu-event", () => {}),
      () => openUrl("https://example.org"),
      () => checkForUpdate(),
      () => relaunch(),
    ];
    for (const call of calls) await expect(call()).rejects.toThrow(notDesktopMessage);
  });
});

describe("invoke", () => {
  it("turns the native reply into a value or an error with the native text", async () => {
    const cases: [unknown, unknown, string | null][] = [
      [ok({ text: "a" }), { text: "a" }, null],
      [ok(null), null, null],
      [{ ok: true }, null, null],
      ['{"ok":true,"value":3}', 3, null],
      [{ ok: false, error: "Could not access the linked CSV. Check the folder and its permissions." }, null,
        "Could not access the linked CSV. Check the folder and its permissions."],
      [{ ok: false }, null, "The desktop app sent an unexpected reply. Restart Plumo Budget and try again."],
      [42, null, "The desktop app sent an unexpected reply. Restart Plumo Budget and try again."],
    ];
    for (const [reply, value, error] of cases) {
      const { calls } = installBridge(() => reply);
      const call = invoke("ledger_read", { path: "/tmp/x.csv" });
      if (error === null) await expect(call).resolves.toEqual(value);
      else await expect(call).rejects.toThrow(error);
      expect(calls).toEqual([{ cmd: "ledger_read", args: { path: "/tmp/x.csv" } }]);
    }
  });

  it("sends texts well-formed, as strict JSON needs them, whatever their depth", async () => {
    const { calls } = installBridge(() => ok(null));
    await invoke("ledger_write", { text: "a\ud800b", list: [{ ["k\udc00"]: "\udfff" }], n: 1, none: null });
    expect(calls[0].args).toEqual({ text: "a\uFFFDb", list: [{ "k\uFFFD": "\uFFFD" }], n: 1, none: null });
  });

  it("passes a rejected message on unchanged", async () => {
    installBridge(() => {
      throw new Error("Not allowed: plugin:window|close");
    });
    await expect(invoke("plugin:window|close")).rejects.toThrow("Not allowed: plugin:window|close");
  });
});

describe("commands", () => {
  it("send the bridge commands with their arguments and read the answers", async () => {
    const answers: Record<string, unknown> = {
      "plugin:dialog|save": "/home/u/plumo-budget-2026-01-05.json",
      "plugin:dialog|open": ["/a.png", "/b.png"],
      "plugin:fs|write_text_file": null,
      "plugin:fs|read_text_file": "{}",
      "plugin:opener|open_url": null,
      "plugin:process|restart": null,
    };
    const { calls } = installBridge((m) => ok(answers[m.cmd]));
    const cases: [() => Promise<unknown>, Message, unknown][] = [
      [
        () => saveDialog({ defaultPath: "plumo-budget-2026-01-05.json", filters: [{ name: "Plumo Budget", extensions: ["json"] }] }),
        { cmd: "plugin:dialog|save", args: { defaultPath: "plumo-budget-2026-01-05.json", filters: [{ name: "Plumo Budget", extensions: ["json"] }] } },
        "/home/u/plumo-budget-2026-01-05.json",
      ],
      [() => openDialog({ filters: [{ name: "CSV", extensions: ["csv"] }] }),
        { cmd: "plugin:dialog|open", args: { filters: [{ name: "CSV", extensions: ["csv"] }] } }, ["/a.png", "/b.png"]],
      [() => writeTextFile("/home/u/a.json", "{}\n"), { cmd: "plugin:fs|write_text_file", args: { path: "/home/u/a.json", text: "{}\n" } }, undefined],
      [() => writeTextFile("/home/u/a.json", "{}", "ab12"), { cmd: "plugin:fs|write_text_file", args: { path: "/home/u/a.json", text: "{}", expected: "ab12" } }, undefined],
      [() => readTextFile("/home/u/a.json"), { cmd: "plugin:fs|read_text_file", args: { path: "/home/u/a.json" } }, "{}"],
      [() => openUrl("https://example.org/help"), { cmd: "plugin:opener|open_url", args: { url: "https://example.org/help" } }, undefined],
      [() => relaunch(), { cmd: "plugin:process|restart", args: {} }, undefined],
    ];
    for (const [call, message, result] of cases) {
      calls.length = 0;
      expect(await call()).toEqual(result);
      expect(calls).toEqual([message]);
    }
  });

  it("checks for an update with the time-out and installs it with progress", async () => {
    let offered: unknown = null;
    const { calls, win } = installBridge((m) => {
      if (m.cmd === "plugin:event|listen") return ok(7);
      if (m.cmd === "plugin:updater|download_and_install") {
        emit(win, "updater-progress", { downloaded: 10, total: null });
        emit(win, "updater-progress", { downloaded: 30, total: 30 });
      }
      if (m.cmd === "plugin:updater|check") return ok(offered);
      return ok(null);
    });
    expect(await checkForUpdate()).toBeNull();
    expect(calls).toEqual([{ cmd: "plugin:updater|check", args: { timeout: 20000 } }]);

    offered = { version: "1.0.5", currentVersion: "1.0.4", body: "Fixes" };
    const update = await checkForUpdate();
    expect(update).toMatchObject({ version: "1.0.5", currentVersion: "1.0.4", body: "Fixes" });
    calls.length = 0;
    const progress: unknown[] = [];
    await update!.downloadAndInstall((p) => progress.push(p));
    expect(progress).toEqual([{ downloaded: 10, total: null }, { downloaded: 30, total: 30 }]);
    expect(calls.map((c) => c.cmd)).toEqual(["plugin:event|listen", "plugin:updater|download_and_install", "plugin:event|unlisten"]);
    expect(calls[1].args).toEqual({ version: "1.0.5" });
    expect(calls[2].args).toEqual({ event: "updater-progress", id: 7 });
  });

  it("fails an update install with the updater's message", async () => {
    installBridge((m) =>
      m.cmd === "plugin:updater|check" ? ok({ version: "1.0.5", currentVersion: "1.0.4" })
        : m.cmd === "plugin:updater|download_and_install" ? { ok: false, error: "The signature does not name version 1.0.5." }
        : ok(1),
    );
    const update = await checkForUpdate();
    await expect(update!.downloadAndInstall()).rejects.toThrow("The signature does not name version 1.0.5.");
  });
});

describe("events", () => {
  it("delivers each event once to the handlers of its name until the subscription ends", async () => {
    let nextId = 40;
    const { calls, win } = installBridge((m) => {
      if (m.cmd === "plugin:event|listen") {
        // An event sent before the reply reaches the page must not be lost.
        if (m.args.event === "menu-event") setTimeout(() => emit(win, "menu-event", "menu-export"));
        return new Promise((resolve) => setTimeout(() => resolve(ok(nextId++)), 5));
      }
      return ok(null);
    });
    const menu: unknown[] = [];
    const other: unknown[] = [];
    const stopMenu = await listen<string>("menu-event", (id) => menu.push(id));
    const stopOther = await listen("updater-progress", (p) => other.push(p));
    expect(menu).toEqual(["menu-export"]);

    emit(win, "menu-event", "menu-add-expense");
    emit(win, "menu-event", "menu-about");
    win.__plumoEvent?.("not an event");
    win.__plumoEvent?.({ payload: "no name" });
    expect(menu).toEqual(["menu-export", "menu-add-expense", "menu-about"]);
    expect(other).toEqual([]);

    calls.length = 0;
    stopMenu();
    stopMenu();
    emit(win, "menu-event", "menu-preferences");
    expect(menu).toHaveLength(3);
    await Promise.resolve();
    expect(calls).toEqual([{ cmd: "plugin:event|unlisten", args: { event: "menu-event", id: 40 } }]);
    stopOther();
  });

  it("keeps delivering to other handlers when one throws, and leaves no handler after a refused listen", async () => {
    const { win } = installBridge((m) =>
      m.cmd === "plugin:event|listen" && m.args.event === "refused" ? { ok: false, error: "Not allowed" } : ok(1),
    );
    const seen: unknown[] = [];
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const stopA = await listen("menu-event", () => {
      throw new Error("boom");
    });
    const stopB = await listen("menu-event", (p) => seen.push(p));
    emit(win, "menu-event", "menu-import");
    expect(seen).toEqual(["menu-import"]);
    expect(error).toHaveBeenCalledTimes(1);

    const refused: unknown[] = [];
    await expect(listen("refused", (p) => refused.push(p))).rejects.toThrow("Not allowed");
    emit(win, "refused", 1);
    expect(refused).toEqual([]);
    stopA();
    stopB();
    error.mockRestore();
  });
});
