#!/usr/bin/env bash
# Static analysis of the whole tree: shellcheck over the shell scripts
# (warnings and errors; each disabled check says why at its line), clang-tidy (.clang-tidy, tests/ and
# fuzz/ add their own) and cppcheck (.cppcheck-suppressions), on the compile
# commands of the ci build and, for fuzz/, of the fuzz build. Both are
# configured here if need be; nothing is compiled.
#   tools/lint.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-8}

mkdir -p build
# (One CMake run at a time in a tree: CI runs other steps beside this one.)
flock build/.ci.lock cmake --preset ci >build/configure-ci.log
flock build/.fuzz.lock cmake --preset fuzz >build/configure-fuzz.log
# The one table that only an example outside the default build includes
# (bdfgen's conversion of DejaVu Sans): made, so that its source can be read.
if grep -q 'fontsheet_ttf' build/ci/compile_commands.json; then
  flock build/.ci.lock cmake --build build/ci --target example_fontsheet_ttf -j "$jobs" >/dev/null
fi

status=0
echo "== shellcheck"
# Every tracked file named *.sh or starting with a sh or bash #! line.
mapfile -t scripts < <(git ls-files -z | xargs -0 awk 'FNR == 1 {
    if (FILENAME ~ /\.sh$/ || $0 ~ /^#!.*[\/ ](ba)?sh( |$)/) print FILENAME
    nextfile }')
shellcheck --external-sources --severity=warning "${scripts[@]}" || status=1

echo "== clang-tidy"
# Every file of the ci build, then the fuzz targets from the fuzz build. The
# ci build is GCC's: clang is told not to mind GCC's own attributes (noipa)
# and warning options.
gcc_only=(-extra-arg=-Wno-unknown-attributes -extra-arg=-Wno-unknown-warning-option)
run-clang-tidy-14 -p build/ci -j "$jobs" -quiet "${gcc_only[@]}" >build/clang-tidy.log 2>&1 ||
  status=1
run-clang-tidy-14 -p build/fuzz -j "$jobs" -quiet "$PWD/fuzz/" >>build/clang-tidy.log 2>&1 ||
  status=1
if [ $status -ne 0 ]; then
  grep -E '(error|warning): ' build/clang-tidy.log | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2 || true
  echo "lint: clang-tidy found the above (all of it in build/clang-tidy.log)" >&2
fi

echo "== cppcheck"
for build in ci fuzz; do
  cppcheck --project="build/$build/compile_commands.json" --library=googletest --library=posix \
    --enable=warning,performance,portability --std=c++20 --inline-suppr \
    --suppressions-list=.cppcheck-suppressions --error-exitcode=1 -q -j "$jobs" || status=1
done
[ $status -eq 0 ] && echo "lint: clean"
exit $status
