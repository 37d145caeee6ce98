#!/usr/bin/env bash
# Profiles the editor frame of bench/editor-frame.txt with perf: the runner (build/, ./dev build)
# against the local content server, sampled from DELAY_MS (default 13000, past the set-up) on.
# Prints the share of the samples per thread kind and the main thread's frame phases; perf's
# data stays in OUT (default out/editor-frame.perf).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
OUT="${OUT:-$ROOT/out/editor-frame.perf}"
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"' EXIT
mkdir -p "$(dirname "$OUT")"
command -v perf >/dev/null || { echo "profile: perf is not installed" >&2; exit 1; }
# shellcheck source=../tools/content-server.sh
. tools/content-server.sh
start_content_server build/kelvoria-content-server tools/content-server/sample "$DATA/server.log"
perf record -q -D "${DELAY_MS:-13000}" -F 1000 --call-graph dwarf,8192 -o "$OUT" \
  build/kelvoria --headless --data "$DATA/app" --server "$CONTENT_SERVER_URL" \
  --script bench/editor-frame.txt >/dev/null
perf report -i "$OUT" --stdio --header-only 2>/dev/null | grep -E 'sample duration' || true
perf report -i "$OUT" --stdio -g none 2>/dev/null | grep -E '^# Samples' || true
echo "== samples per thread kind"
perf report -i "$OUT" --no-children --sort comm --stdio -g none 2>/dev/null | grep -v '^#' |
  awk 'NF { k = ($2 ~ /^llvmpipe/) ? "llvmpipe rasterizer threads" : $2 " (main thread)"; s[k] += $1 }
       END { for (k in s) printf "%6.2f%%  %s\n", s[k], k }'
echo "== code the samples fall in"
perf report -i "$OUT" --no-children --sort dso --stdio -g none 2>/dev/null | grep -v '^#' | grep . | head -4
echo "== main thread, inclusive, percent of all samples"
perf report -i "$OUT" --comm kelvoria --children --sort symbol --stdio -g none 2>/dev/null |
  grep -E 'Director::mainLoop|Director::drawScene|kv::Node::visit |Renderer::flush|limitFramesInFlight|Renderer::beginFrame|Scheduler::update|GIFSprite::frameLoop|PaletteTexture::draw|swapBuffers|TaskQueue::drain' |
  sed 's/  */ /g'
