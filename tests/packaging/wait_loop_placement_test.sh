#!/usr/bin/env bash
# The driver's wait loop lies where unrelated code cannot move it across a
# 64-byte boundary: its function starts on a 64-byte boundary of a code
# section aligned to at least 64 bytes, and is no longer than 64 bytes, so
# the loop inside it shares one block with it wherever the linker puts it.
#   wait_loop_placement_test.sh OBJDUMP NM LIBRARY
set -euo pipefail
objdump=$1 nm=$2 library=$3
# The archive member holding the wait loop's function, and the function's
# offset and size in that member's .text ("ARCHIVE:MEMBER:OFFSET SIZE t NAME").
read -r member offset size < <("$nm" -A -S -C "$library" |
  awk '$3 == "t" && $4 == "spin(unsigned" && !found {n = split($1, p, ":"); found = p[n - 1] " " p[n] " " $2}
       END {if (found) print found}') || true
[ -n "${offset:-}" ] || { echo "FAIL: no wait-loop function spin() in $library" >&2; exit 1; }
# objdump -h of an archive heads each member's sections with "NAME:  file format".
# (awk reads to the end: leaving early would end objdump with SIGPIPE, and
# pipefail this script with it.)
alignment=$("$objdump" -h "$library" |
  awk -v member="$member" '$2 == "file" && $3 == "format" {here = ($1 == member ":")}
                           here && $2 == ".text" && !found {print $7; found = 1}')
echo "spin() in $member: offset 0x$offset, size 0x$size; .text aligned $alignment"
(( 16#$offset % 64 == 0 )) || { echo "FAIL: spin() does not start on a 64-byte boundary" >&2; exit 1; }
(( 16#$size <= 64 )) || { echo "FAIL: spin() is longer than 64 bytes" >&2; exit 1; }
power=${alignment#"2**"}
(( power >= 6 )) || { echo "FAIL: the driver's .text is aligned to only 2^$power bytes" >&2; exit 1; }
