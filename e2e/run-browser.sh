#!/usr/bin/env bash
# The interface in Chromium: builds it into a folder of its own (so that other
# suites building build/ui at the same time do not disturb it), then runs every
# e2e/browser/*.spec.ts against that build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-env
export PLUMO_UI_DIR="$PWD/build/e2e-ui"
npx vite build --config ui/vite.config.ts --outDir "$PLUMO_UI_DIR" --emptyOutDir --logLevel warn
exec npx vitest run --config e2e/vitest.config.ts "$@"
