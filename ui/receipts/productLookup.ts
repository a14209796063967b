// The optional product name lookup by barcode in the public Open Food Facts product
// service. Only the checked digits of the code leave the device, only to the one
// configured https origin that the content security policy allows, with no
// cookies, cache or referrer. Lookups of all panels are spaced a second apart.

import { checkProductCode, productCode14 } from "./productCode";

/** The product service; the content security policy allows its product path and nothing else of it. */
export const PRODUCT_SERVICE_ORIGIN = "https://world.openfoodfacts.org";
export const PRODUCT_PATH = "/api/v2/product/";
/** The maker's web site, named in the request header as the service asks of its clients. */
export const MAKER_SITE = "https://plumobudget.com";

export const LOOKUP_SPACING_MS = 1_000;
export const PANEL_LOOKUP_TIMEOUT_MS = 8_500;
const MAX_TEXT = 160;

export const lookupMessages = {
  badCode: "Check the product barcode.",
  cancelled: "Lookup canceled.",
  tooSoon: "Wait a moment before the next lookup.",
  unreachable: "Couldn\u2019t reach Open Food Facts. You can still enter the name.",
  busy: "Open Food Facts is busy. Try again later.",
  unavailable: "Lookup unavailable. Enter the name or try again later.",
  timedOut: "Lookup timed out. Try again or enter the name.",
  notFound: "No matching food found. You can give the item a name here.",
  onePhotoCode: "Capture one clear product barcode or enter the digits.",
  photoFailed: "Take a close photo of one barcode or type the numbers underneath.",
  captureFailed: "Enter the barcode from the package.",
  invalidField: "Check the digits. Use a valid 8, 12, 13 or 14 digit product code.",
} as const;

export interface Product {
  name: string;
  /** May be empty. */
  brand: string;
}

export type ProductFetch = (url: string, init: RequestInit) => Promise<Response>;

export interface ProductLookupOptions {
  /** The application version, named in the request header. */
  appVersion: string;
  fetch?: ProductFetch;
  /** Milliseconds on a clock that only moves forward. */
  now?: () => number;
}

export type LookUpProduct = (text: string, signal: AbortSignal) => Promise<Product | null>;

/** The request address for a checked code: digits only, on the service's product path. */
export function productLookupUrl(code: string): string {
  if (checkProductCode(code) !== code || code === "") throw new Error(lookupMessages.badCode);
  return PRODUCT_SERVICE_ORIGIN + PRODUCT_PATH + code + ".json?fields=code,product_name,product_name_en,brands";
}

// Control characters and the bidirectional embeddings, overrides and isolates,
// which could reorder what the screen shows around a name.
const UNSAFE_CHARACTERS = /[\u0000-\u001f\u202a-\u202e\u2066-\u2069]/g;

/** A text from the service made safe to show: other values give "". */
export function cleanProductText(value: unknown): string {
  if (typeof value !== "string") return "";
  return value.replace(UNSAFE_CHARACTERS, " ").trim().slice(0, MAX_TEXT);
}

function member(value: unknown, key: string): unknown {
  return typeof value === "object" && value !== null ? (value as Record<string, unknown>)[key] : undefined;
}

/**
 * The page's lookup: one per page, so that the time of the last request, which
 * spaces the lookups of every panel, is shared. A refused lookup does not move it.
 */
export function createProductLookup(options: ProductLookupOptions): LookUpProduct {
  const send: ProductFetch = options.fetch ?? ((url, init) => globalThis.fetch(url, init));
  const now = options.now ?? (() => performance.now());
  const userAgent = "PlumoBudget/" + options.appVersion + " (" + MAKER_SITE + ")";
  let lastRequest = -Infinity;

  return async (text, signal) => {
    const code = checkProductCode(text);
    if (code === "") throw new Error(lookupMessages.badCode);
    if (signal.aborted) throw new Error(lookupMessages.cancelled);
    const at = now();
    if (at - lastRequest < LOOKUP_SPACING_MS) throw new Error(lookupMessages.tooSoon);
    lastRequest = at;

    let response: Response;
    try {
      response = await send(productLookupUrl(code), {
        method: "GET",
        credentials: "omit",
        cache: "no-store",
        referrerPolicy: "no-referrer",
        redirect: "error",
        signal,
        headers: { "X-User-Agent": userAgent },
      });
    } catch {
      throw new Error(lookupMessages.unreachable);
    }
    // A redirect that a fetch did not refuse by itself still never counts.
    if (response.redirected || response.type === "opaqueredirect") throw new Error(lookupMessages.unreachable);
    if (response.status === 404) return null;
    if (response.status === 429) throw new Error(lookupMessages.busy);
    if (response.status < 200 || response.status > 299) throw new Error(lookupMessages.unavailable);

    // A body that is not JSON fails with the JSON reader's own message.
    const body: unknown = await response.json();
    const product = member(body, "product");
    if (member(body, "status") !== 1 || typeof product !== "object" || product === null) return null;
    const own = member(product, "code");
    const codeValue = own !== undefined && own !== null && own !== "" ? own : (member(body, "code") ?? "");
    const answered = checkProductCode(String(codeValue));
    if (answered === "" || productCode14(answered) !== productCode14(code)) return null;
    const name = cleanProductText(member(product, "product_name_en")) || cleanProductText(member(product, "product_name"));
    if (name === "") return null;
    return { name, brand: cleanProductText(member(product, "brands")) };
  };
}

/**
 * The one product code among the payloads read from a photo: each checked, the
 * invalid ones dropped and repeats removed as texts (so the 12- and 13-digit
 * forms of one code count as two). Fails unless exactly one remains.
 */
export function singleProductCode(payloads: readonly string[]): string {
  const codes = new Set<string>();
  for (const payload of payloads) {
    const code = checkProductCode(payload);
    if (code !== "") codes.add(code);
  }
  if (codes.size !== 1) throw new Error(lookupMessages.onePhotoCode);
  return [...codes][0];
}
