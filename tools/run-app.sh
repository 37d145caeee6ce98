#!/usr/bin/env bash
# Runs the app against the local content server: starts build/kelvoria-content-server on a free
# loopback port over tools/content-server/sample, runs build/kelvoria with
# --server http://127.0.0.1:PORT/sticker309/action and the given arguments, and stops the server
# when the app ends. Arguments that name a --script run that script (with --headless, in the data
# folder given with --data or the runner's default). Otherwise, without a display it runs the
# headless demo in a data folder of its own (out/demo-data, made afresh, so the demo never uses
# up the first start of the real one); the runner prints the saved picture, the screenshot and
# why it ended. The server's request log goes
# to out/content-server.log (tools/content-server.sh starts it). KELVORIA_BUILD and KELVORIA_OUT
# name other build and output folders; KELVORIA_EMULATOR (e.g. "qemu-aarch64 -L /") runs the
# programs of a cross build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

BUILD="${KELVORIA_BUILD:-build}"
SERVER="$BUILD/kelvoria-content-server"
APP="$BUILD/kelvoria"
SAMPLE="tools/content-server/sample"
OUT="${KELVORIA_OUT:-$ROOT/out}"

for f in "$SERVER" "$APP"; do
  [ -x "$f" ] || { echo "run-app: $f is missing (./dev build)" >&2; exit 1; }
done
[ -f "$SAMPLE/catalogue.json" ] || { echo "run-app: no catalogue in $SAMPLE" >&2; exit 1; }

# shellcheck source=content-server.sh
. tools/content-server.sh
start_content_server "$SERVER" "$SAMPLE" "$OUT/content-server.log"
PORT="$CONTENT_SERVER_PORT"
URL="$CONTENT_SERVER_URL"
echo "run-app: content server on 127.0.0.1:$PORT"

own_script=""
for arg in "$@"; do
  if [ "$arg" = --script ]; then own_script=1; fi
done

status=0
if [ -n "$own_script" ] || [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  ${KELVORIA_EMULATOR:-} "$APP" --server "$URL" "$@" || status=$?
else
  DEMO_DATA="$OUT/demo-data"
  rm -rf "$DEMO_DATA"
  echo "run-app: no display: headless demo, data folder $DEMO_DATA (app log: kelvoria.log there)"
  ${KELVORIA_EMULATOR:-} "$APP" --headless --data "$DEMO_DATA" --server "$URL" --script assets/scripts/demo.txt \
    --shot "$OUT/demo.png" "$@" || status=$?
fi
exit "$status"
