#!/usr/bin/env bash
# The trace decoder of test-debian passes a good trace and fails each fault
# the kernel's record could show: a changed level, a missing write, lost
# events, a frame cut short, the wrong chip base, a screen not logged.
#   trace_check_test.sh TRACE_CHECK TRACE_FAKE
set -euo pipefail
check=$1 fake=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/trace_check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME WANT(pass|fail) BASE [FAKE OPTIONS...]
case_() {
  local name=$1 want=$2 base=$3
  shift 3
  "$fake" "$work/$name.trace" "$work/$name.journal" "$@"
  local got=pass
  "$check" --trace "$work/$name.trace" --base "$base" --journal "$work/$name.journal" \
    --min-frames 3 >"$work/$name.out" 2>&1 || got=fail
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: the check said $got, $want expected"
    cat "$work/$name.out"
    failures=$((failures + 1))
  fi
}

case_ good pass 512
grep -q '^frame 3: greeting and rule, CPU 7%, CPUTemp:41.25$' "$work/good.out" ||
  { echo "FAIL good: frames not named"; cat "$work/good.out"; failures=$((failures + 1)); }
# Event 5 is in the reset; 20000 is a data bit of the second frame.
case_ flipped_in_frame fail 512 --flip 20000
case_ flipped_clock fail 512 --flip 30001
case_ dropped fail 512 --drop 25000
case_ lost fail 512 --lost
case_ cut fail 512 --cut
case_ wrong_base fail 511

# A temperature the journal does not have.
"$fake" "$work/journal.trace" "$work/journal.journal"
sed -i 's/^temp: 41.25$/temp: 40.00/' "$work/journal.journal"
if "$check" --trace "$work/journal.trace" --base 512 --journal "$work/journal.journal" \
     >"$work/journal.out" 2>&1; then
  echo "FAIL: a frame whose temperature was not logged passed"
  failures=$((failures + 1))
fi

# Status frames are no stopped panel.
if "$check" --stopped --trace "$work/good.trace" --base 512 >"$work/stopped.out" 2>&1 ||
   ! grep -q '^FAULT the controller is not in power-down$' "$work/stopped.out"; then
  echo "FAIL: a trace of status frames passed for a stopped panel"
  cat "$work/stopped.out"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "trace check: good trace passes, faulty ones fail"
exit "$failures"
