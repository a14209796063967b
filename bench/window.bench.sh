#!/usr/bin/env bash
# The real window under Xvfb: start-up to ready with a fresh profile (cold: the
# graphics driver still compiles its shaders) and again with the same profile
# holding a 30,000-transaction budget (warm), each until the interface is ready
# and until its first paint, the time of one saved change at 50,000
# transactions, and one bridge round trip. Five profiles; medians shown.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-env
source scripts/window-session
window_bench_start
bin=$window_program
start() {  # profile, EXPECTED
  local home="$work/$1"
  mkdir -p "$home"
  { echo "const EXPECTED = $2;"; cat bench/window-ready.js; } >"$work/ready.js"
  in_session "$home" 120 -- "$bin" --script "$work/ready.js" \
    --result-timeout 100000 2>/dev/null | grep '^RESULT ' | cut -c8-
}
cold=() warm=()
for p in 1 2 3 4 5; do
  cold+=("$(start "p$p" '{"seed": 30000}')")
  warm+=("$(start "p$p" '{"roundTrip": true}')")
done
save=$(start s '{"saveAt": 50000}')
node -e '
const [cold, warm, save] = JSON.parse(process.argv[1]);
const med = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
const f = (x) => x.toFixed(2).padStart(9);
for (const r of warm) if (r.transactions !== 30000) throw new Error("a warm start found " + r.transactions + " transactions");
if (save.saved !== 50000) throw new Error("the save measure ended at " + save.saved + " transactions");
console.log("measure                                                  median ms   target");
console.log("start -> interface ready, cold (fresh profile)          " + f(med(cold.map((r) => r.readyMs))));
console.log("start -> interface ready, warm, 30,000 transactions     " + f(med(warm.map((r) => r.readyMs))) + "   <= 500");
console.log("start -> first paint of the frame, warm                 " + f(med(warm.map((r) => r.paintMs ?? NaN))));
console.log("one saved change at 50,000 transactions (desktop)       " + f(save.saveMs) + "   <  100");
console.log("bridge round trip (mean of 500)                         " + f(med(warm.map((r) => r.roundTripMs))));
' "[$(IFS=,; echo "[${cold[*]}]"),$(IFS=,; echo "[${warm[*]}]"),$save]"
