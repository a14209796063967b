// Geometry and paging of the spending graph: which categories a page shows,
// where their nodes sit, and how large each one is drawn.
import type { BreakdownEntry } from "../core/engine";

export const pageSize = 6;

export interface GraphNode extends BreakdownEntry {
  x: number;
  y: number;
  color: string | undefined;
  share: number;
}

const twoNodes: readonly [number, number][] = [
  [20, 50],
  [80, 50],
];

const sixNodes: readonly [number, number][] = [
  [22, 18],
  [78, 18],
  [17, 50],
  [83, 50],
  [22, 82],
  [78, 82],
];

export function pageCount(entries: number): number {
  return Math.ceil(entries / pageSize);
}

export function clampPage(page: number, entries: number): number {
  return Math.min(Math.max(page, 0), Math.max(pageCount(entries) - 1, 0));
}

export function shareOf(amount: number, positiveSpending: number): number {
  return positiveSpending === 0 ? 0 : Math.max(0, amount) / positiveSpending;
}

export function graphNodes(
  breakdown: readonly BreakdownEntry[],
  page: number,
  positiveSpending: number,
  colorOf: (id: string) => string | undefined,
): GraphNode[] {
  const entries = breakdown.slice(page * pageSize, page * pageSize + pageSize);
  const spots = entries.length <= 2 ? twoNodes : sixNodes;
  return entries.map((e, k) => ({
    id: e.id,
    name: e.name,
    amount: e.amount,
    x: spots[k][0],
    y: spots[k][1],
    color: colorOf(e.id),
    share: shareOf(e.amount, positiveSpending),
  }));
}

/** The quadratic curve from the hub to a node, in the 100 × 100 drawing space. */
export function curvePath(node: { x: number; y: number }): string {
  const cx = (50 + node.x) / 2;
  const cy = node.y * 0.62 + 19;
  return `M 50 50 Q ${round(cx)} ${round(cy)} ${node.x} ${node.y}`;
}

function round(n: number): number {
  return Math.round(n * 1000) / 1000;
}

export function curveWidth(share: number): number {
  return 1 + 6 * share;
}

export function circleSize(share: number): number {
  return 30 + Math.sqrt(share) * 36;
}

/** Text inside a node's circle. */
export function shareText(node: { amount: number; share: number }): string {
  if (node.amount < 0) return "Credit";
  // Settle the division's binary error first (57 / 200 gives 28.499… percent), then halves go up.
  const percent = Math.round(node.share * 1e8) / 1e6;
  return `${Math.floor(percent + 0.5)}%`;
}

export interface Selection {
  selected: string;
  page: number;
}

/** Choosing the selected category again clears it; choosing another turns to the page that holds it. */
export function choose(state: Selection, id: string, breakdown: readonly BreakdownEntry[]): Selection {
  const selected = id === state.selected ? "" : id;
  const index = breakdown.findIndex((e) => e.id === selected);
  return { selected, page: index >= 0 ? Math.floor(index / pageSize) : state.page };
}

export function countText(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}
