#!/usr/bin/env bash
# The program's wiring is set when it is built: configures the project with
# pins and contrast other than the defaults and a backlight pin, checks the
# configure summary, builds the program on the emulated panel and runs it for
# one frame with the emulated panel wired to the same pins. A program that
# kept the default pins would leave that panel powered down and dark.
#   wiring_settings_test.sh SOURCE_DIR CMAKE C_COMPILER CXX_COMPILER
set -euo pipefail
src=$1 cmake=$2 cc=$3 cxx=$4

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-wiring.XXXXXX")
trap 'rm -rf "$work"' EXIT

build=$work/build
"$cmake" -S "$src" -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DBUILD_TESTING=OFF -DPCD8544_BUILD_EXAMPLES=OFF -DPCD8544_BUILD_BENCHMARKS=OFF \
  -DPCD8544_GPIO_BACKEND=emulated -DPCD8544_PIN_SCLK=9 -DPCD8544_PIN_DIN=8 -DPCD8544_PIN_DC=7 \
  -DPCD8544_PIN_CS=6 -DPCD8544_PIN_RST=5 -DPCD8544_CONTRAST=60 -DPCD8544_PIN_BACKLIGHT=10 \
  >"$work/configure.log" 2>&1 || fail "configure failed: $(cat "$work/configure.log")"
summary="Program wiring: CLK 9, DIN 8, DC 7, CE 6, RST 5, contrast 60, backlight 10"
tr -s ' \n' '  ' <"$work/configure.log" | grep -qF -- "$summary" ||
  fail "no \"$summary\" in: $(cat "$work/configure.log")"

"$cmake" --build "$build" --target pcd8544_rpi -j 4 >"$work/build.log" 2>&1 ||
  fail "build failed: $(tail -n 30 "$work/build.log")"

# One frame, the live view written plainly to standard error: its status line
# names the display mode, the contrast and the faults the panel saw.
PCD8544_EMU_PINS=9,8,7,6,5 PCD8544_EMU_EXIT_AFTER=1 PCD8544_EMU_VIEW=always \
  PCD8544_EMU_NO_SLEEP=1 PCD8544_EMU_PNG='' PCD8544_EMU_SHEET='' \
  "$build/app/pcd8544_rpi" >"$work/stdout" 2>"$work/stderr" || fail "the program failed"
grep -q "normal  Vop 60  frame 1  faults 0" "$work/stderr" ||
  fail "the panel on pins 9,8,7,6,5 did not show a clean frame at Vop 60: $(cat "$work/stderr")"
head -n 1 "$work/stdout" | grep -qx "Raspberry Pi PCD8544 sysinfo display" ||
  fail "unexpected standard output: $(cat "$work/stdout")"

# The same program against the default wiring reaches nothing.
PCD8544_EMU_EXIT_AFTER=1 PCD8544_EMU_VIEW=always PCD8544_EMU_NO_SLEEP=1 PCD8544_EMU_PNG='' \
  PCD8544_EMU_SHEET='' "$build/app/pcd8544_rpi" >/dev/null 2>"$work/stderr.default" ||
  fail "the program failed"
grep -q "power-down  Vop 0" "$work/stderr.default" ||
  fail "a panel on the default pins was driven: $(cat "$work/stderr.default")"

echo "wiring settings reach the program"
