// What the desktop's assistant panel shows for each client, from the dashboard
// the native side reports: labels, order, the connect button's label and when
// it may be pressed. The Vue panel only renders these.
import type { AccessMode } from "./manualSetup";

export type ClientKey = "codex" | "claude" | "cursor" | "gemini" | "claudeCode";

export interface ClientStatus {
  client: ClientKey;
  detected: boolean;
  managed: boolean;
  blocked: boolean;
  mode: AccessMode | null;
  issue: string | null;
}

export interface Dashboard {
  clients: ClientStatus[];
  node: boolean;
}

export const clientLabels: Record<ClientKey, string> = {
  codex: "ChatGPT desktop / Codex",
  claude: "Claude Desktop",
  cursor: "Grok Build / Cursor",
  gemini: "Gemini CLI",
  claudeCode: "Claude Code",
};

export const modeChoices: { mode: AccessMode; label: string }[] = [
  { mode: "summary", label: "Read the saved summary only" },
  { mode: "read", label: "Read my full linked budget" },
  { mode: "edit", label: "Read and edit my linked budget" },
];

export const configuredLabels: Record<AccessMode, string> = {
  summary: "Saved summary",
  read: "Read full budget",
  edit: "Read and edit budget",
};

export const settingsFallback = "Could not access the client settings. Try refreshing.";
export const refreshAfterChange = "Refresh apps to check the current setup.";

export function clientLabel(key: string): string {
  return (clientLabels as Record<string, string>)[key] ?? key;
}

/** Detected or managed clients first, each group in the dashboard's order. */
export function orderedClients(clients: ClientStatus[]): ClientStatus[] {
  const known = (c: ClientStatus) => c.detected || c.managed;
  return [...clients.filter(known), ...clients.filter((c) => !known(c))];
}

export function clientState(c: ClientStatus): string {
  if (c.mode) return "Configured · " + configuredLabels[c.mode];
  if (c.managed) return "Check setup";
  return c.detected ? "Available" : "Not detected";
}

export function connectLabel(c: ClientStatus, chosen: AccessMode, working: boolean): string {
  if (working) return "Working…";
  if (!c.managed) return "Connect";
  if (c.mode !== chosen) return "Update access";
  return chosen === "summary" ? "Refresh summary" : "Reconnect";
}

/** Connecting needs Node, and for full access a linked file that is ready. */
export function canConnect(dashboard: Dashboard | null, chosen: AccessMode, fileReady: boolean): boolean {
  return !!dashboard?.node && (chosen === "summary" || fileReady);
}

export function connectDisabled(c: ClientStatus, possible: boolean, busy: boolean): boolean {
  return busy || !possible || c.blocked || !(c.detected || c.managed);
}

/** The text a failed native call shows: its own message, or the fallback. */
export function failureText(error: unknown): string {
  return typeof error === "string" && error !== "" ? error : settingsFallback;
}
