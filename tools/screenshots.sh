#!/usr/bin/env bash
# Screenshots of every screen at every phone size in every language, made by the headless runner
# against the local content server (tools/content-server.sh) over the sample catalogue.
#   tools/screenshots.sh [OUT]        all sizes and languages into OUT (default out/screens)
#   SIZES="640x960" LANGS="JA" tools/screenshots.sh   a subset
# Each size and language gets a fresh storage root and two runs of the app: the first start
# (intro, editor with its first-run help, item menus, options, language, help pages, shop list,
# shop detail of a body package before and after its download, of an event package with its
# install popup, the Kakao popup on leaving the editor) and a second start (the ad popup).
# Pictures are OUT/WxH/LANG/NN-screen.png; each run's script and output sit beside them
# (first-start.txt, first-start.log, second-start.*).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

BUILD="${KELVORIA_BUILD:-build}"
SERVER="$BUILD/kelvoria-content-server"
APP="$BUILD/kelvoria"
SAMPLE="tools/content-server/sample"
OUT="${1:-out/screens}"
SIZES="${SIZES:-640x960 640x1136 640x1280 720x1280 1080x1920}"
LANGS="${LANGS:-KO EN ZH JA}"
DESIGN_WIDTH=640

for f in "$SERVER" "$APP"; do
  [ -x "$f" ] || { echo "screenshots: $f is missing (./dev build)" >&2; exit 1; }
done
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

# shellcheck source=content-server.sh
. tools/content-server.sh
start_content_server "$SERVER" "$SAMPLE" "$OUT/content-server.log"

# Frame pixels of a point given in design points from the top-left corner: X Y -> "x y". The
# screens keep their 1136-point layout at the top of the window, so a widget's distance from the
# top is the same on every height.
W=0
at() {
  awk -v x="$1" -v y="$2" -v w="$W" -v d="$DESIGN_WIDTH" 'BEGIN { printf "%d %d", x * w / d, y * w / d }'
}
tap_at() { printf 'down 0 %s\nup 0 %s\n' "$(at "$1" "$2")" "$(at "$1" "$2")"; }
# One finger dragged in five steps, design points from the top-left.
drag() {
  local x0="$1" y0="$2" x1="$3" y1="$4" i
  printf 'down 0 %s\n' "$(at "$x0" "$y0")"
  for i in 1 2 3 4 5; do
    printf 'move 0 %s\n' "$(at "$((x0 + (x1 - x0) * i / 5))" "$((y0 + (y1 - y0) * i / 5))")"
  done
  printf 'up 0 %s\n' "$(at "$x1" "$y1")"
}
# "shot DIR/NN-NAME.png", numbered in the order of the runs.
SHOT_DIR=""
SHOT_COUNT=0
shot() {
  SHOT_COUNT=$((SHOT_COUNT + 1))
  printf 'shot %s/%02d-%s.png\n' "$SHOT_DIR" "$SHOT_COUNT" "$1"
}
# The middle of the first package row: the list starts 404 points below the top.
FIRST_ROW_Y=484

first_start_script() {
  local lang="$1" n
  echo "wait 0.8"
  shot intro-playing
  echo "wait 1.1"
  shot intro-end
  echo "wait 0.3"
  if [ "$lang" = KO ]; then echo "terms"; fi
  printf 'idle 10\nwait 0.5\n'
  shot editor-help
  printf 'tap btn_close\nwait 0.3\n'
  shot editor
  printf 'tap btn_body\nwait 0.4\n'
  shot menu-body
  printf 'back\nwait 0.2\ntap btn_deco\nwait 0.4\n'
  shot menu-deco
  printf 'back\nwait 0.2\ntap btn_option\nwait 0.6\n'
  shot options
  printf 'tap btn_help\nwait 0.6\n'
  for n in 1 2 3 4 5; do
    shot "help-$n"
    drag 560 500 80 500
    echo "wait 0.8"
  done
  # The language button closes the options; the language screen goes back to the editor.
  printf 'back\nwait 0.6\ntap btn_language\nwait 0.6\n'
  shot language
  printf 'tap btn_back\nwait 0.6\ntap btn_shop\nidle 10\nwait 1.5\nidle 10\n'
  shot shop-list
  # Two rows up: the indicator moves down along the list; then back to the top.
  drag 320 900 320 570
  echo "wait 1.0"
  shot shop-list-scrolled
  drag 320 570 320 1000
  drag 320 570 320 1000
  echo "wait 1.0"
  # The first row of the "top" tab is a body package: its detail, downloaded, opened again.
  tap_at 320 "$FIRST_ROW_Y"
  printf 'idle 10\nwait 0.5\nidle 10\n'
  shot shop-detail-body
  printf 'tap btn_download\nidle 20\nwait 1.0\nidle 10\n'
  shot shop-detail-installed
  printf 'back\nidle 10\nwait 0.5\nidle 10\n'
  shot shop-list-installed
  tap_at 320 "$FIRST_ROW_Y"
  printf 'idle 10\nwait 0.5\nidle 10\n'
  shot shop-detail-reopened
  printf 'back\nidle 10\nwait 0.5\ntap menu_event\nwait 0.5\nidle 10\n'
  shot shop-list-event
  tap_at 320 "$FIRST_ROW_Y"
  printf 'idle 10\nwait 0.5\nidle 10\n'
  shot shop-detail-event
  printf 'tap btn_download\nwait 0.5\n'
  shot install-popup
  # Popup, detail, shop; the first back on the editor asks for a review.
  printf 'back\nwait 0.2\nback\nidle 10\nwait 0.5\nback\nwait 0.6\nback\nwait 0.4\n'
  shot kakao-popup
}

second_start_script() {
  printf 'wait 2.5\nidle 10\nwait 0.5\nidle 10\n'
  shot ad-popup
}

status=0
for size in $SIZES; do
  W="${size%x*}"
  for lang in $LANGS; do
    dir="$OUT/$size/$lang"
    rm -rf "$dir"
    mkdir -p "$dir/data"
    SHOT_DIR="$dir"
    SHOT_COUNT=0
    first_start_script "$lang" >"$dir/first-start.txt"
    second_start_script >"$dir/second-start.txt"
    for run in first-start second-start; do
      if ! "$APP" --headless --frame "$size" --lang "$lang" --data "$dir/data" \
        --server "$CONTENT_SERVER_URL" --script "$dir/$run.txt" >"$dir/$run.log" 2>&1; then
        echo "screenshots: $size $lang $run failed, see $dir/$run.log" >&2
        status=1
      fi
    done
    echo "screenshots: $size $lang: $(find "$dir" -name '*.png' -not -path '*/data/*' | wc -l) pictures"
  done
done
echo "screenshots: $OUT"
exit "$status"
