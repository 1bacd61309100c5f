#!/usr/bin/env bash
# Checks that the Debian packages the build needs are installed. As root it
# installs what is missing; otherwise it names the one command that would.
set -euo pipefail

packages=(cmake make g++ pkg-config libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
          libgpiod-dev)
# The Python module and its tests.
packages+=(pybind11-dev python3-pybind11 python3-dev python3-pytest python3-pil python3-numpy)
# pip's way in (a venv, the sdist and wheel, with no network), the type
# hints' checks, and the luma.core device's tests.
packages+=(python3-venv python3-setuptools python3-wheel python3-wheel-whl python3-build mypy
           python3-luma.core)
# The emulated panel's GIF capture, and the live view's test in a terminal.
packages+=(libgif-dev tmux)
[ "${1:-}" = "--dev" ] && packages+=(clang-format)
# Fuzzing (libFuzzer and the sanitizers' runtimes) and static analysis.
[ "${1:-}" = "--fuzz" ] && packages+=(clang libclang-rt-14-dev)
[ "${1:-}" = "--lint" ] && packages+=(cppcheck clang-tidy)
# make test-pi-spi: qemu 10 from a Debian 13 chroot (mmdebstrap), the device
# tree changed with dtc, the initramfs packed with cpio; the Pi Zero's ARMv6
# soft-float compiler, its armel packages downloaded (not installed).
if [ "${1:-}" = "--pi-spi" ]; then
  packages+=(mmdebstrap device-tree-compiler cpio python3 g++-arm-linux-gnueabi)
  if ! dpkg --print-foreign-architectures | grep -qx armel; then
    [ "$(id -u)" -eq 0 ] || { echo "The Pi Zero needs armel: sudo dpkg --add-architecture armel" >&2; exit 1; }
    dpkg --add-architecture armel
  fi
fi

# Cross builds for the Pi: the compilers, qemu-user for the tests, GoogleTest's
# sources, and the target's libraries through multiarch.
if [ "${1:-}" = "--cross" ]; then
  packages=(cmake make pkg-config g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user
            googletest)
  packages+=(pybind11-dev python3-pytest)  # the module; its tests run on the target's libpython
  packages+=(python3-build python3-wheel python3-venv)  # a wheel for the target, made here
  for arch in arm64 armhf; do
    packages+=("libpng-dev:$arch" "libgpiod-dev:$arch" "libgif-dev:$arch")
    packages+=("libpython3-dev:$arch")  # the Python module, and its tests under qemu
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      if [ "$(id -u)" -ne 0 ]; then
        echo "Cross builds need the $arch architecture: sudo dpkg --add-architecture $arch" >&2
        exit 1
      fi
      echo "Adding the $arch architecture" >&2
      dpkg --add-architecture "$arch"
    fi
  done
fi

# make test-debian: a Debian 12 image booted under qemu, the gpio-sim module
# built from the kernel's own sources (their packages are downloaded, not
# installed), and the build of this machine's packages.
if [ "${1:-}" = "--debian" ]; then
  packages+=(mmdebstrap qemu-system-x86 e2fsprogs xz-utils gcc-12 libelf1 libssl3)
fi

# make test-pi: qemu for the emulated Pis, the device tree compiler for their
# trees, the armel compiler for the Zero (its libraries are downloaded into a
# sysroot, not installed) and the armhf one for the build shown not to start
# there; mmdebstrap for the Debian 13 chroot (qemu 10).
if [ "${1:-}" = "--pi" ]; then
  packages=(cmake make pkg-config qemu-system-arm cpio device-tree-compiler g++-arm-linux-gnueabi
            g++-arm-linux-gnueabihf mmdebstrap)
fi
# make test-drm: the kernel driver cross-built against Debian's arm64 kernel
# headers (downloaded, not installed) with the host's kbuild tools and
# aarch64 compiler; modinfo; the rest as for make test-pi (qemu 10 in the
# Debian 13 chroot, device trees edited with fdtput, the initramfs).
if [ "${1:-}" = "--drm" ]; then
  packages=(cmake make pkg-config mmdebstrap cpio device-tree-compiler gcc-aarch64-linux-gnu
            linux-kbuild-6.1 kmod file python3 bdf2psf)
fi
# make packages: dpkg-buildpackage with debhelper and dh-python, lintian,
# the cross compilers' build-essential (the build dependencies themselves
# come from debian/control through apt-get build-dep), groff for the pages.
if [ "${1:-}" = "--packages" ]; then
  packages=(dpkg-dev debhelper dh-python dh-dkms lintian groff-base devscripts
            crossbuild-essential-arm64 crossbuild-essential-armhf)
fi
# make piuparts: piuparts, a Debian 12 base tarball (mmdebstrap), a local
# repository (dpkg-scanpackages, in dpkg-dev).
if [ "${1:-}" = "--piuparts" ]; then
  packages=(piuparts mmdebstrap dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  echo "Missing packages; install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
