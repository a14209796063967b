// What the tool modules get from the server that registers them: the access
// settled at start-up, the clock, and the one way to register a tool. The
// server sits above the tool modules; they know it only through this shape.

import { formatIsoDate } from "../ui/core/dates";
import type { z } from "../ui/core/rules";
import type { Access } from "./startup";

/** Milliseconds since the epoch; the preview and undo expiry and "today" follow it. */
export type Clock = () => number;

/** What every tool of one server shares. */
export interface ToolContext {
  access: Access;
  clock: Clock;
  register<S extends z.ZodObject>(
    name: string,
    description: string,
    input: S | null,
    handler: (args: z.output<S>) => Promise<unknown>,
    destructive?: boolean,
  ): void;
}

/** Today in the local time zone, by the server's clock. */
export function todayFrom(clock: Clock): string {
  return formatIsoDate(new Date(clock()));
}
