import { defineConfig } from "vite";
import vue from "@vitejs/plugin-vue";
import { fileURLToPath } from "node:url";
import { serviceWorker } from "./shell/serviceWorkerPlugin.mjs";
import { connectorAsset } from "../connector/servePlugin.mjs";
import { engineAssets } from "./receipts/engineFiles.mjs";

const root = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root,
  base: "./",
  // The connector asset comes first so that the offline list includes it.
  plugins: [vue(), connectorAsset(), serviceWorker(), engineAssets()],
  build: {
    outDir: fileURLToPath(new URL("../build/ui", import.meta.url)),
    emptyOutDir: true,
  },
  server: { host: "127.0.0.1", port: 5173, strictPort: false },
  preview: { host: "127.0.0.1", port: 4173 },
});
