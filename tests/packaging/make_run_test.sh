#!/usr/bin/env bash
# `make run` keeps standard output for the program: the Makefile, run in a
# folder of its own against a stand-in cmake that talks on standard output
# as the real one does, and a stand-in program printing the banner.
#   make_run_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-make-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$src/Makefile" "$work/"
mkdir -p "$work/tools" "$work/bin" "$work/build/default/app"
printf '#!/bin/sh\nexit 0\n' >"$work/tools/deps.sh"
cat >"$work/bin/cmake" <<'FAKE'
#!/bin/sh
echo "-- Configuring done"
echo "-- GPIO backend: emulated (stand-in)"
echo "[ 50%] Building CXX object app/CMakeFiles/pcd8544_rpi.dir/pcd8544_rpi.cpp.o"
echo "[100%] Built target pcd8544_rpi"
FAKE
cat >"$work/build/default/app/pcd8544_rpi" <<'FAKE'
#!/bin/sh
echo "Raspberry Pi PCD8544 sysinfo display"
echo "========================================"
echo "temp: 48.31"
echo "temp: 48.31"
FAKE
chmod +x "$work/tools/deps.sh" "$work/bin/cmake" "$work/build/default/app/pcd8544_rpi"

out=$(cd "$work" && PATH="$work/bin:$PATH" make --no-print-directory run PRESET=default 2>"$work/err" | head -3) || true
expected=$'Raspberry Pi PCD8544 sysinfo display\n========================================\ntemp: 48.31'
[ "$out" = "$expected" ] || fail "make run | head -3 printed:"$'\n'"$out"
grep -q "Built target pcd8544_rpi" "$work/err" || fail "the build's lines went nowhere"
grep -q "GPIO backend: emulated" "$work/err" || fail "the backend line is not on standard error"
echo "make run: ok"
