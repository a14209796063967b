#!/usr/bin/env bash
# Photo to draft in the real window under Xvfb, read natively through
# recognize_image: the page script bench/receipt-photo.js on the Receipts screen
# of the desktop program, three runs in one start; medians shown. Target: under 3 s.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-env
source scripts/window-session
window_bench_start
bin=$window_program
{ echo 'const EXPECTED = {"runs": 3};'; cat e2e/window/prelude.js bench/receipt-photo.js; } >"$work/photo.js"
result=$(in_session "$work" 200 -- "$bin" --script "$work/photo.js" \
  --result-timeout 180000 2>/dev/null | grep '^RESULT ' | cut -c8-)
node -e '
const r = JSON.parse(process.argv[1]);
if (r.failures.length) throw new Error(r.failures.join("; "));
const med = (k) => r.runs.map((x) => x[k]).sort((a, b) => a - b)[r.runs.length >> 1];
const f = (x) => x.toFixed(0).padStart(9);
console.log("photo to draft, 1,300 × 3,000, 60 items (desktop, native)   median ms   target");
console.log("preparation (decode, draw, preview JPEG)                 " + f(med("prepareMs")));
console.log("recognition (JPEG encoding, recognize_image)             " + f(med("readMs")));
console.log("parsing and opening the draft                            " + f(med("parseMs")));
console.log("total                                                    " + f(med("totalMs")) + "   < 3000");
console.log("items in the draft                                       " + f(med("items")) + "   of 60");
' "$result"
