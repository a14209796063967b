import { describe, expect, it } from "vitest";
import { currencyLabel, currencyOptions } from "./settings";

describe("currency options", () => {
  it("offers the twenty codes and adds the budget's own only when missing", () => {
    const eur = currencyOptions("EUR");
    expect(eur).toHaveLength(20);
    expect(eur[0]).toBe("USD");
    expect(eur[19]).toBe("ZAR");
    const jpy = currencyOptions("JPY");
    expect(jpy).toHaveLength(21);
    expect(jpy[20]).toBe("JPY");
  });

  it("labels a code with its English name, or the code itself", () => {
    expect(currencyLabel("EUR")).toBe("EUR · Euro");
    expect(currencyLabel("USD")).toBe("USD · US Dollar");
    expect(currencyLabel("XQZ")).toBe("XQZ · XQZ");
  });
});
