// The layer rules catch each wrong direction, in .ts and .vue files alike,
// circles and unresolved imports in the interface and the connector alike, and
// let tests and right-way imports through: run over a small interface and
// connector of their own.
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { afterAll, expect, it } from "vitest";

const root = resolve(__dirname, "..");
const tree = mkdtempSync(join(tmpdir(), "plumo-layers-"));
afterAll(() => rmSync(tree, { recursive: true, force: true }));

// file → its one import
const files: Record<string, string> = {
  "ui/main.ts": "./shell/App.vue",
  "ui/core/money.ts": "./dates",
  "ui/core/dates.ts": "../stores/budget",
  "ui/core/pure.ts": "vue",
  "ui/platform/bridge.ts": "../stores/budget",
  "ui/platform/files.ts": "./bridge",
  "ui/stores/budget.ts": "../screens/form",
  "ui/stores/category.ts": "../platform/files",
  "ui/screens/form.ts": "../shell/menu",
  "ui/screens/form.test.ts": "../shell/menu",
  "ui/screens/testdata/mount.ts": "../../shell/App.vue",
  "ui/screens/list.ts": "../data/exports",
  "ui/data/exports.ts": "../link/first",
  "ui/data/Screen.vue": "../shell/menu",
  "ui/link/first.ts": "./second",
  "ui/link/second.ts": "./first",
  "ui/receipts/scan.ts": "./missing",
  "ui/connect/setup.ts": "../stores/category",
  "ui/shell/menu.ts": "../main",
  "ui/shell/App.vue": "../screens/list",
  "ui/core/records.ts": "zod",
  "ui/core/digest.ts": "node:crypto",
  "ui/core/digest.test.ts": "node:crypto",
  "ui/connect/prompt.ts": "vue",
  "connector/tools.ts": "../ui/connect/prompt",
  "connector/read.ts": "../ui/core/records",
  "connector/receipt.ts": "./batch",
  "connector/batch.ts": "./receipt",
  "connector/main.ts": "./missing",
};

function write(path: string, spec: string) {
  const text = `import "${spec}";\n`;
  mkdirSync(dirname(join(tree, path)), { recursive: true });
  writeFileSync(join(tree, path), path.endsWith(".vue") ? `<script setup lang="ts">\n${text}</script>\n` : text);
}

it("reports exactly the imports that run upward, the circle and the unresolvable import", () => {
  for (const [path, spec] of Object.entries(files)) write(path, spec);
  writeFileSync(join(tree, "tsconfig.json"), JSON.stringify({ compilerOptions: { moduleResolution: "Bundler", module: "ESNext" } }));
  symlinkSync(join(root, "node_modules"), join(tree, "node_modules"));
  const run = spawnSync(
    process.execPath,
    [join(root, "node_modules/dependency-cruiser/bin/dependency-cruiser.mjs"), "--config", join(root, "scripts/layers.mjs"), "--output-type", "json", "ui", "connector"],
    { cwd: tree, encoding: "utf8" },
  );
  expect(run.stderr).toBe("");
  const found = (JSON.parse(run.stdout).summary.violations as { from: string; to: string; rule: { name: string } }[])
    .map((v) => `${v.rule.name}: ${v.from} → ${v.to.replace(/^.*\/node_modules\/vue\/.*/, "vue")}`)
    .sort();
  expect(found).toEqual([
    "connector-reaches-the-page: connector/tools.ts → vue",
    "core-imports-upward: ui/core/dates.ts → ui/stores/budget.ts",
    "core-is-pure: ui/core/pure.ts → vue",
    "core-uses-no-node-module: ui/core/digest.ts → crypto",
    "features-import-shell: ui/data/Screen.vue → ui/shell/menu.ts",
    "features-import-shell: ui/screens/form.ts → ui/shell/menu.ts",
    "no-circular: connector/batch.ts → connector/receipt.ts",
    "no-circular: ui/link/first.ts → ui/link/second.ts",
    "not-to-unresolvable: connector/main.ts → ./missing",
    "not-to-unresolvable: ui/receipts/scan.ts → ./missing",
    "platform-imports-upward: ui/platform/bridge.ts → ui/stores/budget.ts",
    "shell-imports-main: ui/shell/menu.ts → ui/main.ts",
    "stores-import-upward: ui/stores/budget.ts → ui/screens/form.ts",
  ]);
});
