// The engine behind the record rules. zod applies the declarations; this module fixes
// its configuration and turns its results into plain issue lists.
//
// zod must never compile validators with `new Function`: the page's content security
// policy forbids evaluated code. The setting is read when a schema is built, so every
// schema module imports zod from here, which guarantees the order.

import { config, z } from "zod";

config({ jitless: true });

export { z };
// The pieces the record rules are declared with, each on its own, so that a bundle
// that needs only these does not carry (and start) the whole of zod.
export { array, boolean, discriminatedUnion, enum as oneOf, int, literal, number, object, preprocess, string } from "zod";

/** One failed check: where it failed, from the value given to the rules, and why. */
export interface ValidationIssue {
  path: (string | number)[];
  message: string;
}

export type RuleResult<T> = { ok: true; value: T } | { ok: false; issues: ValidationIssue[] };

/** Anything that applies a declaration: a zod schema of this project. */
export interface RuleSet<T> {
  safeParse(value: unknown): { success: true; data: T } | { success: false; error: { issues: readonly z.core.$ZodIssue[] } };
}

function toIssue(issue: z.core.$ZodIssue): ValidationIssue {
  return {
    path: issue.path.map((key) => (typeof key === "symbol" ? String(key) : key)),
    message: issue.message,
  };
}

/**
 * Applies a rule set to an untyped value: the normalised value (a new one; the input
 * is never changed) or every issue in the order found.
 */
export function applyRules<T>(rules: RuleSet<T>, value: unknown): RuleResult<T> {
  const result = rules.safeParse(value);
  if (result.success) return { ok: true, value: result.data };
  return { ok: false, issues: result.error.issues.map(toIssue) };
}

/** The path as written in messages: members and 0-based positions joined by ".". */
export function issuePathText(path: readonly (string | number)[]): string {
  return path.join(".");
}

/** "path — message", or the message alone for the value itself. */
export function describeIssue(issue: ValidationIssue): string {
  const path = issuePathText(issue.path);
  return path ? path + " \u2014 " + issue.message : issue.message;
}

/** A failure that carries every issue; its text names each one in order. */
export class RuleViolation extends Error {
  readonly issues: ValidationIssue[];

  constructor(issues: ValidationIssue[]) {
    super(issues.map(describeIssue).join("; "));
    this.name = "RuleViolation";
    this.issues = issues;
  }
}

/** Applies a rule set and returns the normalised value, or throws a `RuleViolation`. */
export function requireRules<T>(rules: RuleSet<T>, value: unknown): T {
  const result = applyRules(rules, value);
  if (!result.ok) throw new RuleViolation(result.issues);
  return result.value;
}
