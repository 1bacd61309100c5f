#!/usr/bin/env bash
# The SPI log checker on a log made from the reference run as a correct
# kernel and controller would write it: it must pass that, and refuse it with
# one byte changed, D/C written the other way once, a transfer cut short, or
# a stray byte sent with chip-enable high.
#   spi_trace_check_test.sh REFERENCE_PROGRAM CHECKER LOG_EXAMPLE TAMPER
set -euo pipefail
reference=$1 checker=$2 example=$3 tamper=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-spi-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo 48312 >"$work/thermal_zone0_temp"
(cd "$work" && PCD8544_REFERENCE_LOG=ref.log PCD8544_REFERENCE_FRAMES=2 PCD8544_FIXED_LOAD=81920 \
  "$reference" >/dev/null)
"$example" "$work/ref.log" "$work/good.log"
"$checker" --reference "$work/ref.log" --trace "$work/good.log" >"$work/out.txt" ||
  fail "the checker refused a correct log"
grep -q "frames, each the reference's picture" "$work/out.txt" || fail "$(cat "$work/out.txt")"

bytes=$(grep -c "addr 0x4 .*bcm2835-spi" "$work/good.log")
for how in "byte $((bytes / 2))" "byte $bytes" "dc 3" "dc 6" "cut $((bytes - 10))" "cut 1" \
           "stray 20"; do
  # shellcheck disable=SC2086
  "$tamper" $how "$work/good.log" "$work/bad.log"
  status=0
  "$checker" --reference "$work/ref.log" --trace "$work/bad.log" >/dev/null 2>"$work/err.txt" ||
    status=$?
  [ "$status" = 1 ] || fail "$how: exit status $status, not 1: $(cat "$work/err.txt")"
  [ "$(wc -l <"$work/err.txt")" -ge 1 ] || fail "$how: no reason given"
  echo "refused ($how): $(head -n 1 "$work/err.txt")"
done
echo "passed"
