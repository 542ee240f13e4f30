#!/usr/bin/env bash
# Draws the icon images the executable carries (16, 24, 32, 48, 64 and 256 pixels square, 8-bit
# RGBA PNG) from the page's logo, page/public/logo.svg. Needs ImageMagick and an SVG renderer:
# rsvg-convert (Debian package librsvg2-bin) or Inkscape. Run it from anywhere; it writes beside
# itself.
set -euo pipefail
cd "$(dirname "$0")"
logo=../../../page/public/logo.svg
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

# The logo drawn once at 1024 px; every image is scaled down from it.
if command -v rsvg-convert >/dev/null; then
  rsvg-convert --width 1024 --height 1024 --output "$master" "$logo"
elif command -v inkscape >/dev/null; then
  inkscape --export-type=png --export-width=1024 --export-height=1024 \
    --export-filename="$master" "$logo"
else
  echo "make-icons.sh: needs rsvg-convert (librsvg2-bin) or inkscape" >&2
  exit 1
fi

for size in 16 24 32 48 64 256; do
  convert "$master" -filter Lanczos -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "PNG32:icon-${size}.png"
done
