// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { defineComponent, h, nextTick, reactive } from "vue";
import { flushPromises } from "@vue/test-utils";
import { cleanUp, mountWithStores, type Mounted } from "../screens/testdata/withStores";
import type { ReceiptLine } from "./draft";
import ReceiptProduct from "./ReceiptProduct.vue";

const EAN = "4006381333931";
let m: Mounted | undefined;
afterEach(() => {
  cleanUp(m);
  m = undefined;
  vi.unstubAllGlobals();
});

async function panel(line: ReceiptLine) {
  const Host = defineComponent({ setup: () => () => h(ReceiptProduct, { line, merchant: "Corner Shop" }) });
  m = await mountWithStores(Host, { today: "2025-06-18" });
  const w = m.wrapper;
  await w.find("button.link").trigger("click");
  return w;
}

const emptyLine = (): ReceiptLine => reactive({ description: "", amount: "2.00", category: "", person: "", tags: [] });

describe("Product barcode panel", () => {
  it("offers Scan only where something can read barcodes", async () => {
    let w = await panel(emptyLine());
    expect(w.findAll("button").some((b) => b.text() === "Scan")).toBe(false);
    expect(w.find('input[type=file][aria-label="Photograph product barcode"]').exists()).toBe(true);
    cleanUp(m);
    vi.stubGlobal("BarcodeDetector", class {
      detect = async () => [];
    });
    w = await panel(emptyLine());
    expect(w.findAll("button").some((b) => b.text() === "Scan")).toBe(true);
  });

  it("keeps the line's barcode valid or absent as the field is typed", async () => {
    const line = emptyLine();
    line.barcode = EAN;
    const w = await panel(line);
    const field = w.find('input[placeholder="UPC or EAN"]');
    expect((field.element as HTMLInputElement).value).toBe(EAN);
    await field.setValue("4006381333932");
    expect("barcode" in line).toBe(false);
    expect(w.text()).toContain("Check the digits. Use a valid 8, 12, 13 or 14 digit product code.");
    await field.setValue("40063 81333931");
    expect(line.barcode).toBe(EAN);
    expect(w.find("button.link").text()).toBe("Close barcode");
    await w.find("button.link").trigger("click");
    expect(w.find("button.link").text()).toBe("Barcode " + EAN);
  });

  it("looks the code up and names the line after the found product", async () => {
    const asked: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      asked.push(url);
      return new Response(JSON.stringify({ status: 1, product: { code: EAN, product_name: "Pencils\nHB", brands: "Faber" } }), { status: 200 });
    });
    const line = emptyLine();
    const w = await panel(line);
    await w.find('input[placeholder="UPC or EAN"]').setValue(EAN);
    await w.findAll("button").find((b) => b.text() === "Look up on Open Food Facts")!.trigger("click");
    await flushPromises();
    expect(asked).toEqual([`https://world.openfoodfacts.org/api/v2/product/${EAN}.json?fields=code,product_name,product_name_en,brands`]);
    expect(w.text()).toContain("Faber");
    expect(w.text()).toContain("Product data © Open Food Facts contributors · ODbL 1.0");
    await w.findAll("button").find((b) => b.text() === "Use product name")!.trigger("click");
    await nextTick();
    expect(line.description).toBe("Pencils HB");
    expect(line.category).not.toBe("");
    expect(w.find("section").exists()).toBe(false);
  });
});
