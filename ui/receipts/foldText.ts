// Text folding for comparing receipt names and labels: accents, case, punctuation
// and spacing do not count.

const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;

/** NFKD, lower case, combining marks removed, other non-alphanumeric runs as one space, trimmed. */
export function foldText(text: string): string {
  // Printable ASCII has nothing to decompose: the common case of receipt labels.
  if (PRINTABLE_ASCII.test(text)) return text.toLowerCase().replace(/[^a-z0-9]+/g, " ").trim();
  return text
    .normalize("NFKD")
    .toLowerCase()
    .replace(/\p{M}+/gu, "")
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();
}
