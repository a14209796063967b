// Page script: a photo of a long receipt (1,300 × 3,000 pixels, 60 items, drawn
// here) dropped on the Receipts screen, timed from drop to open draft by the
// screen's marks: preparation, recognition (native in the desktop program, the
// offline engine in a browser) and parsing. Runs EXPECTED.runs times (default 3).
// Returns { failures, runs: [{ prepareMs, readMs, parseMs, totalMs, items }] }.
const benchPause = (ms) => new Promise((r) => setTimeout(r, ms));
const benchButton = (label) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === label);
const benchItems = 60;
const names = ["Bananas", "Oat milk", "Bread", "Coffee beans", "Apples", "Eggs", "Rice", "Tomatoes"];
const rows = [["GREEN GROCER", ""], ["2026-11-20", ""]];
let benchCents = 0;
for (let i = 0; i < benchItems; i++) {
  const c = 100 + ((i * 37) % 900);
  benchCents += c;
  rows.push([`${names[i % names.length]} ${i + 1}`, (c / 100).toFixed(2)]);
}
rows.push(["Total", (benchCents / 100).toFixed(2)]);

const canvas = document.createElement("canvas");
canvas.width = 1300;
canvas.height = 3000;
const g = canvas.getContext("2d");
g.fillStyle = "#f2f0ea";
g.fillRect(0, 0, 1300, 3000);
g.fillStyle = "#1d1d1d";
g.font = "600 30px 'DejaVu Sans', sans-serif";
rows.forEach(([name, amount], i) => {
  const y = 70 + i * 45.5;
  g.fillText(name, 90, y);
  if (amount) g.fillText(amount, 820 - g.measureText(amount).width, y);
});
const png = await new Promise((r) => canvas.toBlob(r, "image/png"));
const photo = new File([png], "long-receipt.png", { type: "image/png" });

location.hash = "#/receipts";
const benchFailures = [];
const runs = [];
const mark = (name) => performance.getEntriesByName(name).at(-1)?.startTime ?? NaN;
for (let run = 0; run < (EXPECTED.runs ?? 3); run++) {
  let zone;
  for (let i = 0; i < 200 && !(zone = document.querySelector("[data-testid=receipt-drop]")); i++) await benchPause(50);
  if (!zone) {
    benchFailures.push("no drop zone");
    break;
  }
  const before = performance.getEntriesByName("plumo-receipt-draft").length;
  const transfer = new DataTransfer();
  transfer.items.add(photo);
  for (const kind of ["dragenter", "dragover", "drop"]) {
    zone.dispatchEvent(new DragEvent(kind, { bubbles: true, cancelable: true, dataTransfer: transfer }));
  }
  const t0 = performance.now();
  while (performance.getEntriesByName("plumo-receipt-draft").length === before && performance.now() - t0 < 110000) await benchPause(10);
  if (performance.getEntriesByName("plumo-receipt-draft").length === before) {
    benchFailures.push("no draft within 110 s");
    break;
  }
  const start = mark("plumo-receipt-start");
  const prepared = mark("plumo-receipt-prepared");
  const read = mark("plumo-receipt-read");
  const draft = mark("plumo-receipt-draft");
  await benchPause(50);
  const all = [...document.querySelectorAll("button")].find((b) => /^All items \(\d+\)$/.test(b.textContent.trim()));
  runs.push({
    prepareMs: prepared - start,
    readMs: read - prepared,
    parseMs: draft - read,
    totalMs: draft - start,
    items: all ? Number(/\d+/.exec(all.textContent)[0]) : 0,
  });
  benchButton("Discard receipt")?.click();
  await benchPause(100);
}
return { failures: benchFailures, runs };
