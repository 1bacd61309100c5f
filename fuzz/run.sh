#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a set time, all at once (each
# target is one process; at most JOBS, by default nproc, run side by side),
# on its committed corpus. The committed corpus is only read: new inputs go
# to a corpus folder in the build, and crash, leak and timeout inputs are
# written as artifacts there too.
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
set -euo pipefail
build=$1
seconds=$2
shift 2
list=$build/fuzz/fuzzers.txt
[ -f "$list" ] || { echo "run.sh: no $list: build the fuzz preset first" >&2; exit 2; }
jobs=${JOBS:-$(nproc)}

names=()
while IFS='|' read -r name binary corpus args; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
  work=$build/fuzz/work/$name
  mkdir -p "$work/corpus" "$work/artifacts"
  rm -f "$work/status"
  names+=("$name")
  while [ "$(jobs -pr | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  # shellcheck disable=SC2086  # the options are words
  { status=0
    "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" $args "$work/corpus" "$corpus" >"$work/log" 2>&1 ||
      status=$?
    echo "$status" >"$work/status"; } </dev/null &
done <"$list"
echo "== fuzz ${names[*]} (${seconds}s each, at most $jobs at once)"
wait

status=0
for name in "${names[@]}"; do
  work=$build/fuzz/work/$name
  echo "== fuzz $name"
  if [ "$(cat "$work/status")" != 0 ]; then
    echo "run.sh: $name failed; its log is $work/log, the input in $work/artifacts/" >&2
    # From the first report line (sanitizer, target or libFuzzer) on.
    first=$(grep -a -n -m1 -E 'ERROR:|runtime error:|_fuzz: |^==[0-9]+== ' "$work/log" | cut -d: -f1)
    tail -n +"${first:-1}" "$work/log" | head -n 40 >&2
    status=1
    continue
  fi
  sed -n 's/^stat::number_of_executed_units: */  runs: /p; s/^stat::peak_rss_mb: */  peak RSS MB: /p' \
    "$work/log"
  grep -E '^(#[0-9]+\s+DONE|Done)' "$work/log" | tail -n 1 | sed 's/^/  /' || true
done
exit $status
