#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the program's own bitmaps with ImageMagick. Run once by hand after changing a drawing;
# the .bmp files are checked in, so building never needs ImageMagick.
# All three are written as uncompressed 8-bit (256-colour) Windows bitmaps.
set -euo pipefail
cd "$(dirname "$0")/bitmaps"

bmp8=(-type palette -colors 256 -compress none +repage)

# 103, headlight on: a lit yellow lamp with a warm glow on black.
convert -size 16x16 xc:black \
  -fill "rgb(90,50,0)" -draw "circle 7.5,7 7.5,0" \
  -fill "rgb(200,120,0)" -draw "circle 7.5,7 7.5,2" \
  -fill "rgb(255,220,0)" -draw "circle 7.5,7 7.5,3.5" \
  -fill "rgb(255,255,190)" -draw "circle 7.5,7 7.5,5.5" \
  -fill "rgb(140,140,140)" -draw "rectangle 6,13 9,15" \
  "${bmp8[@]}" BMP3:103.bmp

# 104, headlight off: a dark lamp on a dark field, crossed out in red.
convert -size 16x16 xc:"rgb(32,32,32)" \
  -fill "rgb(70,70,60)" -stroke "rgb(110,110,100)" -draw "circle 7.5,7 7.5,3" \
  -stroke none -fill "rgb(100,100,100)" -draw "rectangle 6,13 9,15" \
  -stroke "rgb(230,0,0)" -strokewidth 2 -draw "line 1,1 14,14" -draw "line 14,1 1,14" \
  "${bmp8[@]}" BMP3:104.bmp

# 128, the logo: the name over a stretch of track, on a dark blue ground.
sleepers=()
for x in $(seq 2 10 148); do
  sleepers+=(-draw "rectangle $x,39 $((x + 4)),46")
done
convert -size 150x49 gradient:"rgb(20,40,110)-rgb(5,12,40)" \
  -fill "rgb(150,150,160)" -draw "rectangle 0,40 149,40" -draw "rectangle 0,45 149,45" \
  -fill "rgb(120,80,40)" \
  "${sleepers[@]}" \
  -fill "rgb(150,150,160)" -draw "rectangle 0,41 149,41" -draw "rectangle 0,44 149,44" \
  -font Liberation-Sans-Bold -pointsize 30 -fill "rgb(255,200,0)" -gravity north \
  -annotate +0+2 "Movena" \
  "${bmp8[@]}" BMP3:128.bmp
