// The offline recognition engine's files, copied from their npm packages into the
// browser build's "ocr/" folder beside the page: tesseract.js's own script and
// worker, every LSTM build of its core (the worker picks plain, SIMD or relaxed
// SIMD by what the browser supports) and the English LSTM data, unpacked here so
// the page fetches it as it is. The desktop build (PLUMO_BUILD_TARGET=desktop)
// carries none of them; the dev server serves them from the packages.
import { createReadStream, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { gunzipSync } from "node:zlib";

export const ENGINE_FOLDER = "ocr";

/** [name in "ocr/", file in node_modules, unpack] — one row per file the engine loads. */
export const ENGINE_FILES = [
  ["tesseract.esm.min.js", "tesseract.js/dist/tesseract.esm.min.js"],
  ["worker.min.js", "tesseract.js/dist/worker.min.js"],
  ["tesseract-core-lstm.wasm.js", "tesseract.js-core/tesseract-core-lstm.wasm.js"],
  ["tesseract-core-simd-lstm.wasm.js", "tesseract.js-core/tesseract-core-simd-lstm.wasm.js"],
  ["tesseract-core-relaxedsimd-lstm.wasm.js", "tesseract.js-core/tesseract-core-relaxedsimd-lstm.wasm.js"],
  ["eng.traineddata", "@tesseract.js-data/eng/4.0.0_best_int/eng.traineddata.gz", true],
];

const require = createRequire(import.meta.url);

/** The installed package file behind a row. */
export function engineSource(file) {
  const [pkg, ...rest] = file.startsWith("@") ? [file.split("/").slice(0, 2).join("/"), ...file.split("/").slice(2)] : file.split("/");
  return join(dirname(require.resolve(pkg + "/package.json")), ...rest);
}

function engineBytes([, file, unpack]) {
  const bytes = readFileSync(engineSource(file));
  return unpack ? gunzipSync(bytes) : bytes;
}

const TYPES = { ".js": "text/javascript; charset=utf-8", ".traineddata": "application/octet-stream" };

/** @returns {import("vite").Plugin} */
export function engineAssets() {
  let outDir = "";
  return {
    name: "plumo-recognition-engine",
    configResolved(config) {
      outDir = config.build.outDir;
    },
    // Written after the bundle, so the service worker's offline list leaves them out.
    writeBundle() {
      if (process.env.PLUMO_BUILD_TARGET === "desktop") return;
      mkdirSync(join(outDir, ENGINE_FOLDER), { recursive: true });
      for (const row of ENGINE_FILES) writeFileSync(join(outDir, ENGINE_FOLDER, row[0]), engineBytes(row));
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? "").split("?")[0];
        const row = ENGINE_FILES.find(([name]) => path === `/${ENGINE_FOLDER}/${name}`);
        if (!row) return next();
        res.setHeader("Content-Type", TYPES[extension(row[0])] ?? "application/octet-stream");
        res.setHeader("Cache-Control", "no-store");
        if (row[2]) res.end(engineBytes(row));
        else createReadStream(engineSource(row[1])).pipe(res);
      });
    },
  };
}

function extension(file) {
  return file.slice(file.lastIndexOf("."));
}
