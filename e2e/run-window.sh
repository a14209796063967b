#!/usr/bin/env bash
# The real desktop window under Xvfb: each case starts the test driver build of
# the program (the same start-up with a script hook) and runs one script from
# e2e/window/ in the page. A case passes when it reports no failures.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-env
source scripts/window-session
bin=$window_program
if [ ! -x "$bin" ]; then
  echo "missing $bin: build the native program first (scripts/build-native)"
  exit 1
fi
work=$(mktemp -d)
# A web process that outlives the program may still be writing its shader
# cache into the profile; retry instead of failing the run on that.
trap 'for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && break; sleep 0.4; done; true' EXIT
mkdir -p build/test-logs
screenshot=$PWD/build/test-logs/window.png
rm -f "$screenshot" "${screenshot%.png}-page.png"
# The policy text without its hash sources; the page fills in the hashes the
# program reports for its embedded scripts.
csp=$(node -e 'import("./config/csp.mjs").then((m) => process.stdout.write(m.cspText(["@HASHES@"])))')
token=$(date +%s%N)
failed=0

run_case() {
  local name=$1 script=$2 profile=$3 program=$4
  shift 4
  local home="$work/$profile"
  mkdir -p "$home"
  {
    printf 'const EXPECTED = %s;\n' "$(node -e 'const photos = Object.fromEntries((process.argv[8] || "").split(" ").filter(Boolean).map((n) => [n, require("fs").readFileSync("e2e/testdata/" + n + ".png").toString("base64")])); process.stdout.write(JSON.stringify({csp: process.argv[1], marker: process.argv[2], screenshot: process.argv[3], token: process.argv[4], dir: process.argv[5], link: process.argv[6], step: process.argv[7], photos}))' "$csp" "$work/marker-$name" "$screenshot" "$token" "$work/files" "${LINK:-}" "${STEP:-}" "${PHOTOS:-}")"
    cat e2e/window/prelude.js "e2e/window/$script"
  } >"$work/$name.js"
  local out status=0
  in_session "$home" 90 -s "-screen 0 1600x1000x24" -- \
    "$program" --script "$work/$name.js" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  out=$(grep '^RESULT ' "$work/$name.out" || true)
  # A dialog without the main window as its parent is neither modal over it nor centred on it.
  if grep -q 'mapped without a transient parent' "$work/$name.err"; then
    echo "window $name: FAILED (a dialog opened without the main window as its parent)"
    failed=1
  elif [ "$status" = 0 ] && [[ "$out" == *'"failures":[]'* ]] && [ ! -e "$work/marker-$name" ]; then
    echo "window $name: passed"
  else
    echo "window $name: FAILED (exit $status) ${out:-no result}"
    grep -v -e dbus-daemon -e SpiRegistry "$work/$name.err" | tail -n 20 || true
    failed=1
  fi
}

mkdir -p "$work/files"
printf 'plumo\n' >"$work/files/ledger.csv"
# A copy of the program, for the restart case to start again.
cp "$bin" "$work/plumo-window-test"

# A stand-in default browser for the opener case: it notes each address.
opener="$work/g"
mkdir -p "$opener/data/applications" "$opener/config"
printf '#!/bin/sh\necho "$1" >>"%s/opened.txt"\n' "$opener" >"$opener/browser.sh"
chmod +x "$opener/browser.sh"
printf '[Desktop Entry]\nType=Application\nName=Browser\nExec=%s/browser.sh %%u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n' \
  "$opener" >"$opener/data/applications/plumo-test-browser.desktop"
printf '[Default Applications]\nx-scheme-handler/https=plumo-test-browser.desktop\nx-scheme-handler/http=plumo-test-browser.desktop\n' \
  >"$opener/config/mimeapps.list"

