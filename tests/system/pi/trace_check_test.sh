#!/bin/sh
# The trace checker on a trace made from the reference run as the kernel
# writes it (tracefs text, global GPIO numbers from a chip base, a line
# starting low as it is requested): it passes, and each kind of tampering
# makes it fail with the write or frame at fault named. Then the same for
# qemu's register log as the kernel's pin controller driver would make it
# (level first, then GPFSEL output, on request; one GPSET0 or GPCLR0 write
# a digitalWrite; the lines back to input at the end).
#   trace_check_test.sh REFERENCE_PROGRAM CHECKER TAMPER
set -eu
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
reference=$(absolute "$1") checker=$(absolute "$2") tamper=$(absolute "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/pi_trace_check.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

printf '48312\n' >thermal_zone0_temp
PCD8544_REFERENCE_LOG=reference.log PCD8544_REFERENCE_FRAMES=2 PCD8544_FIXED_LOAD=81920 \
  "$reference" >out.txt
grep -qx 'temp: 48.31' out.txt

base=458
awk -v base="$base" '
  BEGIN { print "# tracer: nop"; split("17 18 27 22 23", line, " ") }
  function event(pin, level) {
    printf "     pcd8544_rpi-87      [001] .....  %d.%06d: gpio_value: %d set %d\n",
      10 + n / 100000, n % 1000000, base + line[pin + 1], level
    n++
  }
  $1 == "mode" && $3 == 1 { event($2, 0) }
  $1 == "write" { event($2, $3) }
  n == 7 { printf "           <...>-90      [002] .....  10.5: gpio_value: %d get 1\n", base + 4 }
' reference.log >trace.txt

fail() { echo "FAIL: $*" >&2; exit 1; }
"$checker" --reference reference.log --trace trace.txt --base "$base" --frames-out frames.txt \
  >result.txt || fail "the checker refused the reference's own trace"
grep -q 'then 2 whole frames' result.txt || fail "unexpected summary: $(cat result.txt)"
grep -qx "frame 2" frames.txt || fail "no picture of frame 2 written"

writes=$(grep -c 'set [01]$' trace.txt)
late=$((writes - 200))
for case in "flip 0:write 0 of the trace (LCDInit, write 0)" \
            "flip $late:frame 2, write" \
            "swap $late:frame 2, write" \
            "move 9:write 9 of the trace (LCDInit, write 9)" \
            "cut $((writes - 1)):the difference begins in frame 2"; do
  how=${case%%:*} expected=${case#*:}
  # shellcheck disable=SC2086
  "$tamper" $how "$base" trace.txt tampered.txt
  status=0
  "$checker" --reference reference.log --trace tampered.txt --base "$base" >/dev/null 2>err.txt ||
    status=$?
  [ "$status" -eq 1 ] || fail "$how: exit status $status, not 1: $(cat err.txt)"
  grep -qF "$expected" err.txt || fail "$how: the message does not name '$expected': $(cat err.txt)"
done
awk '
  BEGIN { split("17 18 27 22 23", line, " ") }
  # (mawk reads no hex constants: GPSET0 is 28, GPCLR0 40.)
  function reg(offset, value) {
    printf "memory_region_ops_write cpu 0 mr 0x55d0 addr 0x%x value 0x%x size 4 name '"'"'bcm2835_gpio'"'"'\n",
      1059061760 + offset, value  # 0x3f200000, the Pi 3 block
  }
  function fsel(l, code) { field[l] = code; reg(int(l / 10) * 4, value_of(int(l / 10))) }
  function value_of(r,   v, l) { v = 0; for (l = r * 10; l < r * 10 + 10; l++) v += field[l] * 8 ^ (l - r * 10); return v }
  $1 == "mode" && $3 == 1 { reg(40, 2 ^ line[$2 + 1]); fsel(line[$2 + 1], 1) }
  $1 == "write" { reg($3 ? 28 : 40, 2 ^ line[$2 + 1]) }
  END { for (p = 1; p <= 5; p++) fsel(line[p], 0); reg(28, 2 ^ 22) }
' reference.log >registers.txt
"$checker" --reference reference.log --registers registers.txt >result.txt ||
  fail "the checker refused the reference's own register log"
grep -q 'then 2 whole frames' result.txt || fail "unexpected summary: $(cat result.txt)"
for case in "reg-flip $late:frame 2, write" "reg-input 3:tampered.txt:7: line 23 driven while it is not an output"; do
  how=${case%%:*} expected=${case#*:}
  # shellcheck disable=SC2086
  "$tamper" $how 0 registers.txt tampered.txt
  status=0
  "$checker" --reference reference.log --registers tampered.txt >/dev/null 2>err.txt || status=$?
  [ "$status" -eq 1 ] || fail "$how: exit status $status, not 1: $(cat err.txt)"
  grep -qF "$expected" err.txt || fail "$how: the message does not name '$expected': $(cat err.txt)"
done
echo "the checker passes the reference's trace and register log and refuses each tampered copy"
