// The connector's entry: the bundle "plumobudget-mcp.cjs". Started as the main
// script it settles its access from the command line, serves the protocol on
// standard input and output and writes start-up failures to standard error.
// Loaded as a module it only exports the factory, so tests build servers in
// process; nothing here reads an environment variable.

import { constants } from "node:os";
import type { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";
import { startupMessages } from "./errors";
import { abandonWrites, writesSettled } from "./fileAccess";
import { LineGuard } from "./stdinGuard";
import { resolveAccess, StartupError, type Mode } from "./startup";
import type { Clock } from "./toolContext";
import { buildServer } from "./toolServer";

export { StartupError, type Mode, type Clock };

export interface ConnectorOptions {
  /** The served file: the ledger CSV, or the summary JSON in summary mode. */
  path?: string;
  mode?: Mode;
  /** Start from the access grant beside this script path instead, as "--managed" does. */
  managedScript?: string;
  clock?: Clock;
}

function argumentsFor(options: ConnectorOptions): string[] {
  if (options.managedScript !== undefined) return ["--managed"];
  const path = options.path ?? "";
  if (options.mode === "read") return ["--ledger", path];
  if (options.mode === "edit") return ["--ledger", path, "--write"];
  return [path];
}

/**
 * A server with the tools of the mode, not yet connected. Fails with a
 * `StartupError` where the command line would end with status 1.
 */
export async function createConnectorServer(options: ConnectorOptions): Promise<McpServer> {
  const access = await resolveAccess(argumentsFor(options), options.managedScript ?? "");
  return buildServer(access, options.clock);
}

function fail(message: string): never {
  process.stderr.write(message + "\n");
  process.exit(1);
}

async function main(): Promise<void> {
  let server: McpServer;
  try {
    server = buildServer(await resolveAccess(process.argv.slice(2), process.argv[1] ?? ""));
  } catch (error) {
    fail(error instanceof StartupError ? error.message : startupMessages.usage);
  }

  // A signal abandons any write under way, removing this process's own lock and
  // temporary file; a client ends its server this way.
  for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"] as const) {
    process.on(signal, () => {
      abandonWrites();
      process.exit(128 + constants.signals[signal]);
    });
  }
  process.stdout.on("error", () => {
    abandonWrites();
    process.exit(1);
  });

  let stopping = false;
  const guard = new LineGuard(() => {
    if (stopping) return;
    stopping = true;
    process.stdin.unpipe(guard);
    process.stdin.pause();
    void server.close().then(writesSettled).then(() => process.exit(1));
  });
  process.stdin.pipe(guard);
  // The guard is the only bound on a waiting line.
  const transport = new StdioServerTransport(guard, process.stdout, { maxBufferSize: Number.POSITIVE_INFINITY });
  try {
    await server.connect(transport);
  } catch {
    fail(startupMessages.noConnection);
  }
  // When standard input ends, the calls under way finish (a write removes its
  // lock on the way out) and the process ends, as nothing else holds it open.
}

if (typeof require !== "undefined" && typeof module !== "undefined" && require.main === module) void main();
