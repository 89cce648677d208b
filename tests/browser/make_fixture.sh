#!/usr/bin/env bash
# Draws the small picture tree that the browser test builds its sites from (committed in
# fixture/); run only to redraw it.
set -euo pipefail
OUT="$(cd "$(dirname "$0")" && pwd)/fixture"
rm -rf "$OUT"
mkdir -p "$OUT/mare" "$OUT/monti" "$OUT/citta" "$OUT/suoni"
FONT=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf

picture() {  # seed, size, colours, label, output
    convert -seed "$1" -size "$2" plasma:"$3" -blur 0x2 \
        -font "$FONT" -pointsize 26 -fill white -stroke '#00000080' -strokewidth 1 \
        -gravity southwest -annotate +12+10 "$4" -strip "${@:6}" "$5"
}
picture 1 240x160 '#f4c27a-#3d6e8f' 'alba' "$OUT/mare/alba.jpg" -quality 80
picture 2 240x160 '#86b5d9-#1f4e79' 'onde' "$OUT/mare/onde.jpg" -quality 80
picture 3 200x150 '#e3d3a4-#3b7fa6' 'scogli' "$OUT/mare/scogli.gif" -colors 64
picture 4 160x220 '#f0e6c8-#5a3b6e' 'faro' "$OUT/mare/faro.jpg" -quality 80
picture 5 240x160 '#dfe7ee-#56697c' 'cima' "$OUT/monti/cima.jpg" -quality 80
picture 6 120x90 '#9bd16a-#2b4c7e' 'lago' BMP3:"$OUT/monti/lago.bmp" -type palette
picture 7 240x160 '#6fa15a-#1e3b24' 'bosco' "$OUT/monti/bosco.jpg" -quality 80
picture 8 200x150 '#ffffff-#8fb3d9' 'neve' "$OUT/monti/neve.gif" -colors 64
picture 9 240x160 '#e7b58a-#7a3b2a' 'piazza' "$OUT/citta/piazza.jpg" -quality 80
picture 10 160x220 '#c2d4e6-#36454f' 'ponte' "$OUT/citta/ponte.jpg" -quality 80

# A quarter of a second of a 440 Hz tone, 8 kHz, 8 bits.
python3 - "$OUT/suoni/canto.wav" <<'PY'
import math, struct, sys
rate = 8000
data = bytes(128 + int(90 * math.sin(2 * math.pi * 440 * i / rate)) for i in range(rate // 4))
header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + \
    struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8) + b"data" + struct.pack("<I", len(data))
open(sys.argv[1], "wb").write(header + data)
PY
find "$OUT" -type f -printf '%P %s\n' | sort
