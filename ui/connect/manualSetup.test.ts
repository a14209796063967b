import { describe, expect, it } from "vitest";
import { parse as parseToml } from "smol-toml";
import { configText, fullPathsHint, manualSetup, revokeHint, type ManualInput } from "./manualSetup";

const base: ManualInput = { folderText: "", csvText: "", mode: "summary", linkedName: null, windows: false };
const setup = (over: Partial<ManualInput>) => manualSetup({ ...base, ...over });

describe("manual connector arguments", () => {
  it.each([
    ["placeholder folder", {}, ["/home/YOUR_NAME/Downloads/plumobudget-mcp.cjs", "/home/YOUR_NAME/Downloads/plumo-summary.json"]],
    ["Windows placeholder", { windows: true }, ["C:\\Users\\YOUR_NAME\\Downloads\\plumobudget-mcp.cjs", "C:\\Users\\YOUR_NAME\\Downloads\\plumo-summary.json"]],
    ["trailing slashes trimmed", { folderText: "  /srv/ai//  " }, ["/srv/ai/plumobudget-mcp.cjs", "/srv/ai/plumo-summary.json"]],
    ["backslash folder keeps backslashes", { folderText: "D:\\Tools\\AI\\" , mode: "read", linkedName: "Home.csv" },
      ["D:\\Tools\\AI\\plumobudget-mcp.cjs", "--ledger", "D:\\Tools\\AI\\Home.csv"]],
    ["read uses the typed CSV", { folderText: "/a", csvText: " /b/Budget.CSV ", mode: "read" }, ["/a/plumobudget-mcp.cjs", "--ledger", "/b/Budget.CSV"]],
    ["the root folder is a folder, not the placeholder", { folderText: "/" }, ["/plumobudget-mcp.cjs", "/plumo-summary.json"]],
    ["edit ends with --write", { folderText: "/a", mode: "edit" }, ["/a/plumobudget-mcp.cjs", "--ledger", "/a/Plumo Budget.csv", "--write"]],
  ] as [string, Partial<ManualInput>, string[]][])("%s", (_name, over, args) => {
    expect(setup(over).args).toEqual(args);
  });

  it.each([
    // folder, csv, mode, can copy, hint
    ["", "", "summary", false, revokeHint],
    ["relative/dir", "", "summary", false, fullPathsHint],
    ["/home/me/ai", "", "summary", true, revokeHint],
    ["/home/me/ai", "", "read", false, fullPathsHint],
    ["/home/me/ai", "/home/me/b.txt", "edit", false, fullPathsHint],
    ["/home/me/ai", "/", "read", false, fullPathsHint],
    ["/home/me/ai", "/.csv", "read", true, revokeHint],
    ["C:/ai", "c:\\x\\Budget.Csv", "edit", true, revokeHint],
    ["/home/me/a\nb", "", "summary", false, fullPathsHint],
  ] as const)("folder %j csv %j mode %s: copy %s", (folderText, csvText, mode, canCopy, hint) => {
    const s = setup({ folderText, csvText, mode });
    expect(s.canCopy).toBe(canCopy);
    expect(s.hint).toBe(hint);
  });
});

describe("configuration texts read back as the paths given", () => {
  const hostile = [
    "/home/me/Zoë's \"AI\" tools/plumobudget-mcp.cjs",
    "C:\\Users\\Ana\\Büdget\\tab\there",
    "/tmp/del\u007fchar/😀 émoji",
  ];
  it("TOML", () => {
    const text = configText("toml", hostile);
    expect(text.split("\n").slice(0, 2)).toEqual(["[mcp_servers.plumobudget]", 'command = "node"']);
    expect(parseToml(text)).toEqual({ mcp_servers: { plumobudget: { command: "node", args: hostile } } });
  });
  it("JSON and VS Code", () => {
    expect(JSON.parse(configText("json", hostile))).toEqual({ mcpServers: { plumobudget: { command: "node", args: hostile } } });
    const vscode = configText("vscode", hostile);
    expect(vscode).toContain('\n  "servers": {\n    "plumobudget": {\n      "type": "stdio"');
    expect(JSON.parse(vscode)).toEqual({ servers: { plumobudget: { type: "stdio", command: "node", args: hostile } } });
  });
});
