#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the icon's PNG sizes from movena.svg (needs rsvg-convert, Debian librsvg2-bin). Run by
# hand after changing the drawing; the results are checked in, so neither build nor tests need it.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" movena.svg -o "movena-$size.png"
done
