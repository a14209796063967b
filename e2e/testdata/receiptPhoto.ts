// Renders the test photos beside this file in Chromium. receipt.png: a till slip
// of 1,000 × 1,100 pixels, narrow enough for the offline engine's page mode,
// slightly grey paper with dark print. product.png: a package side with the
// EAN-13 4006381333931 under its name. Run by hand to remake them:
//   npx tsx e2e/testdata/receiptPhoto.ts
import { writeFileSync } from "node:fs";
import { launchChromium } from "../harness";

export const RECEIPT_LINES = [
  "CORNER MARKET",
  "2026-11-14",
  "Bread 3.50",
  "Milk 2.25",
  "Apples 4.10",
  "Coffee 8.99",
  "Tax 0.55",
  "Total 19.39",
];

const browser = await launchChromium();
const page = await browser.newPage();
const dataUrl = await page.evaluate((lines) => {
  const canvas = document.createElement("canvas");
  canvas.width = 1000;
  canvas.height = 1100;
  const g = canvas.getContext("2d")!;
  g.fillStyle = "#ecebe6";
  g.fillRect(0, 0, canvas.width, canvas.height);
  g.fillStyle = "#1c1c1c";
  g.font = "600 46px 'DejaVu Sans', sans-serif";
  lines.forEach((line, i) => {
    const [name, amount] = /\d+\.\d\d$/.test(line) ? [line.replace(/ \S+$/, ""), line.split(" ").pop()!] : [line, ""];
    g.fillText(name, 110, 150 + i * 95);
    if (amount) g.fillText(amount, 660 - g.measureText(amount).width, 150 + i * 95);
  });
  return canvas.toDataURL("image/png");
}, RECEIPT_LINES);
writeFileSync(new URL("./receipt.png", import.meta.url), Buffer.from(dataUrl.split(",")[1], "base64"));

// The bars: start, six left digits in L/G codes chosen by the first digit, middle,
// six right digits in R codes, end; 4 px a module, with quiet zones.
const EAN = "4006381333931";
const L = ["0001101", "0011001", "0010011", "0111101", "0100011", "0110001", "0101111", "0111011", "0110111", "0001011"];
const G = L.map((c) => [...c].map((b) => (b === "0" ? "1" : "0")).reverse().join(""));
const R = L.map((c) => [...c].map((b) => (b === "0" ? "1" : "0")).join(""));
const PARITY = ["LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"];
const digits = [...EAN].map(Number);
let bars = "101";
digits.slice(1, 7).forEach((d, i) => (bars += PARITY[digits[0]][i] === "L" ? L[d] : G[d]));
bars += "01010";
digits.slice(7).forEach((d) => (bars += R[d]));
bars += "101";
const product = await page.evaluate(
  ({ bars, ean }) => {
    const canvas = document.createElement("canvas");
    canvas.width = 640;
    canvas.height = 420;
    const g = canvas.getContext("2d")!;
    g.fillStyle = "#f3efe4";
    g.fillRect(0, 0, 640, 420);
    g.fillStyle = "#2a2a2a";
    g.font = "600 34px sans-serif";
    g.fillText("Pencils HB · 12 pack", 40, 70);
    g.fillStyle = "#fff";
    g.fillRect(60, 110, 520, 260);
    g.fillStyle = "#000";
    [...bars].forEach((b, i) => b === "1" && g.fillRect(130 + i * 4, 130, 4, 190));
    g.font = "26px monospace";
    g.fillText(ean, 230, 355);
    return canvas.toDataURL("image/png");
  },
  { bars, ean: EAN },
);
writeFileSync(new URL("./product.png", import.meta.url), Buffer.from(product.split(",")[1], "base64"));
await browser.close();
