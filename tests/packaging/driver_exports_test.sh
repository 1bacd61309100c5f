#!/usr/bin/env bash
# The driver's shared library exports what its installed headers (PCD8544.h
# and the text calls' PCD8544_text.h) declare and nothing else: its private
# names (the pixel writer, the extent hook, the links, the state the files
# share) stay inside it, and every call of the headers is there.
#   driver_exports_test.sh NM LIBRARY HEADER...
set -euo pipefail
nm=$1 library=$2
shift 2
code=$(cat "$@" | perl -0777 -pe 's{/\*.*?\*/}{}gs; s{//[^\n]*}{}g')
# The headers' code without its comments, one identifier a line.
words=$(grep -oE '[A-Za-z_][A-Za-z0-9_]*' <<<"$code" | sort -u)
# Defined dynamic symbols; the toolchain's own (start files, and the names
# with two leading underscores that sanitizers add, such as
# __odr_asan.pcd8544_buffer) are not ours to judge.
exported=$("$nm" -D --defined-only "$library" | awk 'NF >= 3 {print $3}' |
  grep -vE '^(_init|_fini|_edata|_end|__.*)$' |
  sed 's/@.*//' | sort -u)
status=0
for name in $exported; do
  grep -qxF "$name" <<<"$words" || { echo "FAIL: $library exports $name, which the headers do not declare"; status=1; }
done
# Every function the headers declare.
calls=$(grep -oE '\b(LCD[A-Za-z0-9_]*|shiftOut|_delay_ms)[[:space:]]*\(' <<<"$code" | tr -d '( \t' | sort -u)
for name in $calls; do
  grep -qxF "$name" <<<"$exported" || { echo "FAIL: $library does not export $name"; status=1; }
done
[ "$status" = 0 ] && echo "$library: $(wc -w <<<"$exported") names exported, all of them the headers'"
exit $status
