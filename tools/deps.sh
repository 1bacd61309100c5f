#!/usr/bin/env bash
# Checks that the Debian packages a make target needs are installed. As root
# it installs what is missing (and adds any foreign architecture, saying so);
# otherwise it names the one command line that would, and fails.
#   deps.sh            everything make test builds and runs
#   deps.sh --run      building and running the status program (make run)
#   deps.sh --dev      clang-format (make format, make format-check)
#   deps.sh --packages ARCH...   make packages: the packaging tools, and each
#                      ARCH's build dependencies as tools/debian-build.sh
#                      builds it (named for a user as apt-get build-dep)
#   deps.sh --fuzz | --lint | --debian | --pi-spi   everything, and those
#                      targets' own tools
#   deps.sh --cross | --pi | --piuparts            those targets' own sets
# A package counts as installed for this machine's architecture (or one of
# architecture all) unless it names another (libpng-dev:arm64).
set -euo pipefail
mode=${1:-}
src=$(cd "$(dirname "$0")/.." && pwd)
native=$(dpkg --print-architecture)

# The status program: compiler, CMake, libpng and libgif (the emulated
# panel's PNG and GIF captures), libgpiod through pkg-config (the backend for
# the Pi's GPIO character device).
packages=(cmake make g++ pkg-config libpng-dev libgif-dev libgpiod-dev)
if [ "$mode" != --run ]; then
  # The test suites and benchmarks.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev)
  # The Python module and its tests.
  packages+=(pybind11-dev python3-pybind11 python3-dev python3-pytest python3-pil python3-numpy)
  # pip's way in (a venv, the sdist and wheel, with no network), the type
  # hints' checks, and the luma.core device's tests.
  packages+=(python3-venv python3-setuptools python3-wheel python3-wheel-whl python3-build mypy
             python3-luma.core)
  # The live view's test in a terminal; the systemd unit's check
  # (systemd-analyze) and the manual pages' (groff).
  packages+=(tmux systemd groff-base)
  # The font tool (tools/bdfgen) reads fonts through FreeType; the driver does not.
  packages+=(libfreetype-dev)
  # The armel toolchain file's check (a fresh tree with a sysroot of its own)
  # configures with the Pi Zero's ARMv6 soft-float C compiler and its C library
  # (a recommendation only, so named here).
  packages+=(gcc-arm-linux-gnueabi libc6-dev-armel-cross)
fi
# Formatting (make format, make format-check).
[ "$mode" = --dev ] && packages=(clang-format)
# Fuzzing (libFuzzer and the sanitizers' runtimes) and static analysis.
[ "$mode" = --fuzz ] && packages+=(clang libclang-rt-14-dev)
[ "$mode" = --lint ] && packages+=(cppcheck clang-tidy shellcheck fonts-dejavu-core)

# Foreign architectures to add: as root they are added here (said on
# standard error), for a user they lead the command line.
arch_commands=()
need_update=0
add_architecture() {  # ARCH WHY
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Adding the $1 architecture ($2): dpkg --add-architecture $1" >&2
    dpkg --add-architecture "$1"
    need_update=1
  else
    arch_commands+=("sudo dpkg --add-architecture $1")
  fi
}

# make test-pi-spi: qemu 10 from a Debian 13 chroot (mmdebstrap), the device
# tree changed with dtc, the initramfs packed with cpio; the Pi Zero's ARMv6
# soft-float compiler, its armel packages downloaded (not installed).
if [ "$mode" = --pi-spi ]; then
  packages+=(mmdebstrap device-tree-compiler cpio python3 g++-arm-linux-gnueabi)
  add_architecture armel "the Pi Zero's packages"
fi

# Cross builds for the Pi: the compilers, qemu-user for the tests, GoogleTest's
# sources, and the target's libraries through multiarch.
if [ "$mode" = --cross ]; then
  packages=(cmake make pkg-config g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user
            googletest)
  packages+=(pybind11-dev python3-pytest)  # the module; its tests run on the target's libpython
  packages+=(python3-build python3-wheel python3-venv)  # a wheel for the target, made here
  for arch in arm64 armhf; do
    packages+=("libpng-dev:$arch" "libgpiod-dev:$arch" "libgif-dev:$arch")
    packages+=("libfreetype-dev:$arch")  # bdfgen, built and tested under qemu too
    packages+=("libpython3-dev:$arch")  # the Python module, and its tests under qemu
    add_architecture "$arch" "cross builds"
  done
fi

# make test-debian: a Debian 12 image booted under qemu, the gpio-sim module
# built from the kernel's own sources (their packages are downloaded, not
# installed), and the build of this machine's packages.
if [ "$mode" = --debian ]; then
  packages+=(mmdebstrap qemu-system-x86 e2fsprogs xz-utils gcc-12 libelf1 libssl3)
