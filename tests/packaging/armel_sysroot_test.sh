#!/usr/bin/env bash
# cmake/armel-armv6.cmake on a fresh build tree with a sysroot of its own
# (PCD8544_ARMEL_SYSROOT not the default): pkg-config must still look in that
# sysroot after the compiler checks' try-compile runs, which read the
# toolchain file again.
#   armel_sysroot_test.sh SOURCE_DIR CMAKE
set -euo pipefail
src=$1 cmake=$2
command -v arm-linux-gnueabi-gcc >/dev/null ||
  { echo "SKIP: no arm-linux-gnueabi-gcc (Debian: gcc-arm-linux-gnueabi)"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-armel.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/sysroot/usr/lib/arm-linux-gnueabi/pkgconfig" "$work/project"
cat >"$work/sysroot/usr/lib/arm-linux-gnueabi/pkgconfig/only-here.pc" <<'PC'
Name: only-here
Description: a package that only this sysroot has
Version: 1.0
Cflags: -I${pc_sysrootdir}/usr/include
PC
cat >"$work/project/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.18)
project(armel_sysroot C)
include(CheckPIESupported)
check_pie_supported()
find_package(PkgConfig REQUIRED)
pkg_check_modules(ONLY_HERE REQUIRED only-here)
CM
if ! "$cmake" -S "$work/project" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/armel-armv6.cmake" \
     -DPCD8544_ARMEL_SYSROOT="$work/sysroot" >"$work/configure.log" 2>&1; then
  echo "FAIL: a fresh build tree with PCD8544_ARMEL_SYSROOT=$work/sysroot does not configure:" >&2
  cat "$work/configure.log" >&2
  exit 1
fi
echo "a fresh build tree finds the sysroot's packages"
