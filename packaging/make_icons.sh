#!/usr/bin/env bash
# Draws the program's desktop icon into packaging/icons/: galventorium.svg, the one
# source, and the PNGs of the hicolor theme rendered from it. The design is the window's
# own icon (app/window_icon.cpp): a grey-framed picture of two green hills under a
# yellow sun in a cyan sky, in the sixteen colours of the classic palette, on the same
# 32-unit grid. The files are committed; run this only to redraw them after a change.
# Needs rsvg-convert (Debian's librsvg2-bin).
set -euo pipefail
OUT="$(cd "$(dirname "$0")" && pwd)/icons"
SIZES=(16 22 24 32 48 64 128 256 512)
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
mkdir -p "$OUT"

cat > "$OUT/galventorium.svg" <<'SVG'
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <title>Galventorium</title>
  <rect x="1" y="3" width="30" height="26" fill="#808080"/>
  <rect x="3" y="5" width="26" height="22" fill="#00ffff"/>
  <circle cx="23" cy="10" r="3" fill="#ffff00"/>
  <ellipse cx="8" cy="27" rx="12" ry="10" fill="#008000"/>
  <ellipse cx="25" cy="28" rx="13" ry="9" fill="#00ff00"/>
  <rect x="3" y="27" width="26" height="2" fill="#808080"/>
  <rect x="1" y="29" width="30" height="1" fill="#000000"/>
</svg>
SVG

for size in "${SIZES[@]}"; do
    mkdir -p "$OUT/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" -o "$OUT/${size}x${size}/galventorium.png" "$OUT/galventorium.svg"
done