fi

# make test-pi: qemu for the emulated Pis, the device tree compiler for their
# trees, the armel compiler for the Zero (its libraries are downloaded into a
# sysroot, not installed) and the armhf one for the build shown not to start
# there; mmdebstrap for the Debian 13 chroot (qemu 10).
if [ "$mode" = --pi ]; then
  packages=(cmake make pkg-config qemu-system-arm cpio device-tree-compiler g++-arm-linux-gnueabi
            g++-arm-linux-gnueabihf mmdebstrap)
fi
# make test-drm: the kernel driver cross-built against Debian's arm64 kernel
# headers (downloaded, not installed) with the host's kbuild tools and
# aarch64 compiler; modinfo; bdf2psf for the console font; the rest as for
# make test-pi (qemu 10 in the Debian 13 chroot, device trees edited with
# fdtput, the initramfs).
if [ "$mode" = --drm ]; then
  packages=(cmake make pkg-config mmdebstrap cpio device-tree-compiler gcc-aarch64-linux-gnu
            linux-kbuild-6.1 kmod file python3 bdf2psf)
fi
# make packages: dpkg-buildpackage with debhelper and dh-python, lintian,
# groff for the pages, each foreign ARCH's cross compilers
# (crossbuild-essential-ARCH); the build dependencies themselves come from
# debian/control through apt-get build-dep, with tools/debian-build.sh's
# profiles: nocheck, and cross nocheck for a foreign ARCH.
build_dep_commands=()
if [ "$mode" = --packages ]; then
  packages=(dpkg-dev debhelper dh-python lintian groff-base devscripts)
  shift
  for arch in "${@:-$native}"; do
    profiles=${DEB_BUILD_PROFILES:-nocheck}
    if [ "$arch" != "$native" ]; then
      packages+=("crossbuild-essential-$arch")
      add_architecture "$arch" "its packages' cross build"
      [ -n "${DEB_BUILD_PROFILES:-}" ] || profiles="cross nocheck"
    fi
    # As root, tools/debian-build.sh installs them itself.
    [ "$(id -u)" -eq 0 ] && continue
    # dpkg-checkbuilddeps takes this machine's pkg-config for a cross
    # build's, which needs pkg-config:ARCH (its ARCH-linux-gnu-pkg-config).
    if ! command -v dpkg-checkbuilddeps >/dev/null ||
       ! dpkg-checkbuilddeps -a "$arch" -P "${profiles// /,}" "$src/debian/control" >/dev/null 2>&1 ||
       ! dpkg-query -W -f='${Status}' "pkg-config:$arch" 2>/dev/null | grep -q 'install ok installed'; then
      tree=.
      [ "$PWD" = "$src" ] || tree=$src
      build_dep_commands+=("sudo apt-get build-dep --no-install-recommends -a $arch -P ${profiles// /,} $tree")
    fi
  done
fi

# make piuparts: piuparts, a Debian 12 base tarball (mmdebstrap), a local
# repository (dpkg-scanpackages, in dpkg-dev).
if [ "$mode" = --piuparts ]; then
  packages=(piuparts mmdebstrap dpkg-dev)
fi

installed() {  # PACKAGE[:ARCH]
  case $1 in
    *:*) dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -qx 'install ok installed' ;;
    *) dpkg-query -W -f='${Architecture} ${Status}\n' "$1" 2>/dev/null |
         grep -Eqx "($native|all) install ok installed" ;;
  esac
}
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ "$(id -u)" -eq 0 ]; then
  [ ${#missing[@]} -eq 0 ] && [ $need_update -eq 0 ] && exit 0
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "Installing missing packages: ${missing[*]}" >&2
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >&2
  exit 0
fi

# A user: one line with all of it. apt's lists may be missing or stale (a
# container, a chroot, an architecture just added): apt-get update first.
commands=("${arch_commands[@]}")
if [ ${#commands[@]} -gt 0 ] || [ ${#missing[@]} -gt 0 ] || [ ${#build_dep_commands[@]} -gt 0 ]; then
  commands+=("sudo apt-get update")
  [ ${#missing[@]} -eq 0 ] ||
    commands+=("sudo apt-get install --no-install-recommends ${missing[*]}")
  commands+=("${build_dep_commands[@]}")
fi
[ ${#commands[@]} -eq 0 ] && exit 0
line=${commands[0]}
for c in "${commands[@]:1}"; do line+=" && $c"; done
echo "Missing packages; install them with: $line" >&2
exit 1
