import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import {
  cleanProductText,
  createProductLookup,
  PRODUCT_PATH,
  PRODUCT_SERVICE_ORIGIN,
  productLookupUrl,
  singleProductCode,
  type ProductFetch,
} from "./productLookup";

const EAN = "4006381333931";
const UPC = "036000291452";

/** A local stand-in for the product service, recording each request. */
function fakeService(answer: (url: string) => Response | Promise<Response>) {
  const requests: { url: string; init: RequestInit }[] = [];
  const fetch: ProductFetch = async (url, init) => {
    requests.push({ url, init });
    return answer(url);
  };
  let clock = 10_000;
  const lookUp = createProductLookup({ appVersion: "1.0.4", fetch, now: () => clock });
  return { requests, lookUp, advance: (ms: number) => (clock += ms) };
}

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
const found = (product: Record<string, unknown>, top: Record<string, unknown> = {}) => json({ status: 1, product, ...top });
const signal = () => new AbortController().signal;

describe("the product service", () => {
  it("is an https origin whose product path the content security policy allows", () => {
    const config = JSON.parse(readFileSync(new URL("../../config/plumo.json", import.meta.url), "utf8"));
    const connect = (config.security.csp as [string, string[]][]).find(([name]) => name === "connect-src")![1];
    expect(new URL(PRODUCT_SERVICE_ORIGIN).protocol).toBe("https:");
    expect(new URL(PRODUCT_SERVICE_ORIGIN).origin).toBe(PRODUCT_SERVICE_ORIGIN);
    expect(connect).toContain(PRODUCT_SERVICE_ORIGIN + PRODUCT_PATH);
  });

  it("is asked with the checked digits only", () => {
    expect(productLookupUrl(EAN)).toBe(PRODUCT_SERVICE_ORIGIN + "/api/v2/product/" + EAN + ".json?fields=code,product_name,product_name_en,brands");
    for (const text of ["", "4006381333932", "4006381333931/../../x", " " + EAN]) expect(() => productLookupUrl(text)).toThrow("Check the product barcode.");
  });
});

describe("lookUpProduct", () => {
  it("sends one plain GET without cookies, cache, referrer or redirects", async () => {
    const service = fakeService(() => found({ code: EAN, product_name: "Pencils" }));
    const cancel = signal();
    await expect(service.lookUp(" 4006381-333931 ", cancel)).resolves.toEqual({ name: "Pencils", brand: "" });
    expect(service.requests).toEqual([
      {
        url: productLookupUrl(EAN),
        init: {
          method: "GET",
          credentials: "omit",
          cache: "no-store",
          referrerPolicy: "no-referrer",
          redirect: "error",
          signal: cancel,
          headers: { "X-User-Agent": "PlumoBudget/1.0.4 (https://plumobudget.com)" },
        },
      },
    ]);
  });

  it("spaces lookups a second apart; a refused one does not move the last request", async () => {
    const service = fakeService(() => json({ status: 0 }));
    await service.lookUp(EAN, signal());
    service.advance(999);
    await expect(service.lookUp(EAN, signal())).rejects.toThrow("Wait a moment before the next lookup.");
    service.advance(1);
    await expect(service.lookUp(EAN, signal())).resolves.toBeNull();
    expect(service.requests).toHaveLength(2);
  });

  it("refuses a bad code or a cancelled signal before sending", async () => {
    const service = fakeService(() => json({}));
    await expect(service.lookUp("12345", signal())).rejects.toThrow("Check the product barcode.");
    const cancelled = new AbortController();
    cancelled.abort();
    await expect(service.lookUp(EAN, cancelled.signal)).rejects.toThrow("Lookup canceled.");
    expect(service.requests).toHaveLength(0);
    // Neither counted as a request.
    await expect(service.lookUp(EAN, signal())).resolves.toBeNull();
  });

  const redirected = Object.defineProperty(json({ status: 1, product: { code: EAN, product_name: "X" } }), "redirected", { value: true });
  it.each([
    ["a network failure", () => Promise.reject(new TypeError("Failed to fetch")), "Couldn\u2019t reach Open Food Facts. You can still enter the name."],
    ["a redirect", () => redirected, "Couldn\u2019t reach Open Food Facts. You can still enter the name."],
    ["status 429", () => json({}, 429), "Open Food Facts is busy. Try again later."],
    ["status 500", () => json({}, 500), "Lookup unavailable. Enter the name or try again later."],
    ["status 302", () => new Response(null, { status: 302, headers: { location: "https://elsewhere.example/" } }), "Lookup unavailable."],
    ["a body that is not JSON", () => new Response("<html>busy</html>", { status: 200 }), /JSON/],
  ])("fails on %s", async (_, answer, message) => {
    const service = fakeService(answer as () => Response);
    await expect(service.lookUp(EAN, signal())).rejects.toThrow(message);
  });

  it.each([
    ["status 404", json({}, 404)],
    ["an unknown code", json({ status: 0, code: EAN })],
    ["no product", json({ status: 1 })],
    ["another code", found({ code: "96385074", product_name: "Gum" })],
    ["an invalid code", found({ code: "4006381333932", product_name: "Gum" })],
    ["no name", found({ code: EAN, brands: "Acme" })],
    ["a name that is not text", found({ code: EAN, product_name: 42 })],
  ])("finds nothing with %s", async (_, response) => {
    await expect(fakeService(() => response).lookUp(EAN, signal())).resolves.toBeNull();
  });

  it.each([
    ["the English name first", found({ code: EAN, product_name_en: "Oat drink", product_name: "Haferdrink", brands: "Oatly" }), { name: "Oat drink", brand: "Oatly" }],
    ["the plain name when the English one is blank", found({ code: EAN, product_name_en: " ", product_name: "Haferdrink" }), { name: "Haferdrink", brand: "" }],
    ["the top-level code", found({ product_name: "Tea" }, { code: EAN }), { name: "Tea", brand: "" }],
  ])("takes %s", async (_, response, product) => {
    await expect(fakeService(() => response).lookUp(EAN, signal())).resolves.toEqual(product);
  });

  it("accepts the 13-digit answer to a 12-digit code", async () => {
    const service = fakeService(() => found({ code: "0" + UPC, product_name: "Soda" }));
    await expect(service.lookUp(UPC, signal())).resolves.toEqual({ name: "Soda", brand: "" });
  });
});

describe("cleanProductText", () => {
  it.each([
    ["  Oat\ndrink\t ", "Oat drink"],
    ["\u202eevil\u202c name\u2066x\u2069", "evil  name x"],
    ["n".repeat(300), "n".repeat(160)],
    [null, ""],
    [["a"], ""],
  ])("%j → %j", (value, text) => {
    expect(cleanProductText(value)).toBe(text);
  });
});

describe("singleProductCode", () => {
  it.each([
    ["one code read twice", [EAN, EAN], EAN],
    ["an invalid payload beside a valid code", ["12345", EAN, "4006381333932"], EAN],
    ["two different codes", [EAN, UPC], null],
    ["the 12- and 13-digit forms of one code", [UPC, "0" + UPC], null],
    ["nothing", [], null],
  ])("%s", (_, payloads, code) => {
    if (code === null) expect(() => singleProductCode(payloads)).toThrow("Capture one clear product barcode or enter the digits.");
    else expect(singleProductCode(payloads)).toBe(code);
  });
});
