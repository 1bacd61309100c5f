#!/usr/bin/env bash
# The build make run configures on a machine with only the program's
# packages: GoogleTest, Google Benchmark and pybind11 hidden from CMake, it
# configures, says what it leaves out, and builds the program.
#   run_configure_test.sh SOURCE_DIR CMAKE
set -euo pipefail
src=$1 cmake=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-run-configure.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

status=0
"$cmake" -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_pybind11=ON >"$work/configure.log" 2>&1 || status=$?
[ $status -eq 0 ] || fail "configure without the test packages failed:"$'\n'"$(tail -20 "$work/configure.log")"
for said in "Tests not built: GoogleTest not found" "Google Benchmark not found" \
            "Python module not built: pybind11 not found"; do
  grep -q "$said" "$work/configure.log" || fail "configure did not say: $said"
done
"$cmake" --build "$work/build" -j 2 --target pcd8544_rpi >"$work/build.log" 2>&1 ||
  fail "the program did not build:"$'\n'"$(tail -20 "$work/build.log")"
[ -x "$work/build/app/pcd8544_rpi" ] || fail "no app/pcd8544_rpi"
echo "configured and built without the test packages"
