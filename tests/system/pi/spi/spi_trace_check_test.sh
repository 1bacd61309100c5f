#!/usr/bin/env bash
# The SPI log checker on a log made from the reference run as a correct
# kernel and controller would write it: it must pass that, and refuse it with
# one byte changed, D/C written the other way once, a transfer cut short, a
# stray byte sent with chip-enable high, the clock above 4 MHz, another SPI
# mode, or one of the SPI pins not given to the SPI block.
#   spi_trace_check_test.sh SPI_REFERENCE BITBANG_REFERENCE CHECKER LOG_EXAMPLE TAMPER
set -euo pipefail
spi_reference=$1 reference=$2 checker=$3 example=$4 tamper=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-spi-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo 48312 >"$work/thermal_zone0_temp"
for program in "$spi_reference" "$reference"; do
  (cd "$work" && PCD8544_REFERENCE_LOG=$(basename "$program").log PCD8544_REFERENCE_FRAMES=2 \
    PCD8544_FIXED_LOAD=81920 "$program" >/dev/null)
done
ref=$work/$(basename "$spi_reference").log
bitbang=$work/$(basename "$reference").log
"$example" "$ref" "$work/good.log"
"$checker" --reference "$ref" --bitbang "$bitbang" --trace "$work/good.log" >"$work/out.txt" ||
  fail "the checker refused a correct log: $(cat "$work/out.txt")"
grep -q "frames, each the reference's picture and the bit-banged link's" "$work/out.txt" ||
  fail "$(cat "$work/out.txt")"
echo "accepted: $(cat "$work/out.txt")"

# What follows the guest's mark (GPIO 4 set high) is not the proof's: a
# byte sent there is passed over with --until-high 4, and refused without.
{ cat "$work/good.log"
  echo "memory_region_ops_write cpu 0 mr 0x5555 addr 0x3f20001c value 0x10 size 4 name 'bcm2835_gpio'"
  grep -m 1 -E "addr 0x3f204004 " "$work/good.log"; } >"$work/marked.log"
"$checker" --reference "$ref" --trace "$work/marked.log" --until-high 4 >/dev/null ||
  fail "the checker read past the mark"
status=0
"$checker" --reference "$ref" --trace "$work/marked.log" >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "without --until-high, what follows the mark must count (status $status)"

bytes=$(grep -cE "addr 0x[0-9a-f]*004 .*bcm2835-spi" "$work/good.log")
for how in "byte $((bytes / 2))" "byte $bytes" "dc 3" "dc 6" "cut $((bytes - 10))" "cut 1" \
           "stray 20" "clock 1" "clock 3" "csbit 2" "csbit 3" "fsel 9" "fsel 10" "fsel 11"; do
  # shellcheck disable=SC2086
  "$tamper" $how "$work/good.log" "$work/bad.log"
  status=0
  "$checker" --reference "$ref" --trace "$work/bad.log" >/dev/null 2>"$work/err.txt" ||
    status=$?
  [ "$status" = 1 ] || fail "$how: exit status $status, not 1: $(cat "$work/err.txt")"
  [ "$(wc -l <"$work/err.txt")" -ge 1 ] || fail "$how: no reason given"
  echo "refused ($how): $(head -n 1 "$work/err.txt")"
done
echo "passed"
