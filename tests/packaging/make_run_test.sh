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
# (The stand-in tools/deps.sh finds no clang-format.)
cat >"$work/tools/deps.sh" <<FAKE
#!/bin/sh
echo "deps.sh \$*" >>"$work/deps.log"
[ "\$1" != --dev ] || { echo "Missing packages; install them with: clang-format" >&2; exit 1; }
FAKE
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
# Only the program's own packages are asked for, not the test suites'.
[ "$(cat "$work/deps.log")" = "deps.sh --run" ] || fail "make run checked for: $(cat "$work/deps.log")"

# Ctrl-C (SIGINT to the whole foreground process group, as a terminal sends
# it) while the program runs: make says nothing of an interrupted recipe.
mkdir -p "$work/build/ctrl_c/app"
printf '#!/bin/sh\necho running\nexec sleep 60\n' >"$work/build/ctrl_c/app/pcd8544_rpi"
chmod +x "$work/build/ctrl_c/app/pcd8544_rpi"
set -m  # the job in a process group of its own
(cd "$work" && PATH="$work/bin:$PATH" exec make run PRESET=ctrl_c >"$work/ctrl_c.out" 2>"$work/ctrl_c.err") &
job=$!
set +m
for _ in $(seq 100); do
  grep -q running "$work/ctrl_c.out" 2>/dev/null && break
  sleep 0.1
done
grep -q running "$work/ctrl_c.out" || fail "the stand-in program did not start"
kill -INT -- -"$job"
status=0
wait "$job" || status=$?
if grep -E 'Interrupt|\*\*\*' "$work/ctrl_c.err"; then
  fail "make run stopped with Ctrl-C reads as a failure (status $status)"
fi

# make format and format-check without clang-format: what to install, and
# no clang-format run.
for target in format format-check; do
  : >"$work/deps.log"
  status=0
  (cd "$work" && make "$target" >"$work/format.out" 2>&1) || status=$?
  [ $status -ne 0 ] && [ "$(cat "$work/deps.log")" = "deps.sh --dev" ] &&
    grep -q "install them with: clang-format" "$work/format.out" &&
    ! grep -q xargs "$work/format.out" || fail "make $target without clang-format:"$'\n'"$(cat "$work/format.out")"
done
echo "make run: ok"
