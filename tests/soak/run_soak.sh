#!/usr/bin/env bash
# Runs the soak build of the status program in a scratch folder of its own.
#   tests/soak/run_soak.sh PROGRAM CYCLES
set -euo pipefail
program=$(realpath "$1")
cycles=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-soak-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
start=$(date +%s%N)
status=0
PCD8544_EMU_NO_SLEEP=1 PCD8544_EMU_VIEW=never SOAK_CYCLES=$cycles "$program" </dev/null || status=$?
end=$(date +%s%N)
echo "soak: $(((end - start) / 1000000)) ms" >&2
exit $status
