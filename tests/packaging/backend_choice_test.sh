#!/usr/bin/env bash
# Configures the project afresh on made-up boards and checks which GPIO
# backend the program gets, and why the configure step says it was chosen.
#   backend_choice_test.sh SOURCE_DIR WORK_DIR CMAKE WITH_GPIOD(ON|OFF)
set -euo pipefail
src=$1 work=$2 cmake=$3 with_gpiod=$4

fail() { echo "FAIL: $*" >&2; exit 1; }

# A folder of its own for each run (WORK_DIR names it), removed at the end.
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-$(basename "$work").XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'Raspberry Pi 4 Model B Rev 1.4\0' >"$work/pi4-model"
printf 'QEMU Virtual Machine\0' >"$work/vm-model"
: >"$work/libwiringPi.so"

n=0
# configure EXPECTED_STATUS EXPECTED_LINE [cmake arguments...]: configures in
# a fresh build directory; the output must hold the line, and the backend
# target in the cache must match.
configure() {
  local expected_status=$1 expected_line=$2
  shift 2
  n=$((n + 1))
  local build=$work/build$n status=0
  "$cmake" -S "$src" -B "$build" -DBUILD_TESTING=OFF -DPCD8544_BUILD_EXAMPLES=OFF \
    -DPCD8544_BUILD_BENCHMARKS=OFF "$@" >"$build.log" 2>&1 || status=$?
  if [ "$expected_status" = ok ] && [ $status -ne 0 ]; then
    fail "configure $* failed: $(cat "$build.log")"
  fi
  if [ "$expected_status" = error ] && [ $status -eq 0 ]; then
    fail "configure $* succeeded, expected an error"
  fi
  # CMake wraps long messages: compare with the line breaks and indents gone.
  tr -s ' \n' '  ' <"$build.log" | grep -qF -- "$expected_line" ||
    fail "configure $*: no \"$expected_line\" in: $(cat "$build.log")"
  last_build=$build
}

backend_target() {
  sed -n 's/^PCD8544_BACKEND_TARGET:INTERNAL=//p' "$last_build/CMakeCache.txt"
}

model="-DPCD8544_DEVICE_TREE_MODEL=$work/pi4-model"
no_wiringpi="-DPCD8544_WIRINGPI_LIBRARY=PCD8544_WIRINGPI_LIBRARY-NOTFOUND"

configure ok "GPIO backend: emulated (not a Raspberry Pi: QEMU Virtual Machine)" \
  -DPCD8544_DEVICE_TREE_MODEL="$work/vm-model" "$no_wiringpi"
[ "$(backend_target)" = pcd8544_gpio_emulated ] || fail "VM: $(backend_target)"

configure ok "GPIO backend: emulated (not a Raspberry Pi: no board model in $work/none)" \
  -DPCD8544_DEVICE_TREE_MODEL="$work/none" "$no_wiringpi"

if [ "$with_gpiod" = ON ]; then
  configure ok "GPIO backend: gpiod (Raspberry Pi 4 Model B Rev 1.4, libgpiod " "$model" \
    "$no_wiringpi"
  [ "$(backend_target)" = pcd8544_gpio_gpiod ] || fail "Pi with libgpiod: $(backend_target)"
fi

# Without libgpiod (pkg-config finds nothing), a Pi takes wiringPi where it
# is installed, and the emulated panel, with a warning, where not.
PKG_CONFIG_LIBDIR=$work/nothing configure ok \
  "GPIO backend: wiringpi (Raspberry Pi 4 Model B Rev 1.4, $work/libwiringPi.so, no libgpiod)" \
  "$model" -DPCD8544_WIRINGPI_LIBRARY="$work/libwiringPi.so"
[ "$(backend_target)" = pcd8544_gpio_wiringpi ] || fail "Pi with wiringPi: $(backend_target)"

PKG_CONFIG_LIBDIR=$work/nothing configure ok \
  "Install libgpiod-dev (and pkg-config) to drive the real one." "$model" "$no_wiringpi"
[ "$(backend_target)" = pcd8544_gpio_emulated ] || fail "bare Pi: $(backend_target)"

# Asked for explicitly.
configure ok "GPIO backend: emulated (asked for)" "$model" -DPCD8544_GPIO_BACKEND=emulated
configure error "PCD8544_GPIO_BACKEND=wiringpi needs libwiringPi installed" \
  -DPCD8544_GPIO_BACKEND=wiringpi "$no_wiringpi"
PKG_CONFIG_LIBDIR=$work/nothing configure error \
  "PCD8544_GPIO_BACKEND=gpiod needs libgpiod 1.6 or later" -DPCD8544_GPIO_BACKEND=gpiod
configure error "use auto, emulated, gpiod or wiringpi" -DPCD8544_GPIO_BACKEND=sysfs

echo "backend choice: $n configurations as expected"
