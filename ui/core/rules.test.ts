import { afterEach, describe, expect, it, vi } from "vitest";
import { applyRules, describeIssue, requireRules, RuleViolation, z } from "./rules";

describe("applying rules", () => {
  const Rules = z.object({ name: z.string().trim().min(1), count: z.int().min(0) });

  it("returns a new normalised value and leaves the input alone", () => {
    const input = { name: "  Rent ", count: 2, extra: true };
    const result = applyRules(Rules, input);
    expect(result).toEqual({ ok: true, value: { name: "Rent", count: 2 } });
    expect(input).toEqual({ name: "  Rent ", count: 2, extra: true });
  });

  it("returns every issue with its path and message, in order", () => {
    expect(applyRules(Rules, { name: " ", count: 1.5 })).toEqual({
      ok: false,
      issues: [
        { path: ["name"], message: "Too small: expected string to have >=1 characters" },
        { path: ["count"], message: "Invalid input: expected int, received number" },
      ],
    });
  });

  it("describes issues with their dotted path and an em dash", () => {
    expect(describeIssue({ path: ["transactions", 3, "amount"], message: "Too small" })).toBe(
      "transactions.3.amount \u2014 Too small",
    );
    expect(describeIssue({ path: [], message: "A refund must offset an expense." })).toBe(
      "A refund must offset an expense.",
    );
  });

  it("throws a violation that carries and names every issue", () => {
    expect(requireRules(Rules, { name: "a", count: 0 })).toEqual({ name: "a", count: 0 });
    try {
      requireRules(Rules, { count: -1 });
      expect.unreachable();
    } catch (error) {
      expect(error).toBeInstanceOf(RuleViolation);
      const violation = error as RuleViolation;
      expect(violation.issues.map((i) => i.path)).toEqual([["name"], ["count"]]);
      expect(violation.message).toBe(
        "name \u2014 Invalid input: expected string, received undefined; count \u2014 Too small: expected number to be >=0",
      );
    }
  });
});

describe("generated code", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  it("is never evaluated, neither while building the schemas nor while checking", async () => {
    const calls: unknown[] = [];
    const RealFunction = globalThis.Function;
    vi.stubGlobal(
      "Function",
      new Proxy(RealFunction, {
        construct(target, args) {
          calls.push(args);
          return Reflect.construct(target, args);
        },
        apply(target, self, args) {
          calls.push(args);
          return Reflect.apply(target, self, args);
        },
      }),
    );
    vi.resetModules();
    const records = await import("./records");
    const { createEmptyLedger } = records;
    const ledger = {
      ...createEmptyLedger(),
      transactions: [{ id: "t", amount: 1, type: "expense", category: "5", date: "2024-01-01" }],
    };
    for (const schema of [records.LedgerSchema, ...Object.values(records.ruleSetsWithoutFastPath)]) {
      schema.safeParse(ledger);
      schema.safeParse({ id: 1 });
    }
    expect(z.config().jitless).toBe(true);
    expect(calls).toEqual([]);
  });
});
