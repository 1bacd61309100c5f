#!/usr/bin/env bash
# The program's link is set when it is built: configures the project for the
# SPI link on channel 1 at 1 MHz with D/C and RST on pins other than the
# defaults, checks the configure summary, runs the program for one frame on
# the emulated panel (which takes the bytes through its SPI entry, D/C and
# RST from the pins), installs it and checks what an SPI build's package
# adds for the service (the unit's drop-in, the spi group, the udev rule);
# then refuses settings outside the controller's range.
#   link_settings_test.sh SOURCE_DIR CMAKE C_COMPILER CXX_COMPILER
set -euo pipefail
src=$1 cmake=$2 cc=$3 cxx=$4

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-link.XXXXXX")
trap 'rm -rf "$work"' EXIT

configure() { # BUILD_DIR SETTINGS...
  local dir=$1; shift
  "$cmake" -S "$src" -B "$dir" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DPCD8544_BUILD_TESTS=OFF -DPCD8544_BUILD_EXAMPLES=OFF -DPCD8544_BUILD_BENCHMARKS=OFF \
    -DPCD8544_GPIO_BACKEND=emulated "$@"
}

build=$work/build
configure "$build" -DPCD8544_LINK=spi -DPCD8544_SPI_CHANNEL=1 -DPCD8544_SPI_SPEED=1000000 \
  -DPCD8544_PIN_DC=7 -DPCD8544_PIN_RST=5 >"$work/configure.log" 2>&1 ||
  fail "configure failed: $(cat "$work/configure.log")"
for summary in "Program link: spi, /dev/spidev0.1 (CE1) at 1000000 Hz" \
               "Program wiring: DC 7, RST 5, contrast 45, backlight none"; do
  tr -s ' \n' '  ' <"$work/configure.log" | grep -qF -- "$summary" ||
    fail "no \"$summary\" in: $(cat "$work/configure.log")"
done
"$cmake" --build "$build" --target pcd8544_rpi -j 4 >"$work/build.log" 2>&1 ||
  fail "build failed: $(tail -n 30 "$work/build.log")"

# One frame: the panel's D/C and RST on pins 7 and 5 (CLK, DIN and CE are
# the SPI controller's; the emulated panel's pins for them go unused).
PCD8544_EMU_PINS=0,1,7,3,5 PCD8544_EMU_EXIT_AFTER=1 PCD8544_EMU_VIEW=always \
  PCD8544_EMU_NO_SLEEP=1 PCD8544_EMU_PNG='' PCD8544_EMU_SHEET='' \
  "$build/app/pcd8544_rpi" >"$work/stdout" 2>"$work/stderr" || fail "the program failed"
grep -q "normal  Vop 45  frame 1  faults 0" "$work/stderr" ||
  fail "the panel with D/C 7 and RST 5 did not show a clean frame: $(cat "$work/stderr")"
# With the default D/C and RST the panel is never reset: it stays dark.
PCD8544_EMU_EXIT_AFTER=1 PCD8544_EMU_VIEW=always PCD8544_EMU_NO_SLEEP=1 PCD8544_EMU_PNG='' \
  PCD8544_EMU_SHEET='' "$build/app/pcd8544_rpi" >/dev/null 2>"$work/stderr.default" ||
  fail "the program failed"
grep -q "normal  Vop 45  frame 1  faults 0" "$work/stderr.default" &&
  fail "a panel on the default D/C and RST was driven: $(cat "$work/stderr.default")"

# The install: the unit as a bit-banged build has it, plus the drop-in, the
# spi group and the rule for the spidev devices.
"$cmake" --install "$build" --prefix "$work/prefix" --component program >"$work/install.log"
for f in lib/systemd/system/pcd8544_rpi.service lib/systemd/system/pcd8544_rpi.service.d/spi.conf \
         lib/sysusers.d/pcd8544-rpi.conf lib/sysusers.d/pcd8544-rpi-spi.conf \
         lib/udev/rules.d/60-pcd8544-rpi-spi.rules; do
  [ -e "$work/prefix/$f" ] || fail "$f not installed"
done
grep -qx 'g spi - -' "$work/prefix/lib/sysusers.d/pcd8544-rpi-spi.conf" || fail "no spi group"
grep -qx 'SUBSYSTEM=="spidev", GROUP="spi", MODE="0660"' \
  "$work/prefix/lib/udev/rules.d/60-pcd8544-rpi-spi.rules" || fail "no spidev rule"
dropin=$work/prefix/lib/systemd/system/pcd8544_rpi.service.d/spi.conf
grep -qx 'DeviceAllow=char-spi rw' "$dropin" || fail "the drop-in does not allow the spidev devices"
grep -qx 'SupplementaryGroups=spi' "$dropin" || fail "the drop-in does not add the spi group"
if command -v systemd-analyze >/dev/null; then
  mkdir -p "$work/units/pcd8544_rpi.service.d"
  sed "s|^ExecStart=.*|ExecStart=$build/app/pcd8544_rpi|" \
    "$work/prefix/lib/systemd/system/pcd8544_rpi.service" >"$work/units/pcd8544_rpi.service"
  cp "$dropin" "$work/units/pcd8544_rpi.service.d/"
  out=$(SYSTEMD_LOG_LEVEL=notice systemd-analyze verify "$work/units/pcd8544_rpi.service" 2>&1) ||
    fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
fi

# Settings outside the range: one line says what to use.
refused() { # MESSAGE SETTINGS...
  local message=$1; shift
  if configure "$work/refused" "$@" >"$work/refused.log" 2>&1; then
    fail "configured with $*"
  fi
  tr -s ' \n' '  ' <"$work/refused.log" | grep -qF -- "$message" ||
    fail "$*: no \"$message\" in: $(cat "$work/refused.log")"
  rm -rf "$work/refused"
}
refused "PCD8544_LINK=i2c: use bitbang or spi" -DPCD8544_LINK=i2c
refused "PCD8544_SPI_CHANNEL=2: use 0 (CE0) or 1 (CE1)" -DPCD8544_LINK=spi -DPCD8544_SPI_CHANNEL=2
refused "PCD8544_SPI_SPEED=4000001: use 1-4000000 Hz" -DPCD8544_LINK=spi -DPCD8544_SPI_SPEED=4000001
refused "PCD8544_SPI_SPEED=0: use 1-4000000 Hz" -DPCD8544_LINK=spi -DPCD8544_SPI_SPEED=0
echo "link settings reach the program and its package"
