import { describe, expect, it } from "vitest";
import type { BreakdownEntry } from "../core/engine";
import { choose, circleSize, clampPage, curvePath, curveWidth, graphNodes, pageCount, shareText } from "./graph";

const entry = (id: string, amount: number): BreakdownEntry => ({ id, name: "Cat " + id, amount });
const seven = ["a", "b", "c", "d", "e", "f", "g"].map((id, i) => entry(id, 70 - i * 10));

describe("graph nodes", () => {
  it("places one or two nodes left and right with straight curves", () => {
    const one = graphNodes([entry("a", 40)], 0, 40, () => "#111111");
    expect(one).toMatchObject([{ id: "a", x: 20, y: 50, share: 1, color: "#111111" }]);
    expect(curveWidth(one[0].share)).toBe(7);
    expect(circleSize(one[0].share)).toBe(66);
    expect(shareText(one[0])).toBe("100%");
    const two = graphNodes([entry("a", 30), entry("b", 10)], 0, 40, () => undefined);
    expect(two.map((n) => [n.x, n.y])).toEqual([
      [20, 50],
      [80, 50],
    ]);
    expect(curvePath(two[0])).toBe("M 50 50 Q 35 50 20 50");
    expect(curvePath(two[1])).toBe("M 50 50 Q 65 50 80 50");
  });

  it("uses the six fixed spots from three nodes on, with their control points", () => {
    const nodes = graphNodes(seven.slice(0, 5), 0, 250, () => undefined);
    expect(nodes.map((n) => [n.x, n.y])).toEqual([
      [22, 18],
      [78, 18],
      [17, 50],
      [83, 50],
      [22, 82],
    ]);
    expect(nodes.map(curvePath)).toEqual([
      "M 50 50 Q 36 30.16 22 18",
      "M 50 50 Q 64 30.16 78 18",
      "M 50 50 Q 33.5 50 17 50",
      "M 50 50 Q 66.5 50 83 50",
      "M 50 50 Q 36 69.84 22 82",
    ]);
  });

  it("pages six at a time; the seventh sits alone on page two", () => {
    expect(pageCount(7)).toBe(2);
    expect(pageCount(6)).toBe(1);
    expect(pageCount(0)).toBe(0);
    const second = graphNodes(seven, 1, 280, () => undefined);
    expect(second).toMatchObject([{ id: "g", x: 20, y: 50 }]);
    expect(clampPage(1, 6)).toBe(0);
    expect(clampPage(3, 7)).toBe(1);
    expect(clampPage(0, 0)).toBe(0);
  });

  it("gives a credit no share and keeps other shares against positive spending", () => {
    const nodes = graphNodes([entry("a", 75), entry("b", 25), entry("r", -130)], 0, 100, () => undefined);
    expect(nodes.map((n) => n.share)).toEqual([0.75, 0.25, 0]);
    expect(nodes.map(shareText)).toEqual(["75%", "25%", "Credit"]);
    expect(curveWidth(0)).toBe(1);
    expect(circleSize(0)).toBe(30);
    expect(graphNodes([entry("a", -5)], 0, 0, () => undefined)[0].share).toBe(0);
  });

  it("rounds shares half up", () => {
    expect(shareText({ amount: 1, share: 0.125 })).toBe("13%");
    expect(shareText({ amount: 1, share: 0.124 })).toBe("12%");
    expect(shareText({ amount: 57, share: 57 / 200 })).toBe("29%");
    expect(shareText({ amount: 1, share: 0.28499 })).toBe("28%");
  });
});

describe("choosing a category", () => {
  it("turns to the page that holds it and clears on a second choice", () => {
    const picked = choose({ selected: "", page: 0 }, "g", seven);
    expect(picked).toEqual({ selected: "g", page: 1 });
    expect(choose(picked, "g", seven)).toEqual({ selected: "", page: 1 });
    expect(choose(picked, "b", seven)).toEqual({ selected: "b", page: 0 });
  });
});
