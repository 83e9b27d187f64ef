#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Draws the page images of the administration pages into OUTDIR/img:
# the banner, the five navigation buttons and the "in progress" picture.
set -euo pipefail
out="${1:?usage: make_images.sh OUTDIR}"
mkdir -p "$out/img"
font=DejaVu-Sans-Bold

convert -size 650x130 gradient:'#3b3270-#292349' \
  -fill '#f0c040' -draw 'circle 70,65 70,25' -fill '#292349' -draw 'rectangle 62,55 78,95' \
  -fill white -font "$font" -pointsize 30 -annotate +130+62 'Tarsk HID Dedi' \
  -fill '#c8c4e8' -pointsize 17 -annotate +132+94 'Key sharing server - web administration' \
  -quality 90 "$out/img/netpage_01.jpg"

button() {  # file width label
  convert -size "$2x50" gradient:'#5a4fa0-#3b3270' \
    -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 "$3" \
    -quality 90 "$out/img/$1"
}
button netpage_02.jpg 131 'Home'
button netpage_03.jpg 132 'Status'
button netpage_04.jpg 128 'Users'
button netpage_05.jpg 133 'Configuration'
button netpage_06.jpg 126 'Website'

convert -size 373x199 xc:'#fffbe6' \
  -stroke '#800000' -strokewidth 6 -fill none -draw 'roundrectangle 8,8 364,190 18,18' \
  -stroke none -fill '#f0c040' -draw 'polygon 60,150 100,70 140,150' \
  -fill '#800000' -font "$font" -pointsize 44 -annotate +90+142 '!' \
  -pointsize 26 -annotate +165+95 'Work in' -annotate +165+130 'progress' \
  -quality 90 "$out/img/inprogress.jpg"
