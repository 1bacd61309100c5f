#!/usr/bin/env bash
# `make test` as a user reads it: the Makefile and tools/ctest-skips.py over a
# small project of their own (a GoogleTest program with a GTEST_SKIP(), a
# script that skips with status 77) and a stand-in tools/deps.sh. Each
# skipped test is named with its reason, make's own "Entering directory"
# lines stay out, and the run's status is ctest's.
#   make_test_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-make-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/tools"
cp "$src/Makefile" "$work/"
cp "$src/tools/ctest-skips.py" "$work/tools/"
printf '#!/bin/sh\nexit 0\n' >"$work/tools/deps.sh"
chmod +x "$work/tools/deps.sh"
cat >"$work/CMakePresets.json" <<'EOF'
{
  "version": 6,
  "configurePresets": [{ "name": "default", "binaryDir": "${sourceDir}/build/default" }],
  "buildPresets": [{ "name": "default", "configurePreset": "default" }],
  "testPresets": [{ "name": "default", "configurePreset": "default",
                    "output": { "outputOnFailure": true } }]
}
EOF
cat >"$work/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.22)
project(skips LANGUAGES CXX)
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(spi_test spi_test.cpp)
target_link_libraries(spi_test PRIVATE GTest::gtest_main)
gtest_discover_tests(spi_test)
add_test(NAME unit_check COMMAND sh -c "echo checking; echo 'frobnicate not installed (Debian: frob): skipped'; exit 77")
set_tests_properties(unit_check PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME maybe_fails COMMAND sh -c "[ -z \"$SKIPS_FAIL\" ]")
EOF
cat >"$work/spi_test.cpp" <<'EOF'
#include <gtest/gtest.h>
TEST(Spi, ChannelOne) { GTEST_SKIP() << "this machine has /dev/spidev0.1"; }
TEST(Spi, Runs) { EXPECT_EQ(1 + 1, 2); }
EOF

# As from a shell: not a sub-make of whatever runs this test.
make_test() { (cd "$work" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make test JOBS=2 >"$work/out" 2>&1); }
status=0
make_test || status=$?
[ $status -eq 0 ] || fail "make test: status $status:"$'\n'"$(cat "$work/out")"
! grep -E "(Entering|Leaving) directory" "$work/out" || fail "make test prints make's directories"
grep -qP "^\tSpi.ChannelOne: this machine has /dev/spidev0.1$" "$work/out" &&
  grep -qP "^\tunit_check: frobnicate not installed \(Debian: frob\): skipped$" "$work/out" ||
  fail "make test does not say why tests were skipped:"$'\n'"$(cat "$work/out")"
[ "$(grep -c "^Why the skipped tests were skipped:" "$work/out")" -eq 1 ] ||
  fail "the skipped tests' reasons are not under one heading:"$'\n'"$(cat "$work/out")"

# A failing test: the reasons still shown, the status still a failure.
status=0
SKIPS_FAIL=1 make_test || status=$?
[ $status -ne 0 ] || fail "make test with a failing test: status 0"
grep -qP "^\tunit_check: " "$work/out" || fail "a failing run drops the reasons:"$'\n'"$(cat "$work/out")"
echo "make test: ok"
