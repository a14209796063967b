import { afterEach, describe, expect, it, vi } from "vitest";
import { downloadFile, saveFile } from "./files";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function fakeDocument() {
  const events: string[] = [];
  const link = {
    href: "",
    download: "",
    style: { display: "" },
    click: () => events.push(`click ${link.download} ${link.href}`),
    remove: () => events.push("remove"),
  };
  const doc = {
    createElement: (tag: string) => (events.push(`create ${tag}`), link),
    body: { appendChild: () => events.push("append") },
  };
  vi.stubGlobal("document", doc);
  return { events, link };
}

describe("saveFile", () => {
  it("asks for a path with the Plumo Budget filter and writes the text there", async () => {
    const cases: [string, unknown, boolean, string[]][] = [
      ["plumo-budget-2026-01-05.json", "/home/u/b.json", true, ["plugin:dialog|save json", "plugin:fs|write_text_file /home/u/b.json"]],
      ["transactions-2026-01-05.csv", null, false, ["plugin:dialog|save csv"]],
    ];
    for (const [name, chosen, result, expected] of cases) {
      const seen: string[] = [];
      vi.stubGlobal("window", {
        webkit: {
          messageHandlers: {
            plumo: {
              postMessage: async ({ cmd, args }: { cmd: string; args: any }) => {
                if (cmd === "plugin:dialog|save") {
                  expect(args.defaultPath).toBe(name);
                  expect(args.filters).toHaveLength(1);
                  expect(args.filters[0].name).toBe("Plumo Budget");
                  seen.push(`${cmd} ${args.filters[0].extensions.join()}`);
                  return { ok: true, value: chosen };
                }
                expect(args.text).toBe("text ☂");
                seen.push(`${cmd} ${args.path}`);
                return { ok: true, value: null };
              },
            },
          },
        },
      });
      expect(await saveFile("text ☂", name)).toBe(result);
      expect(seen).toEqual(expected);
    }
  });

  it("passes a failed write on unchanged", async () => {
    vi.stubGlobal("window", {
      webkit: {
        messageHandlers: {
          plumo: {
            postMessage: async ({ cmd }: { cmd: string }) =>
              cmd === "plugin:dialog|save" ? { ok: true, value: "/ro/b.json" } : { ok: false, error: "Permission denied" },
          },
        },
      },
    });
    await expect(saveFile("{}", "b.json")).rejects.toThrow("Permission denied");
  });

  it("downloads in a plain browser and releases the object address after a second", async () => {
    vi.useFakeTimers();
    const { events } = fakeDocument();
    const blobs: Blob[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((b) => (blobs.push(b as Blob), "blob:plumo/1"));
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    expect(await saveFile("a,b", "schedules.csv", "text/csv")).toBe(true);
    expect(events).toEqual(["create a", "append", "click schedules.csv blob:plumo/1", "remove"]);
    expect(blobs[0].type).toBe("text/csv;charset=utf-8;");
    expect(await blobs[0].text()).toBe("a,b");
    vi.advanceTimersByTime(999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith("blob:plumo/1");
  });

  it("downloads JSON by default from saveFile and CSV by default from downloadFile", () => {
    fakeDocument();
    const types: string[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((b) => (types.push((b as Blob).type), "blob:x"));
    vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    void saveFile("{}", "b.json");
    downloadFile("x", "x.csv");
    expect(types).toEqual(["application/json;charset=utf-8;", "text/csv;charset=utf-8;"]);
  });

  it("does nothing without a document", () => {
    expect(() => downloadFile("x", "x.csv")).not.toThrow();
  });
});
