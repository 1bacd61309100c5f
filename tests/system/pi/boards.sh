#!/usr/bin/env bash
# make test-pi: the emulated boards, built one after another (their builds
# share trees and downloads under build/), then booted side by side, at most
# JOBS at once: under -icount each guest runs on one host thread.
#   tests/system/pi/boards.sh CONFIG...
#     BOARD:MODE   test-pi.sh --board BOARD MODE   (zero:1, 3b:1, 3b:2, 4b:1, 4b:2)
#     spi:BOARD    spi/test-pi-spi.sh BOARD         (spi:3b, spi:zero)
# Each boot's lines go to build/pi/logs/CONFIG.log and are shown whole when
# it ends; the run fails if any board fails. PRESET and JOBS as for the
# scripts (JOBS: also the builds' parallel jobs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../.." && pwd)
jobs=${JOBS:-$(nproc)}
[ $# -gt 0 ] || { echo "usage: $0 CONFIG..." >&2; exit 2; }
logs=$src/build/pi/logs
mkdir -p "$logs"

one() { # STAGE CONFIG
  case $2 in
    spi:*) STAGE=$1 "$here/spi/test-pi-spi.sh" "${2#spi:}" ;;
    *:*) STAGE=$1 "$here/test-pi.sh" --board "${2%%:*}" "${2#*:}" ;;
    *) echo "boards.sh: $2 is not BOARD:MODE or spi:BOARD" >&2; return 2 ;;
  esac
}

for config in "$@"; do
  one build "$config" || { echo "boards.sh: the build for $config failed" >&2; exit 1; }
done

start=$SECONDS
echo "boards.sh: booting $* (at most $jobs at once)" >&2
for config in "$@"; do
  while [ "$(jobs -pr | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  name=${config//:/-}
  rm -f "$logs/$name.status"
  { status=0; one boot "$config" >"$logs/$name.log" 2>&1 || status=$?
    echo "$status" >"$logs/$name.status"
    cat "$logs/$name.log" >&2; } &
done
wait
failed=()
for config in "$@"; do
  name=${config//:/-}
  [ "$(cat "$logs/$name.status" 2>/dev/null)" = 0 ] || failed+=("$config")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "boards.sh: FAIL: ${failed[*]} (logs in $logs)" >&2
  exit 1
fi
echo "boards.sh: every board passed ($((SECONDS - start)) s of boots)" >&2
