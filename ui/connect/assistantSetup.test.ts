import { describe, expect, it } from "vitest";
import { canConnect, clientState, connectDisabled, connectLabel, failureText, orderedClients, type ClientStatus } from "./assistantSetup";

const client = (over: Partial<ClientStatus>): ClientStatus => ({
  client: "codex", detected: false, managed: false, blocked: false, mode: null, issue: null, ...over,
});

describe("assistant panel rules", () => {
  it.each([
    // configured mode, chosen mode, label
    [null, "summary", "Connect"],
    ["read", "summary", "Update access"],
    ["read", "read", "Reconnect"],
    ["summary", "summary", "Refresh summary"],
    ["edit", "read", "Update access"],
  ] as const)("configured %s, chosen %s: %s", (mode, chosen, label) => {
    expect(connectLabel(client({ managed: mode !== null, detected: true, mode }), chosen, false)).toBe(label);
  });

  it("shows Working… while the client's own operation runs", () => {
    expect(connectLabel(client({ managed: true, mode: "read" }), "read", true)).toBe("Working…");
  });

  it("needs Node, and a ready file for full access", () => {
    const dash = (node: boolean) => ({ node, clients: [] });
    expect(canConnect(dash(true), "summary", false)).toBe(true);
    expect(canConnect(dash(true), "read", false)).toBe(false);
    expect(canConnect(dash(true), "edit", true)).toBe(true);
    expect(canConnect(dash(false), "summary", true)).toBe(false);
    expect(canConnect(null, "summary", true)).toBe(false);
  });

  it.each([
    [{ detected: true }, true, false, false],
    [{ detected: true }, false, false, true],
    [{ detected: true }, true, true, true],
    [{ detected: true, blocked: true }, true, false, true],
    [{}, true, false, true],
    [{ managed: true }, true, false, false],
  ] as const)("client %j, possible %s, busy %s: disabled %s", (over, possible, busy, disabled) => {
    expect(connectDisabled(client(over), possible, busy)).toBe(disabled);
  });

  it("orders known clients first and states each one", () => {
    const list = [
      client({ client: "codex" }),
      client({ client: "claude", managed: true }),
      client({ client: "cursor" }),
      client({ client: "gemini", detected: true, managed: true, mode: "edit" }),
      client({ client: "claudeCode", detected: true }),
    ];
    expect(orderedClients(list).map((c) => c.client)).toEqual(["claude", "gemini", "claudeCode", "codex", "cursor"]);
    expect(list.map(clientState)).toEqual(["Not detected", "Check setup", "Not detected", "Configured · Read and edit budget", "Available"]);
  });

  it("shows a native message unchanged and anything else as the fallback", () => {
    expect(failureText("Node.js 22 or newer is required.")).toBe("Node.js 22 or newer is required.");
    expect(failureText(new Error("x"))).toBe("Could not access the client settings. Try refreshing.");
  });
});
