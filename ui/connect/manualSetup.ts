// The hand-made connector setup of the Personal AI screen: from the folder and
// CSV path the user typed, the arguments the connector is started with and the
// configuration text for each kind of client. The text is generated, never
// assembled by hand, so a quote, backslash or non-ASCII letter in a path reads
// back as exactly that path in every form.

export type AccessMode = "summary" | "read" | "edit";
export type ConfigForm = "toml" | "json" | "vscode";

export const configForms: { form: ConfigForm; label: string }[] = [
  { form: "toml", label: "ChatGPT desktop or Codex · config.toml" },
  { form: "json", label: "Claude, Cursor, Grok Build or Gemini CLI · JSON" },
  { form: "vscode", label: "VS Code · mcp.json" },
];

export const manualModes: { mode: AccessMode; label: string }[] = [
  { mode: "summary", label: "Read my saved summary" },
  { mode: "read", label: "Read my full budget CSV" },
  { mode: "edit", label: "Read and edit my budget CSV" },
];

// Placeholders for the user to replace; this program's desktop build is for Linux.
export const windowsPlaceholder = "C:\\Users\\YOUR_NAME\\Downloads";
export const unixPlaceholder = "/home/YOUR_NAME/Downloads";

export const fullPathsHint = "Use full paths on this computer, including the CSV filename.";
export const revokeHint =
  "Changing this example or disconnecting a file from Budget does not revoke an installed connector. Remove its configuration and restart the client to stop access.";

export interface ManualInput {
  folderText: string;
  csvText: string;
  mode: AccessMode;
  /** The name of the linked CSV file, or null when none is linked. */
  linkedName: string | null;
  /** Whether the browser reports Windows. */
  windows: boolean;
}

export interface ManualSetup {
  folder: string;
  /** The default CSV path, shown as the input's placeholder. */
  defaultCsv: string;
  args: string[];
  folderValid: boolean;
  csvValid: boolean;
  canCopy: boolean;
  hint: string;
}

const absoluteStart = /^(?:\/|[A-Za-z]:[\\/])/;

/** The folder without its trailing separators: "" for the root folder "/",
 *  the placeholder only when nothing was entered. */
export function folderOf(text: string, windows: boolean): string {
  const t = text.trim();
  if (!t) return windows ? windowsPlaceholder : unixPlaceholder;
  return t.replace(/[\\/]+$/, "");
}

export function isValidFolder(text: string): boolean {
  const t = text.trim();
  return absoluteStart.test(t) && !/[\r\n]/.test(t);
}

export function isValidCsvPath(text: string): boolean {
  const t = text.trim();
  const start = absoluteStart.exec(t);
  return !!start && t.length > start[0].length && !/[\r\n]/.test(t) && /\.csv$/i.test(t);
}

export function manualSetup(input: ManualInput): ManualSetup {
  const folder = folderOf(input.folderText, input.windows);
  const sep = (folder || input.folderText).includes("\\") ? "\\" : "/";
  const folderPath = folder + sep;
  const defaultCsv = folderPath + (input.linkedName ?? "Plumo Budget.csv");
  const csv = input.csvText.trim() || defaultCsv;
  const args = [folderPath + "plumobudget-mcp.cjs"];
  if (input.mode === "summary") args.push(folderPath + "plumo-summary.json");
  else args.push("--ledger", csv);
  if (input.mode === "edit") args.push("--write");

  const folderValid = isValidFolder(input.folderText);
  const csvValid = isValidCsvPath(input.csvText);
  const needsCsv = input.mode !== "summary";
  const folderWrong = input.folderText.trim() !== "" && !folderValid;
  return {
    folder,
    defaultCsv,
    args,
    folderValid,
    csvValid,
    canCopy: folderValid && (!needsCsv || csvValid),
    hint: folderWrong || (needsCsv && !csvValid) ? fullPathsHint : revokeHint,
  };
}

// JSON string escapes are TOML basic-string escapes too, except that TOML wants
// DEL escaped and has no escape for a lone surrogate (which no real path holds).
function tomlArray(args: string[]): string {
  return JSON.stringify(args.map((a) => a.toWellFormed())).replace(/\u007f/g, "\\u007F");
}

export function configText(form: ConfigForm, args: string[]): string {
  switch (form) {
    case "toml":
      return ["[mcp_servers.plumobudget]", 'command = "node"', "args = " + tomlArray(args)].join("\n");
    case "json":
      return JSON.stringify({ mcpServers: { plumobudget: { command: "node", args } } }, null, 2);
    case "vscode":
      return JSON.stringify({ servers: { plumobudget: { type: "stdio", command: "node", args } } }, null, 2);
  }
}
