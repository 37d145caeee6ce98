#!/usr/bin/env bash
# Runs the app against the local content server: starts build/kelvoria-content-server on a free
# loopback port over tools/content-server/sample, runs build/kelvoria with
# --server http://127.0.0.1:PORT/sticker309/action and the given arguments, and stops the server
# when the app ends. Without a display it runs the headless demo and prints the screenshot path.
# The server's request log goes to out/content-server.log (tools/content-server.sh starts it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

BUILD="${KELVORIA_BUILD:-build}"
SERVER="$BUILD/kelvoria-content-server"
APP="$BUILD/kelvoria"
SAMPLE="tools/content-server/sample"

for f in "$SERVER" "$APP"; do
  [ -x "$f" ] || { echo "run-app: $f is missing (./dev build)" >&2; exit 1; }
done
[ -f "$SAMPLE/catalogue.json" ] || { echo "run-app: no catalogue in $SAMPLE" >&2; exit 1; }

# shellcheck source=content-server.sh
. tools/content-server.sh
start_content_server "$SERVER" "$SAMPLE" out/content-server.log
PORT="$CONTENT_SERVER_PORT"
URL="$CONTENT_SERVER_URL"
echo "run-app: content server on 127.0.0.1:$PORT"

status=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$APP" --server "$URL" "$@" || status=$?
else
  SHOT="$ROOT/out/demo.png"
  "$APP" --headless --server "$URL" --script assets/scripts/demo.txt --shot "$SHOT" "$@" ||
    status=$?
  [ "$status" -eq 0 ] && echo "run-app: headless demo screenshot: $SHOT"
fi
exit "$status"
