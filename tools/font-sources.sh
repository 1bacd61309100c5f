#!/usr/bin/env bash
# Makes the editable BDF sources of the shipped fonts (driver/fonts/*.bdf)
# from the fonts Debian installs, keeping only the glyphs the driver ships.
# Needs the packages xfonts-base, xfonts-75dpi, fonts-spleen and pcf2bdf
# (tools/deps.sh does not install them: the sources are committed, and the
# build and its tests need none of these). After running it, regenerate the
# tables:
#   tools/font-sources.sh BUILD_DIR && cmake --build BUILD_DIR --target fonts_inc
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
bdfgen=$build/tools/bdfgen
[ -x "$bdfgen" ] || { echo "font-sources.sh: build bdfgen first ($bdfgen)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# font NAME PCF_FILE CODE_POINTS
font() {
  zcat "$2" >"$work/$1.pcf"
  pcf2bdf -o "$work/$1.bdf" "$work/$1.pcf"
  "$bdfgen" --subset --chars "$3" "$work/$1.bdf" "driver/fonts/$1.bdf"
  echo "wrote driver/fonts/$1.bdf"
}

# Punctuation, arrows and blocks beyond Latin-1 that dense status lines use.
extras=0x2013,0x2014,0x2018,0x2019,0x201C,0x201D,0x2022,0x2026,0x20AC

# misc-fixed 4x6 (xfonts-base, public domain).
font small /usr/share/fonts/X11/misc/4x6.pcf.gz \
  "32-126,160-255,$extras,0x2500,0x2502,0x250C,0x2510,0x2514,0x2518,0x2591-0x2593,0xFFFD"
# Adobe Helvetica Medium 8 point, 75 dpi (xfonts-75dpi).
font text /usr/share/fonts/X11/75dpi/helvR08.pcf.gz "32-126,160-255,$extras"
# Spleen 12x24 (fonts-spleen, BSD-2-Clause): what a clock or a reading needs.
font digits /usr/share/fonts/X11/misc/spleen-12x24.pcf.gz \
  "0x20,0x25,0x2B,0x2D-0x3A,0x3F,0x43,0x46,0xB0"
