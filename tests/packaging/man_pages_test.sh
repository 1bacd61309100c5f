#!/usr/bin/env bash
# The manual pages render without a warning, and img2bitmap(1) describes
# every option the program takes.
#   man_pages_test.sh SOURCE_DIR
# Skips (77) where groff is missing.
set -euo pipefail
src=$1
pages=("$src/docs/man/pcd8544_rpi.1" "$src/docs/man/img2bitmap.1")
fail() { echo "FAIL: $*" >&2; exit 1; }
if ! command -v groff >/dev/null; then
  echo "groff not installed (Debian: groff-base): skipped"
  exit 77
fi

for page in "${pages[@]}"; do
  out=$(LC_ALL=C.UTF-8 groff -ww -z -man -K utf8 "$page" 2>&1) || fail "$page: groff failed: $out"
  [ -z "$out" ] || fail "$page: groff warns: $out"
done

# Every option in the program's command line parser, in the rendered page.
options=$(grep -o 'arg == "-[-a-z]*"' "$src/tools/img2bitmap.cpp" | sed 's/.*"\(.*\)"/\1/' | sort -u)
[ "$(wc -l <<<"$options")" -ge 9 ] || fail "found only these options in img2bitmap.cpp: $options"
text=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$src/docs/man/img2bitmap.1" 2>/dev/null |
       sed 's/\xe2\x80\x90/-/g')  # hyphens as the terminal shows them
missing=""
for option in $options; do
  grep -qE -- "(^|[^-a-z])$option([^-a-z]|$)" <<<"$text" || missing+=" $option"
done
[ -z "$missing" ] || fail "img2bitmap(1) does not describe:$missing"
echo "man pages render cleanly; img2bitmap(1) has all of:" $options
