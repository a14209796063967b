// The two date orders of dated entries. ISO dates compare as text; one date
// compares equal, so a stable sort keeps ledger order within it.

export interface Dated {
  readonly date: string;
}

export const newestFirst = (a: Dated, b: Dated): number => (a.date > b.date ? -1 : a.date < b.date ? 1 : 0);

export const oldestFirst = (a: Dated, b: Dated): number => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0);
