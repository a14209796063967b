#!/usr/bin/env bash
# Start-up to interface ready, and one bridge round trip, in the real window
# under Xvfb (three starts; the median start is shown).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-env
bin=build/native/app/plumo-window-test
[ -x "$bin" ] || scripts/build-native >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{ echo 'const EXPECTED = {};'; cat bench/window-ready.js; } >"$work/ready.js"
results=()
for i in 1 2 3; do
  out=$(HOME="$work/h" XDG_DATA_HOME="$work/h/data" XDG_CACHE_HOME="$work/h/cache" XDG_CONFIG_HOME="$work/h/config" \
    timeout 120 xvfb-run -a -n $((100 + RANDOM % 800)) dbus-run-session -- "$bin" --script "$work/ready.js" 2>/dev/null | grep '^RESULT ' | cut -c8-)
  results+=("$out")
done
node -e '
const runs = process.argv.slice(1).map((t) => JSON.parse(t));
const med = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
const f = (x) => x.toFixed(2).padStart(9);
console.log("measure                              median ms");
console.log("process start -> interface ready   " + f(med(runs.map((r) => r.readyMs))));
console.log("bridge round trip (mean of 500)    " + f(med(runs.map((r) => r.roundTripMs))));
' "${results[@]}"
