#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the demo loco pictures (8-bit Windows bitmaps, 120 x 30). Run once; the results are
# checked in, so neither the demo nor the tests need ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/images"

loco() {  # name body-colour roof-colour kind
  local name=$1 body=$2 roof=$3 kind=$4
  local shape
  case $kind in
    diesel) shape="rectangle 8,8 112,22 fill $roof rectangle 10,5 110,9 fill #d0e4f0 rectangle 14,11 22,16 rectangle 98,11 106,16" ;;
    electric) shape="rectangle 6,8 114,22 fill $roof rectangle 8,5 112,9 stroke #303030 line 40,5 52,0 line 52,0 64,5 line 70,5 82,0 line 82,0 94,5 stroke none fill #d0e4f0 rectangle 10,11 18,16 rectangle 102,11 110,16" ;;
    steam) shape="rectangle 30,8 100,22 fill $roof rectangle 84,4 110,22 fill #202020 rectangle 36,2 44,8 fill #d0e4f0 rectangle 92,8 102,14" ;;
  esac
  convert -size 120x30 xc:'#e8efe8' -fill "$body" -draw "$shape" \
    -fill '#202020' -draw "circle 24,25 24,21 circle 40,25 40,21 circle 80,25 80,21 circle 96,25 96,21" \
    -fill '#606060' -draw "rectangle 0,27 119,28" \
    -type Palette -colors 64 -compress none "BMP3:$name.bmp"
}

loco BR218 '#a01818' '#707070' diesel
loco E103 '#a01818' '#e0c8a0' electric
loco BR01 '#181818' '#383838' steam
loco V100 '#7a1010' '#c8b890' diesel
loco E44 '#3a6a3a' '#505050' electric
loco BR86 '#202020' '#404040' steam
