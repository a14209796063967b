// The browser build's "ocr/" folder holds exactly what the engine's options ask for.
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { ENGINE_FILES, ENGINE_FOLDER, engineSource } from "./engineFiles.mjs";
import { ENGINE_FOLDER as OPTIONS_FOLDER, engineOptions } from "./readReceiptText";
import { ENGINE_SCRIPT } from "./pageReading";

const PAGE = "http://127.0.0.1:4173/index.html";
const names = ENGINE_FILES.map(([name]) => name);

describe("engine files", () => {
  it("lie where the options point: worker, every LSTM core build, the unpacked language data", () => {
    const options = engineOptions(PAGE, () => {});
    const folder = new URL(ENGINE_FOLDER + "/", PAGE).href;
    expect(OPTIONS_FOLDER).toBe(ENGINE_FOLDER + "/");
    expect(options.workerPath).toBe(folder + names[1]);
    expect(options.corePath + "/").toBe(folder);
    expect(options.langPath + "/").toBe(folder);
    expect(names).toContain(ENGINE_SCRIPT);
    expect(names).toContain("eng.traineddata");
    // The worker picks a core build by these names from the core folder.
    const picker = readFileSync(engineSource("tesseract.js/src/worker-script/browser/getCore.js"), "utf8");
    for (const variant of ["", "-simd", "-relaxedsimd"]) {
      const core = `tesseract-core${variant}-lstm.wasm.js`;
      expect(names).toContain(core);
      expect(picker).toContain("/" + core);
    }
  });

  it("come from the installed packages", () => {
    for (const [, file] of ENGINE_FILES) expect(existsSync(engineSource(file)), file).toBe(true);
  });
});
