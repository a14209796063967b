import { describe, expect, it } from "vitest";
import { checkProductCode, productCode14 } from "./productCode";

describe("checkProductCode", () => {
  it.each([
    ["EAN-8", "96385074", "96385074"],
    ["UPC-A", "036000291452", "036000291452"],
    ["EAN-13", "4006381333931", "4006381333931"],
    ["ITF-14", "10012345678902", "10012345678902"],
    ["inner spaces", "4 006381 333931", "4006381333931"],
    ["hyphens", "400-6381-333931", "4006381333931"],
    ["white space around", " \t4006381333931\n ", "4006381333931"],
    ["last digit changed", "4006381333932", ""],
    ["eight zeros", "00000000", ""],
    ["nine digits", "123456789", ""],
    ["ten digits", "1234567895", ""],
    ["eleven digits", "12345678905", ""],
    ["fifteen digits", "100123456789020", ""],
    ["a tab inside", "4006381\t333931", ""],
    ["letters", "4006381a33931", ""],
    ["full-width digits", "４００６３８１３３３９３１", ""],
    ["empty", "", ""],
  ])("%s", (_, text, code) => {
    expect(checkProductCode(text)).toBe(code);
  });

  it("pads codes to 14 digits for comparison", () => {
    expect(productCode14("96385074")).toBe("00000096385074");
    expect(productCode14("10012345678902")).toBe("10012345678902");
  });
});
