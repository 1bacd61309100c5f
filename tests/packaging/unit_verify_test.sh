#!/usr/bin/env bash
# The systemd unit, pointed at the built program, passes systemd-analyze
# verify with nothing to say. Skips (77) where systemd-analyze is missing.
#   unit_verify_test.sh UNIT_TEMPLATE PROGRAM WORK_DIR
set -euo pipefail
template=$1 program=$2 work=$3

if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not installed: skipped"
  exit 77
fi

# A folder of its own for each run (WORK_DIR names it), removed at the end.
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-$(basename "$work").XXXXXX")
trap 'rm -rf "$work"' EXIT
sed -e "s|@PCD8544_BINDIR@|$(dirname "$program")|g" -e "s|@PCD8544_DOCDIR@|/usr/share/doc|g" \
  "$template" >"$work/pcd8544_rpi.service"
if grep -n '@[A-Z_]*@' "$work/pcd8544_rpi.service"; then
  echo "FAIL: placeholders left in the unit" >&2
  exit 1
fi

# verify exits 0 on unknown keys and bad values, so its words count too.
status=0
out=$(SYSTEMD_LOG_LEVEL=notice systemd-analyze verify "$work/pcd8544_rpi.service" 2>&1) || status=$?
if [ $status -ne 0 ] || [ -n "$out" ]; then
  echo "FAIL: systemd-analyze verify (status $status):" >&2
  echo "$out" >&2
  exit 1
fi
echo "unit verified"
