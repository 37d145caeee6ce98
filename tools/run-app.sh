#!/usr/bin/env bash
# Runs the app against the local content server: starts build/kelvoria-content-server on a free
# loopback port over tools/content-server/sample, runs build/kelvoria with
# --server http://127.0.0.1:PORT/sticker309/action and the given arguments, and stops the server
# when the app ends. Without a display it runs the headless demo and prints the screenshot path.
# The server's request log goes to out/content-server.log.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

BUILD="${KELVORIA_BUILD:-build}"
SERVER="$BUILD/kelvoria-content-server"
APP="$BUILD/kelvoria"
SAMPLE="tools/content-server/sample"
START_WAIT_STEPS=100 # x 0.05 s

for f in "$SERVER" "$APP"; do
  [ -x "$f" ] || { echo "run-app: $f is missing (./dev build)" >&2; exit 1; }
done
[ -f "$SAMPLE/catalogue.json" ] || { echo "run-app: no catalogue in $SAMPLE" >&2; exit 1; }

mkdir -p out
: >out/content-server.log
PORT_FILE="$(mktemp)"
"$SERVER" --root "$SAMPLE" --port 0 --log out/content-server.log >"$PORT_FILE" 2>out/content-server.err &
SERVER_PID=$!
cleanup() {
  kill "$SERVER_PID" 2>/dev/null || true
  wait "$SERVER_PID" 2>/dev/null || true
  rm -f "$PORT_FILE"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server's first line is "listening on 127.0.0.1:PORT".
line=""
for _ in $(seq "$START_WAIT_STEPS"); do
  line="$(head -n 1 "$PORT_FILE")"
  [ -n "$line" ] && break
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then
    echo "run-app: the content server did not start:" >&2
    cat out/content-server.err >&2
    exit 1
  fi
  sleep 0.05
done
[ -n "$line" ] || { echo "run-app: the content server did not report its port" >&2; exit 1; }
PORT="${line##*:}"
URL="http://127.0.0.1:$PORT/sticker309/action"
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
