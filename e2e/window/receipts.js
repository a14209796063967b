// The Receipts screen in the real window: a dropped receipt photo is read through
// recognize_image (no offline engine here), a HEIC photo fails as unreadable, and
// a product photo's barcode is read in the native barcode mode and checked.
const photoFile = (base64, name, type) => new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name, { type });
const drop = (file) => {
  const zone = document.querySelector("[data-testid=receipt-drop]");
  const transfer = new DataTransfer();
  transfer.items.add(file);
  for (const kind of ["dragenter", "dragover", "drop"]) {
    zone.dispatchEvent(new DragEvent(kind, { bubbles: true, cancelable: true, dataTransfer: transfer }));
  }
};
const button = (label) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === label);
const text = () => document.body.innerText;

location.hash = "#/receipts";
await waitFor(() => document.querySelector("[data-testid=receipt-drop]"), "the drop zone");

// A HEIC photo passes the type check; nothing here decodes it.
drop(photoFile("AAAAGGZ0eXBoZWljAAAAAG1pZjFoZWljAAAACG1ldGE=", "IMG_0001.HEIC", "image/heic"));
await waitFor(() => text().includes("This device could not read that image. Try JPEG or PNG."), "the HEIC message");

const requests = [];
new PerformanceObserver((list) => requests.push(...list.getEntries().map((e) => e.name))).observe({ type: "resource", buffered: true });
const t0 = performance.now();
drop(photoFile(EXPECTED.photos.receipt, "receipt.png", "image/png"));
await waitFor(() => text().includes("Reading this photo on your device…") || text().includes("Original receipt"), "reading starts", 5000);
check(!document.querySelector("progress[value]"), "the native path showed progress");
// Generous: under a full parallel test run recognition can take many times its usual second.
await waitFor(() => text().includes("Original receipt"), "the draft opens", 45000);
const readMs = performance.now() - t0;
press("See original text");
await sleep(100);
const read = document.querySelector("textarea")?.value ?? "";
for (const line of ["CORNER MARKET", "2026-11-14", "Bread 3.50", "Milk 2.25", "Apples 4.10", "Coffee 8.99", "Tax 0.55", "Total 19.39"]) {
  check(read.includes(line), "recognised text lacks " + line + ": " + JSON.stringify(read));
}
check(!requests.some((r) => r.includes("/ocr/")), "the offline engine was loaded: " + requests.filter((r) => r.includes("/ocr/")));
// Its files are not among the program's assets at all.
for (const name of ["worker.min.js", "tesseract.esm.min.js", "eng.traineddata"]) {
  const res = await fetch("/ocr/" + name).catch(() => null);
  check(!res?.ok, "the program serves ocr/" + name);
}
check(!text().includes("Scan"), "a Scan button before any panel is open");

// The first line's product barcode from a photo of the package.
await waitFor(() => button("Add barcode"), "the first line's barcode button");
press("Add barcode");
await waitFor(() => document.querySelector('input[aria-label="Photograph product barcode"]'), "the barcode panel");
check(!!button("Scan"), "no Scan button in the desktop program");
const input = document.querySelector('input[aria-label="Photograph product barcode"]');
if (!input) return { failures };
const transfer = new DataTransfer();
transfer.items.add(photoFile(EXPECTED.photos.product, "package.png", "image/png"));
input.files = transfer.files;
input.dispatchEvent(new Event("change", { bubbles: true }));
const field = () => document.querySelector('input[placeholder="UPC or EAN"]');
await waitFor(() => field()?.value === "4006381333931", "the barcode read from the photo: " + field()?.value, 30000);
check(!text().includes("Check the digits."), "the read code was refused");
check(!text().includes("Take a close photo of one barcode"), "the photo was refused");
press("Close barcode");
await sleep(100);
check(!!button("Barcode 4006381333931"), "the line does not show its barcode");
return { failures, readMs: Math.round(readMs) };
