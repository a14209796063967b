// The one product code check: GTIN codes of 8, 12, 13 or 14 digits with a valid
// check digit, kept as bare digits. Codes of different lengths compare in their
// 14-digit form.

const CODE_DIGITS = /^(?:\d{8}|\d{12,14})$/;
const ALL_ZEROS = /^0+$/;

/** The digits of a valid product code (inner spaces and hyphens removed), else "". */
export function checkProductCode(text: string): string {
  if (typeof text !== "string") return "";
  const digits = text.trim().replace(/[ -]/g, "");
  if (!CODE_DIGITS.test(digits) || ALL_ZEROS.test(digits)) return "";
  // From the check digit leftwards the weights are 1, 3, 1, 3, …
  let sum = 0;
  let weight = 1;
  for (let i = digits.length - 1; i >= 0; i--) {
    sum += (digits.charCodeAt(i) - 48) * weight;
    weight = 4 - weight;
  }
  return sum % 10 === 0 ? digits : "";
}

/** A code padded on the left with zeros to 14 digits, the form codes compare in. */
export function productCode14(code: string): string {
  return code.padStart(14, "0");
}
