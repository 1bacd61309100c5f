#!/usr/bin/env bash
# The SPI record's decoder passes a good record and fails each fault the
# controller's record could show: a byte changed, D/C flipped, a transfer
# missing or cut short, a clock above 4 MHz, another SPI mode, RES low,
# transfers dropped, a screen whose temperature was not logged.
#   spi_check_test.sh SPI_CHECK SPI_FAKE
set -euo pipefail
check=$1 fake=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/spi_check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
"$fake" "$work/fake.record" "$work/journal"

# case NAME WANT(pass|fail) AWK_PROGRAM: the good record through the program.
case_() {
  local name=$1 want=$2 got=pass
  awk "$3" "$work/fake.record" >"$work/$name.record"
  "$check" --record "$work/$name.record" --journal "$work/journal" --min-frames 3 \
    >"$work/$name.out" 2>&1 || got=fail
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: the check said $got, $want expected"
    cat "$work/$name.out"
    failures=$((failures + 1))
  fi
}
n=$(grep -c ' len=504 ' "$work/fake.record")
[ "$n" = 3 ] || { echo "FAIL: the fake record has $n frames, not 3"; exit 1; }
# The second frame's data transfer: the second one of 504 bytes.
frame2='/ len=504 / { f++ } f == 2 && / len=504 /'
case_ good pass '{ print }'
grep -q '^frame 3: greeting and rule, CPU 7%, CPUTemp:41.25$' "$work/good.out" ||
  { echo "FAIL good: frames not named"; cat "$work/good.out"; failures=$((failures + 1)); }
grep -q '^every transfer in order' "$work/good.out" ||
  { echo "FAIL good: transfers not compared"; cat "$work/good.out"; failures=$((failures + 1)); }
case_ byte_changed fail "$frame2"' { c = substr($NF, 300, 1); $NF = substr($NF, 1, 299) (c == "0" ? "1" : "0") substr($NF, 301) } { print }'
case_ dc_flipped fail "$frame2"' { sub(/ dc=1 /, " dc=0 ") } { print }'
case_ transfer_missing fail "$frame2"' { next } { print }'
case_ cut_short fail "$frame2"' { sub(/..$/, ""); sub(/len=504/, "len=503") } { print }'
case_ too_fast fail 'NR == 5 { sub(/hz=4000000/, "hz=8000000") } { print }'
case_ mode_3 fail 'NR == 5 { sub(/mode=0/, "mode=3") } { print }'
case_ reset_low fail 'NR == 5 { sub(/rst=1/, "rst=0") } { print }'
case_ dropped fail '/^dropped=/ { print "dropped=2"; next } { print }'
case_ no_end fail '/^dropped=/ { next } { print }'
sed 's/^temp: .*/temp: 40.00/' "$work/journal" >"$work/journal.other"
if "$check" --record "$work/fake.record" --journal "$work/journal.other" >"$work/temp.out" 2>&1; then
  echo "FAIL: a frame whose temperature was not logged passed"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "SPI record check: the good record passes, faulty ones fail"
exit "$failures"
