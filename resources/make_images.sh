#!/usr/bin/env bash
# Draws the images of the resource set with ImageMagick into resources/set/.
# The images are committed; run this only to redraw them after changing a colour or a shape.
set -euo pipefail
OUT="$(cd "$(dirname "$0")" && pwd)/set"
mkdir -p "$OUT"
cd "$OUT"

FONT_BOLD=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf

# Palette: dark slate pages, light steel buttons, amber accents.
SLATE_DARK='#232c37'
SLATE_LIGHT='#313d4b'
STEEL_TOP='#eef2f6'
STEEL_BOTTOM='#b3c1ce'
STEEL_EDGE='#56697c'
INK='#243140'
AMBER='#e3a447'

# A light steel face of the given size with a dark frame and a highlight along the top.
face() {
    local w=$1 h=$2
    convert -size "${w}x${h}" gradient:"$STEEL_TOP"-"$STEEL_BOTTOM" \
        -fill none -stroke "$STEEL_EDGE" -strokewidth 1 -draw "rectangle 0,0 $((w - 1)),$((h - 1))" \
        -stroke white -draw "line 1,1 $((w - 2)),1" \
        -stroke '#8e9fb0' -draw "line 1,$((h - 2)) $((w - 2)),$((h - 2))" "${@:3}"
}

# Button face of every cell of the page table: 130 x 30.
face 130 30 -strip -quality 92 -sampling-factor 1x1 pulsante.jpg

# Navigation buttons of the album folders, 40 x 40: left, up, right.
arrow_left='polygon 11,20 22,10 22,16 30,16 30,24 22,24 22,30'
arrow_up='polygon 20,9 30,20 24,20 24,31 16,31 16,20 10,20'
arrow_right='polygon 29,20 18,10 18,16 10,16 10,24 18,24 18,30'
for pair in "sx3:$arrow_left" "su3:$arrow_up" "dx3:$arrow_right"; do
    name=${pair%%:*}
    shape=${pair#*:}
    face 40 40 -fill "$INK" -stroke "$INK" -strokewidth 1 -draw "$shape" \
        -strip -quality 92 -sampling-factor 1x1 "puls_$name.jpg"
done

# Page backgrounds: soft seamless grain on slate (index page) and a finer, darker grain
# (album folders). Blurring with tiled virtual pixels keeps the tiles seamless.
convert -seed 11 -size 128x128 xc: +noise Random -channel G -separate +channel \
    -virtual-pixel tile -blur 0x5 -auto-level -colorspace sRGB +level-colors "$SLATE_DARK","$SLATE_LIGHT" \
    -dither None -colors 32 -strip sfondo_1.gif
convert -seed 23 -size 96x96 xc: +noise Random -channel G -separate +channel \
    -virtual-pixel tile -blur 0x2 -auto-level -colorspace sRGB +level-colors '#1d242d','#29333f' \
    -dither None -colors 32 -strip sfondo_2.gif

# Large and small background tiles in JPEG.
convert -seed 31 -size 256x256 xc: +noise Random -channel G -separate +channel \
    -virtual-pixel tile -blur 0x9 -auto-level -colorspace sRGB +level-colors "$SLATE_DARK",'#3a4757' \
    -type TrueColor -strip -quality 88 sfondo1g.jpg
convert -seed 37 -size 64x64 xc: +noise Random -channel G -separate +channel \
    -virtual-pixel tile -blur 0x3 -auto-level -colorspace sRGB +level-colors "$SLATE_DARK",'#2f3a47' \
    -type TrueColor -strip -quality 88 sfondo1p.jpg

# Icons, 64 x 64, light drawings on a rounded slate tile.
tile() {
    convert -size 64x64 xc:"$SLATE_DARK" \
        -fill "$SLATE_LIGHT" -stroke '#4b5b6d' -strokewidth 2 -draw 'roundrectangle 3,3 60,60 9,9' "$@"
}
# A photo: frame, hills and a sun.
tile -stroke none -fill '#dfe7ee' -draw 'rectangle 12,16 52,48' \
    -fill '#7fa7c9' -draw 'rectangle 15,19 49,45' \
    -fill '#4f7d4f' -draw 'polygon 15,45 27,29 36,39 41,33 49,45' \
    -fill "$AMBER" -draw 'circle 41,25 44,25' \
    -strip -quality 90 foto-1a.jpg
# A slide: a square mount with a small picture window.
tile -stroke none -fill '#e8e2d2' -draw 'roundrectangle 13,13 51,51 3,3' \
    -fill '#6d8fb0' -draw 'rectangle 20,22 44,42' \
    -fill "$AMBER" -draw 'polygon 20,42 29,31 36,38 44,30 44,42' \
    -strip -quality 90 diaposit.jpg
# A film strip with its perforations.
film_holes=''
for y in 14 22 30 38 46; do
    film_holes+="rectangle 15,$y 18,$((y + 4)) rectangle 45,$y 48,$((y + 4)) "
done
tile -stroke none -fill '#11161c' -draw 'rectangle 12,10 51,54' \
    -fill '#dfe7ee' -draw "$film_holes" \
    -fill '#7fa7c9' -draw 'rectangle 22,14 41,29' -fill "$AMBER" -draw 'rectangle 22,35 41,50' \
    -strip -quality 90 film-1a.jpg
# A page of text with a folded corner.
tile -stroke none -fill '#eef2f6' -draw 'polygon 18,10 38,10 47,19 47,54 18,54' \
    -fill '#b3c1ce' -draw 'polygon 38,10 47,19 38,19' \
    -fill '#56697c' -draw 'rectangle 23,26 42,28 rectangle 23,32 42,34 rectangle 23,38 42,40 rectangle 23,44 36,46' \
    -strip -quality 90 htm-1a.jpg
# Two beamed notes.
tile -stroke none -fill "$AMBER" -draw 'ellipse 22,45 6,4 0,360 ellipse 42,41 6,4 0,360' \
    -draw 'rectangle 26,16 29,45 rectangle 46,12 49,41' -draw 'polygon 26,16 49,12 49,19 26,23' \
    -strip -quality 90 music-1a.jpg

ls -l pulsante.jpg puls_*.jpg sfondo*.gif sfondo1?.jpg foto-1a.jpg diaposit.jpg film-1a.jpg htm-1a.jpg music-1a.jpg
