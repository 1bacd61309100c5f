#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds programs against the
# installed tree, through pkg-config and through find_package(PCD8544).
#   install_tree_test.sh BUILD_DIR WORK_DIR CMAKE C_COMPILER WITH_GPIOD(ON|OFF) [FLAGS]
# FLAGS: what the build compiled with that its users must link with too
# (the sanitizers of a sanitizer build).
set -euo pipefail
build=$1 work=$2 cmake=$3 cc=$4 with_gpiod=$5 flags=${6:-}
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

# A folder of its own for each run (WORK_DIR names it), removed at the end.
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-$(basename "$work").XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"

# Where things land, found through the install's own manifest-free listing.
libdir=$(dirname "$(find "$prefix" -name libpcd8544.a | head -n1)")
[ -n "$libdir" ] && [ -f "$libdir/libpcd8544.a" ] || fail "no libpcd8544.a installed"
# The documentation goes under the project's name, or the package's in a
# build for the Debian packages (PCD8544_PACKAGE).
docdir=share/doc/pcd8544_rpi
[ -d "$prefix/share/doc/pcd8544-rpi" ] && docdir=share/doc/pcd8544-rpi
expected=(
  bin/pcd8544_rpi
  include/PCD8544.h
  include/PCD8544_text.h
  include/pcd8544_gpio.h
  lib/systemd/system/pcd8544_rpi.service
  "$docdir/hardware.md"
  share/man/man1/pcd8544_rpi.1
  share/man/man1/img2bitmap.1
  "${libdir#"$prefix"/}/pkgconfig/pcd8544.pc"
  "${libdir#"$prefix"/}/cmake/PCD8544/PCD8544Config.cmake"
  "${libdir#"$prefix"/}/cmake/PCD8544/PCD8544ConfigVersion.cmake"
  include/pcd8544_emu.h
  "${libdir#"$prefix"/}/libpcd8544_emulated.a"
  "${libdir#"$prefix"/}/pkgconfig/pcd8544-emulated.pc"
)
if [ "$with_gpiod" = ON ]; then
  expected+=(include/pcd8544_gpiod.h "${libdir#"$prefix"/}/libpcd8544_gpiod.a"
             "${libdir#"$prefix"/}/pkgconfig/pcd8544-gpiod.pc")
fi
for f in "${expected[@]}"; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done

# The unit starts the installed program, wherever the prefix is.
grep -qx "ExecStart=$prefix/bin/pcd8544_rpi" "$prefix/lib/systemd/system/pcd8544_rpi.service" ||
  fail "unit does not start $prefix/bin/pcd8544_rpi"

# The driver alone has no GPIO backend: a program that brings none does not link.
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086  # the flags and pkg-config's output are lists of words
if "$cc" $flags "$here/consumer/no_backend.c" $(pkg-config --cflags --libs pcd8544) \
     -o "$work/no_backend" 2>"$work/no_backend.log"; then
  fail "a program without GPIO calls linked against libpcd8544"
fi
grep -q "undefined reference to .pinMode" "$work/no_backend.log" ||
  fail "expected pinMode to be undefined: $(cat "$work/no_backend.log")"

# pkg-config: the driver with the program's own GPIO calls, built and run.
# shellcheck disable=SC2046,SC2086  # the flags and pkg-config's output are lists of words
"$cc" $flags "$here/consumer/own_backend.c" $(pkg-config --cflags --libs pcd8544) -o "$work/own_backend_pc"
out=$("$work/own_backend_pc")
[ "$out" = "pinMode 5 digitalWrite 14098" ] || fail "pkg-config consumer printed: $out"

# pkg-config: the driver on the installed gpiod backend (linked, not run:
# it would need the GPIO chip of a Raspberry Pi).
if [ "$with_gpiod" = ON ]; then
  # shellcheck disable=SC2046,SC2086  # the flags and pkg-config's output are lists of words
  "$cc" $flags "$here/consumer/with_gpiod.c" $(pkg-config --cflags --libs pcd8544 pcd8544-gpiod) \
    -o "$work/with_gpiod_pc"
fi

# pkg-config: a program on the installed emulated backend, run, checking
# its own picture through pcd8544_emu.h and writing a PNG.
emulated_line="frames 1 dark 85 line 1 corner 1 off -1 faults 0"
run_emulated() {
  rm -f "$work/on_emulated.png"
  out=$(PCD8544_EMU_VIEW=never PCD8544_EMU_NO_SLEEP=1 "$1" "$work/on_emulated.png")
  [ "$out" = "$emulated_line" ] || fail "$1 printed: $out"
  [ "$(head -c 8 "$work/on_emulated.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
    fail "$1 wrote no PNG"
}
# shellcheck disable=SC2046,SC2086  # the flags and pkg-config's output are lists of words
"$cc" $flags "$here/consumer/on_emulated.c" $(pkg-config --cflags --libs pcd8544 pcd8544-emulated) \
  -o "$work/on_emulated_pc"
run_emulated "$work/on_emulated_pc"

# find_package(PCD8544), the same programs.
"$cmake" -S "$here/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DWANT_GPIOD="$with_gpiod" >"$work/consumer.log"
"$cmake" --build "$work/consumer" >>"$work/consumer.log"
out=$("$work/consumer/own_backend")
[ "$out" = "pinMode 5 digitalWrite 14098" ] || fail "find_package consumer printed: $out"
if [ "$with_gpiod" = ON ]; then
  [ -x "$work/consumer/with_gpiod" ] || fail "find_package consumer with gpiod not built"
fi
run_emulated "$work/consumer/on_emulated"

echo "install tree at $prefix: ok"
