#!/bin/sh
# tamper.sh KIND N BASE IN OUT - a copy of a gpio_value trace with one fault
# put in at the Nth write event (from 0), for checking that the trace checker
# sees it:
#   flip   the write's level inverted
#   swap   the write exchanged with the next one that differs from it
#   move   the write put on the next of the program's lines (17 18 27 22 23)
#   cut    the trace ends before the Nth write
# BASE is the chip's first global GPIO number.
#
# For qemu's register log (memory_region_ops_write lines), N counts the
# writes to GPSET0 (0x1c) and GPCLR0 (0x28); BASE is not used:
#   reg-flip   the Nth such write made to the other register
#   reg-input  the first GPFSEL write after the Nth such write left out, so
#              that a line is driven while it is still an input
set -eu
kind=$1 n=$2 base=$3 in=$4 out=$5
case $kind in
  reg-flip | reg-input)
    awk -v kind="$kind" -v n="$n" '
      function offset(line) {
        if (!match(line, / addr 0x[0-9a-f]+ /)) return -1
        return substr(line, RSTART + RLENGTH - 4, 3)
      }
      /memory_region_ops_write/ && /_gpio'"'"'/ {
        o = offset($0)
        if (o == "01c" || o == "028") {
          k++
          if (k - 1 == n) {
            done = 1
            if (kind == "reg-flip") {
              match($0, / addr 0x[0-9a-f]+ /)
              $0 = substr($0, 1, RSTART + RLENGTH - 5) (o == "01c" ? "028" : "01c") \
                substr($0, RSTART + RLENGTH - 1)
            } else {
              drop = 1
            }
          }
        } else if (drop && o ~ /^0(0[0-9a-f]|1[0-4])$/) { drop = 0; next }
      }
      { print }
      END { if (!done) { print "tamper.sh: the log has no write " n > "/dev/stderr"; exit 1 } }' "$in" >"$out"
    exit
    ;;
esac
awk -v kind="$kind" -v n="$n" -v base="$base" '
  function is_write(line) { return line ~ /gpio_value: [0-9]+ +set [0-9]+/ }
  { lines[NR] = $0 }
  END {
    k = -1; swap_a = 0; swap_b = 0
    for (i = 1; i <= NR; i++) {
      if (!is_write(lines[i])) continue
      k++
      if (k < n) continue
      if (kind == "cut") { last = i - 1; break }
      if (kind == "flip" && k == n) {
        if (lines[i] ~ /set 1$/) sub(/set 1$/, "set 0", lines[i]); else sub(/set 0$/, "set 1", lines[i])
      }
      if (kind == "move" && k == n) {
        match(lines[i], /gpio_value: [0-9]+/)
        gpio = substr(lines[i], RSTART + 12, RLENGTH - 12) - base
        next_line["17"] = 18; next_line["18"] = 27; next_line["27"] = 22; next_line["22"] = 23
        next_line["23"] = 17
        sub(/gpio_value: [0-9]+/, "gpio_value: " (next_line[gpio ""] + base), lines[i])
      }
      if (kind == "swap" && swap_a == 0) swap_a = i
      else if (kind == "swap" && swap_b == 0) {
        a = lines[swap_a]; b = lines[i]
        sub(/.*gpio_value: /, "", a); sub(/.*gpio_value: /, "", b)
        if (a != b) swap_b = i
      }
    }
    if (kind == "swap") {
      if (swap_b == 0) { print "tamper.sh: nothing to swap" > "/dev/stderr"; exit 1 }
      t = lines[swap_a]; lines[swap_a] = lines[swap_b]; lines[swap_b] = t
    }
    if (kind != "cut") last = NR
    if (k < n) { print "tamper.sh: the trace has no write " n > "/dev/stderr"; exit 1 }
    for (i = 1; i <= last; i++) print lines[i]
  }' "$in" >"$out"
