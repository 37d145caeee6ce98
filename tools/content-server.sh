# Sourced by the tools that run the app against the local content server (run-app.sh,
# screenshots.sh): start_content_server SERVER ROOT LOG starts the server program on a free
# loopback port over the catalogue folder ROOT, waits for its "listening on 127.0.0.1:PORT" line
# and sets CONTENT_SERVER_URL to its action address; the server is stopped when the shell exits.
# Its request log goes to LOG, its errors to LOG with ".err" added.
# Under an emulator the server starts as many times slower as KELVORIA_REAL_TIME_SCALE says.
START_WAIT_STEPS=$((100 * ${KELVORIA_REAL_TIME_SCALE:-1})) # x 0.05 s

start_content_server() {
  local server="$1" root="$2" log="$3"
  mkdir -p "$(dirname "$log")"
  : >"$log"
  CONTENT_SERVER_PORT_FILE="$(mktemp)"
  # KELVORIA_EMULATOR (e.g. "qemu-aarch64 -L /") runs a cross-built server.
  ${KELVORIA_EMULATOR:-} "$server" --root "$root" --port 0 --log "$log" >"$CONTENT_SERVER_PORT_FILE" 2>"$log.err" &
  CONTENT_SERVER_PID=$!
  trap stop_content_server EXIT
  trap 'exit 130' INT TERM

  local line="" _
  for _ in $(seq "$START_WAIT_STEPS"); do
    line="$(head -n 1 "$CONTENT_SERVER_PORT_FILE")"
    [ -n "$line" ] && break
    if ! kill -0 "$CONTENT_SERVER_PID" 2>/dev/null; then
      echo "the content server did not start:" >&2
      cat "$log.err" >&2
      exit 1
    fi
    sleep 0.05
  done
  [ -n "$line" ] || { echo "the content server did not report its port" >&2; exit 1; }
  CONTENT_SERVER_PORT="${line##*:}"
  CONTENT_SERVER_URL="http://127.0.0.1:$CONTENT_SERVER_PORT/sticker309/action"
}

stop_content_server() {
  kill "$CONTENT_SERVER_PID" 2>/dev/null || true
  wait "$CONTENT_SERVER_PID" 2>/dev/null || true
  rm -f "$CONTENT_SERVER_PORT_FILE"
}
