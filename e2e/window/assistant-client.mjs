// Starts the connector exactly as the assistant client's configuration entry
// says (its command and arguments) and checks what a client with that access
// sees. Usage: node assistant-client.mjs <settings.json> <expected mode>
import { readFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [settingsPath, mode] = process.argv.slice(2);
const entry = JSON.parse(readFileSync(settingsPath, "utf8")).mcpServers.plumobudget;
const client = new Client({ name: "window-test", version: "1" });
await client.connect(new StdioClientTransport({ command: entry.command, args: entry.args, stderr: "ignore" }));
const problems = [];
try {
  const tools = (await client.listTools()).tools.map((t) => t.name);
  const editing = tools.includes("preview_budget_changes");
  if (!tools.includes("get_budget_summary")) problems.push("no summary tool: " + tools);
  if ((mode === "read") !== tools.includes("find_budget_transactions")) problems.push(`${mode} mode offers ${tools}`);
  if (editing) problems.push("read access offers editing");
  const summary = await client.callTool({ name: "get_budget_summary", arguments: {} });
  if (summary.isError) problems.push("summary failed: " + JSON.stringify(summary.content));
  if (mode === "read") {
    const found = await client.callTool({ name: "find_budget_transactions", arguments: {} });
    if (found.isError) problems.push("find failed: " + JSON.stringify(found.content));
  }
} finally {
  await client.close();
}
if (problems.length) {
  console.error(problems.join("\n"));
  process.exit(1);
}