run_case interface interface.js a "$bin"
# The project's Node 22 stands in for the fixed places Node is looked for.
run_case assistants assistants.js h "$bin" --node "$PLUMO_NODE"
mkdir -p "$work/i/.codex"
run_case assistants-screen assistants-screen.js i "$bin" --node "$PLUMO_NODE"
if ! grep -q '^\[mcp_servers.plumobudget\]$' "$work/i/.codex/config.toml" 2>/dev/null; then
  echo "window assistants-screen: FAILED (no entry in ~/.codex/config.toml)"
  failed=1
fi
# Personal AI through the screen: connect a detected client, then start the
# connector as that client's configuration says and read from it, then disconnect.
mkdir -p "$work/p/.gemini"
STEP=connect run_case personal-ai-connect personal-ai.js p "$bin" --node "$PLUMO_NODE"
if node e2e/window/assistant-client.mjs "$work/p/.gemini/settings.json" read 2>"$work/assistant-client.err"; then
  echo "window personal-ai-client: passed"
else
  echo "window personal-ai-client: FAILED: $(cat "$work/assistant-client.err")"
  failed=1
fi
STEP=disconnect run_case personal-ai-disconnect personal-ai.js p "$bin" --node "$PLUMO_NODE"
run_case refused refused.js a "$bin"
run_case recognize recognize.js a "$bin"
# EXPECTED.photos holds these test photos from e2e/testdata/, as base64.
PHOTOS="receipt product" run_case receipts receipts.js r "$bin"
run_case menu menu.js a "$bin"
run_case files files.js d "$bin"
run_case tampered tampered.js b "$bin" --tamper
run_case storage-write storage-write.js c "$bin"
run_case storage-read storage-read.js c "$bin"
run_case restart restart.js e "$work/plumo-window-test"
# The working ledger at its full limit, over three starts of one profile.
STEP=older run_case full-ledger-older full-ledger.js m "$bin"
STEP=fill run_case full-ledger-fill full-ledger.js m "$bin"
STEP=reopen run_case full-ledger-reopen full-ledger.js m "$bin"
LINK=outside run_case opener-outside opener.js g "$bin"
LINK=inside run_case opener opener.js g "$bin"
expected_opened=$'https://plumobudget.com/help\nhttps://plumoplumo.com/privacy'
# The handler is started asynchronously; give it a moment.
for _ in 1 2 3 4 5 6; do
  [ "$(cat "$opener/opened.txt" 2>/dev/null)" = "$expected_opened" ] && break
  sleep 0.5
done
if [ "$(cat "$opener/opened.txt" 2>/dev/null)" = "$expected_opened" ]; then
  echo "window opened addresses: passed"
else
  echo "window opened addresses: FAILED: $(cat "$opener/opened.txt" 2>/dev/null | tr '\n' ' ')"
  failed=1
fi

# The linked ledger file: linked in one start, then a lock left beside it.
run_case link-sync link-sync.js l "$bin"
: >"$work/files/.Plumo Linked.csv.plumobudget.lock"
run_case link-lock link-lock.js l "$bin"
if [ ! -e "$work/files/.Plumo Linked.csv.plumobudget.lock" ]; then
  echo "window link-lock: FAILED (a lock that was not ours was removed)"
  failed=1
fi
if ls -A "$work/files" | grep -q '^\.tmp'; then
  echo "window link-lock: FAILED (temporary files left: $(ls -A "$work/files" | tr '\n' ' '))"
  failed=1
fi

# The shipped program starts, and SIGTERM ends it the normal way.
home="$work/f"
mkdir -p "$home"
status=0
in_session "$home" 60 -- bash -c \
  'build/native/app/plumo-budget & pid=$!; sleep 4; kill -0 $pid || exit 90; kill -TERM $pid; wait $pid' \
  >"$work/sigterm.err" 2>&1 || status=$?
if [ "$status" = 0 ]; then
  echo "window sigterm: passed"
else
  echo "window sigterm: FAILED (exit $status)"
  tail -n 20 "$work/sigterm.err"
  failed=1
fi
if [ ! -s "$screenshot" ]; then
  echo "window screenshot: FAILED (none taken)"
  failed=1
else
  echo "window screenshot: $screenshot"
fi
exit $failed
