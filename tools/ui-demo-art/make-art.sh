#!/bin/sh
# Draws the pictures of the widget gallery (assets/demo/widgets/) with ImageMagick.
# Run from anywhere: tools/ui-demo-art/make-art.sh [OUTPUT_DIR]
set -eu
OUT=${1:-$(dirname "$0")/../../assets/demo/widgets}
mkdir -p "$OUT"
CONVERT=${CONVERT:-convert}

# A rounded button face: width height fill stroke file
button() {
  "$CONVERT" -size "$1x$2" xc:none -fill "$3" -stroke "$4" -strokewidth 4 \
    -draw "roundrectangle 2,2 $(($1 - 3)),$(($2 - 3)) 22,22" "$OUT/$5"
}
button 260 84 '#3d7bd9' '#2a5aa8' btn_normal.png
button 260 84 '#1f4e96' '#163a70' btn_pressed.png
button 260 84 '#b9bec6' '#9aa0a8' btn_disabled.png

# Slider: bar, progress over it, round thumb (normal and pressed).
"$CONVERT" -size 400x18 xc:none -fill '#d5d9df' -draw "roundrectangle 0,0 399,17 9,9" "$OUT/slider_bar.png"
"$CONVERT" -size 400x18 xc:none -fill '#f08a3c' -draw "roundrectangle 0,0 399,17 9,9" "$OUT/slider_progress.png"
"$CONVERT" -size 48x48 xc:none -fill white -stroke '#f08a3c' -strokewidth 5 \
  -draw "circle 24,24 24,4" "$OUT/slider_thumb.png"
"$CONVERT" -size 48x48 xc:none -fill '#ffd9bd' -stroke '#c9661f' -strokewidth 5 \
  -draw "circle 24,24 24,4" "$OUT/slider_thumb_pressed.png"

# Loading bar and its track.
"$CONVERT" -size 400x24 xc:none -fill '#e3e6ea' -draw "roundrectangle 0,0 399,23 12,12" "$OUT/loading_track.png"
"$CONVERT" -size 400x24 xc:none -fill '#3cb371' -draw "roundrectangle 0,0 399,23 12,12" "$OUT/loading_bar.png"

# A picture for the image view: a sky, a sun and a hill.
"$CONVERT" -size 180x180 gradient:'#7ec8f0'-'#e8f6ff' \
  -fill '#ffcc33' -draw "circle 128,52 128,26" \
  -fill '#4caf50' -draw "ellipse 70,190 130,80 180,360" \
  -fill '#2e7d32' -draw "ellipse 160,200 90,60 180,360" "$OUT/picture.png"

# List rows of the scroll view and a small icon.
"$CONVERT" -size 560x90 xc:none -fill white -stroke '#d0d5db' -strokewidth 2 \
  -draw "roundrectangle 1,1 558,88 14,14" "$OUT/row_normal.png"
"$CONVERT" -size 560x90 xc:none -fill '#e6f0ff' -stroke '#3d7bd9' -strokewidth 2 \
  -draw "roundrectangle 1,1 558,88 14,14" "$OUT/row_pressed.png"
"$CONVERT" -size 64x64 xc:none -fill '#f08a3c' -draw "roundrectangle 0,0 63,63 16,16" \
  -fill white -draw "circle 32,32 32,16" "$OUT/icon.png"
echo "gallery pictures written to $OUT"
