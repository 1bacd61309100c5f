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

# font NAME PCF_FILE CODE_POINTS ORIGIN_AND_LICENCE: the licence goes in as
# COMMENT lines after STARTFONT.
font() {
  zcat "$2" >"$work/$1.pcf"
  pcf2bdf -o "$work/$1.bdf" "$work/$1.pcf"
  "$bdfgen" --subset --chars "$3" "$work/$1.bdf" "$work/$1.subset.bdf"
  { head -n 1 "$work/$1.subset.bdf"
    printf '%s\n' "$4" | sed 's/^/COMMENT /; s/ $//'
    tail -n +2 "$work/$1.subset.bdf"; } >"driver/fonts/$1.bdf"
  echo "wrote driver/fonts/$1.bdf"
}

adobe_dec="Copyright 1984-1989, 1994 Adobe Systems Incorporated.
Copyright 1988, 1994 Digital Equipment Corporation.

Permission to use, copy, modify, distribute and sell this software
and its documentation for any purpose and without fee is hereby
granted, provided that the above copyright notices appear in all
copies and that both those copyright notices and this permission
notice appear in supporting documentation, and that the names of
Adobe Systems and Digital Equipment Corporation not be used in
advertising or publicity pertaining to distribution of the software
without specific, written prior permission.  Adobe Systems and
Digital Equipment Corporation make no representations about the
suitability of this software for any purpose.  It is provided \"as
is\" without express or implied warranty."

bsd2="Copyright (c) 2018-2021, Frederic Cambus

Redistribution and use in source and binary forms, with or without
modification, are permitted provided that the following conditions are met:

  * Redistributions of source code must retain the above copyright
    notice, this list of conditions and the following disclaimer.

  * Redistributions in binary form must reproduce the above copyright
    notice, this list of conditions and the following disclaimer in the
    documentation and/or other materials provided with the distribution.

THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\"
AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE
IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE
ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS
BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR
CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF
SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS
INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN
CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE)
ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE
POSSIBILITY OF SUCH DAMAGE."

# Punctuation, arrows and blocks beyond Latin-1 that dense status lines use.
extras=0x2013,0x2014,0x2018,0x2019,0x201C,0x201D,0x2022,0x2026,0x20AC

# misc-fixed 4x6 (xfonts-base, public domain).
font small /usr/share/fonts/X11/misc/4x6.pcf.gz \
  "32-126,160-255,$extras,0x2500,0x2502,0x250C,0x2510,0x2514,0x2518,0x2591-0x2593,0xFFFD" \
  "The glyphs of misc-fixed 4x6 chosen for pcd8544_font_small, from Debian's
xfonts-base (/usr/share/fonts/X11/misc/4x6.pcf.gz). Public domain font.
Share and enjoy."
# Adobe Helvetica Medium 8 point, 75 dpi (xfonts-75dpi).
font text /usr/share/fonts/X11/75dpi/helvR08.pcf.gz "32-126,160-255,$extras" \
  "The glyphs of Adobe Helvetica Medium 8 pt, 75 dpi, chosen for
pcd8544_font_text, from Debian's xfonts-75dpi
(/usr/share/fonts/X11/75dpi/helvR08.pcf.gz, font-adobe-75dpi).
Helvetica is a trademark of Linotype-Hell AG and/or its subsidiaries.

$adobe_dec"
# Spleen 12x24 (fonts-spleen, BSD-2-Clause): what a clock or a reading needs.
font digits /usr/share/fonts/X11/misc/spleen-12x24.pcf.gz \
  "0x20,0x25,0x2B,0x2D-0x3A,0x3F,0x43,0x46,0xB0" \
  "The glyphs of Spleen 12x24 chosen for pcd8544_font_digits, from Debian's
fonts-spleen (/usr/share/fonts/X11/misc/spleen-12x24.pcf.gz).

$bsd2"
