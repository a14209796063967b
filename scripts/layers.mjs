// The interface's layers, lowest first: ui/core → ui/platform → ui/stores →
// the feature folders (screens, link, data, receipts, connect) → ui/shell →
// ui/main.ts. A module imports its own layer or a lower one, never a higher
// one; when it needs something from above, that thing belongs lower down.
// The core stays pure besides: no Vue, no router, no stores, no browser storage
// libraries, so the connector can bundle it; nothing the connector reaches,
// directly or not, may need the page. No two modules of the interface or of
// the connector import each other, even through others. Tests and their
// testdata may put higher layers together to exercise a lower one, so only
// shipped code is held to the direction. `scripts/check-layers` runs these
// rules (dependency-cruiser) in `make test`.

const features = "ui/(screens|link|data|receipts|connect)/";
const tests = "(\\.test\\.ts$|/testdata/)";

/** A rule that forbids `from` (shipped code only) to import `to`. */
function forbid(name, comment, from, to) {
  return { name, comment, severity: "error", from: { path: from, pathNot: tests }, to: { path: to } };
}

export default {
  forbidden: [
    forbid("core-imports-upward", "ui/core is the bottom layer: it imports only itself.",
      "^ui/core/", "^ui/(platform|stores|screens|link|data|receipts|connect|shell)/|^ui/main\\.ts$"),
    forbid("core-is-pure", "ui/core uses no Vue, router, store or browser storage library.",
      "^ui/core/", "(^|/)node_modules/(vue|@vue/[^/]+|pinia|vue-router|idb-keyval|@phosphor-icons/vue)/"),
    {
      name: "core-uses-no-node-module",
      comment: "ui/core runs in the page too: host facilities come through ui/core/platform.ts.",
      severity: "error",
      from: { path: "^ui/core/", pathNot: tests },
      to: { dependencyTypes: ["core"] },
    },
    forbid("platform-imports-upward", "ui/platform sits on ui/core only.",
      "^ui/platform/", "^ui/(stores|screens|link|data|receipts|connect|shell)/|^ui/main\\.ts$"),
    forbid("stores-import-upward", "ui/stores sit on ui/platform and ui/core only.",
      "^ui/stores/", `^${features}|^ui/shell/|^ui/main\\.ts$`),
    forbid("features-import-shell", "The feature folders are shown by the shell and never reach into it.",
      `^${features}`, "^ui/shell/|^ui/main\\.ts$"),
    forbid("shell-imports-main", "ui/main.ts starts the shell; nothing imports it.", "^ui/shell/", "^ui/main\\.ts$"),
    {
      name: "connector-reaches-the-page",
      comment: "The connector bundles interface modules for Node: nothing it reaches may need Vue, the stores or the page's platform.",
      severity: "error",
      from: { path: "^connector/", pathNot: tests },
      to: {
        path: "^ui/(platform|stores|shell)/|(^|/)node_modules/(vue|@vue/[^/]+|pinia|vue-router|idb-keyval|@phosphor-icons/vue)/|\\.vue$",
        reachable: true,
      },
    },
    {
      name: "no-circular",
      comment: "Modules that import each other cannot be read or tested one at a time.",
      severity: "error",
      from: { path: "^(ui|connector)/", pathNot: tests },
      to: { circular: true },
    },
    {
      name: "not-to-unresolvable",
      comment: "An import that resolves to nothing would hide a wrong direction.",
      severity: "error",
      from: { path: "^(ui|connector)/" },
      to: { couldNotResolve: true },
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    exclude: { path: "^ui/public/" },
    tsConfig: { fileName: "tsconfig.json" },
    tsPreCompilationDeps: true,
    enhancedResolveOptions: {
      extensions: [".ts", ".vue", ".mjs", ".js", ".d.ts"],
      exportsFields: ["exports"],
      conditionNames: ["import", "require", "node", "default", "types"],
      mainFields: ["module", "main", "types"],
    },
  },
};
