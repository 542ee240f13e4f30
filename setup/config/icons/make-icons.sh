#!/usr/bin/env bash
# Draws the product logo and writes the icon images the executable carries (16, 24, 32, 48, 64
# and 256 pixels square, 8-bit RGBA PNG). Needs ImageMagick. Run it from anywhere; it writes
# beside itself.
set -euo pipefail
cd "$(dirname "$0")"
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

# A dark rounded tile with a yellow K and an orange spark, drawn at 1024 px.
convert -size 1024x1024 xc:none \
  -fill '#131911' -stroke '#2a3525' -strokewidth 24 \
  -draw 'roundrectangle 44,44 980,980 220,220' \
  -stroke none -fill '#ffd84a' \
  -draw 'roundrectangle 268,232 396,792 36,36' \
  -draw 'polygon 380,548 642,232 802,232 500,596' \
  -draw 'polygon 470,470 802,792 642,792 382,560' \
  -fill '#ff7a1a' -draw 'circle 812,812 812,736' \
  "$master"

for size in 16 24 32 48 64 256; do
  convert "$master" -filter Lanczos -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "PNG32:icon-${size}.png"
done
