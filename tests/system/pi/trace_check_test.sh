#!/bin/sh
# The trace checker on a trace made from the reference run as the kernel
# writes it (tracefs text, global GPIO numbers from a chip base, a line
# starting low as it is requested): it passes, and each kind of tampering
# makes it fail with the write or frame at fault named.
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
echo "the checker passes the reference's trace and refuses each tampered copy"
