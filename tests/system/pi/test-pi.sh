#!/usr/bin/env bash
# make test-pi: the status program, cross-built with the gpiod backend, on
# an emulated Raspberry Pi (qemu -M raspi0, raspi3b or raspi4b, Debian's own
# kernel and device tree, a busybox initramfs). The kernel's own pin
# controller driver (pinctrl-bcm2835, pinctrl-bcm2711) drives qemu's GPIO
# block; tracefs records every line write and qemu logs every write to the
# block's registers; the host holds both records against the reference run
# of the same program on the test recorder (pi_trace_check), and checks what
# the program says and its exit status where it must not start.
#
#   tests/system/pi/test-pi.sh [--board zero|3b|4b] [1|2]
#     --board 3b    the Pi 3 (default): Debian 12's arm64 kernel, qemu 7.2
#     --board 4b    the Pi 4: the same kernel with bcm2711-rpi-4-b.dtb, under
#                   Debian 13's qemu 10 (the Debian 13 chroot below)
#     --board zero  the Pi Zero: Debian 12's armel "rpi" kernel, an ARMv6
#                   armel build (cmake/armel-armv6.cmake) and armel userland
#     --cost        also time a frame and a status cycle in the guest under
#                   -icount (bench/pi/cost.cpp; make bench-pi), mode 1 only
#     1  Debian 12's libgpiod 1.6: the cross-arm64 (cross-armel) preset
#     2  Debian 13's libgpiod 2: built in a Debian 13 chroot (mmdebstrap),
#        with Debian 13's arm64 libraries and gpiod tools in the guest
#        (arm64 boards only)
#
# Packages come from Debian's mirror with apt-get download and dpkg-deb -x,
# nothing is installed on the host for the guest; downloads, the unpacked
# kernels, the armel sysroot and the Debian 13 chroot are kept under
# build/pi/. PRESET chooses the host build of the checker (default:
# default). ICOUNT=0 runs the guest without -icount (see below).
set -euo pipefail
board=3b mode=1 cost=0
usage() { echo "usage: $0 [--board zero|3b|4b] [--cost] [1|2]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --board) [ $# -ge 2 ] || usage; board=$2; shift 2 ;;
    --cost) cost=1; shift ;;
    1 | 2) mode=$1; shift ;;
    *) usage ;;
  esac
done
case $board in zero | 3b | 4b) ;; *) usage ;; esac
[ "$cost" = 0 ] || [ "$mode" = 1 ] || usage
if [ "$board" = zero ] && [ "$mode" = 2 ]; then
  echo "test-pi[zero]: the Zero's userland is Debian 12's armel (libgpiod 1.6); there is no mode 2" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../.." && pwd)
preset=${PRESET:-default}
cache=$src/build/pi
work=$cache/$board-gpiod$mode
frames=3
load=81920  # 1.25: "CPU 81%"
temp=48312  # "CPUTemp:48.31"
started=$(date +%s)

say() { echo "test-pi[$board, $mode]: $*" >&2; }
fail() { say "FAIL: $*"; exit 1; }

# ---- The boards -----------------------------------------------------------------
# qemu's machine and memory, the kernel's console, the header chip's label
# and the name of qemu's GPIO block in its register log.
case $board in
  zero)
    machine=(-M raspi0) console="earlycon=pl011,mmio32,0x20201000 console=ttyAMA0"
    chip=pinctrl-bcm2835 name="Raspberry Pi Zero" arch=armel ;;
  3b)
    machine=(-M raspi3b -m 1G) console="earlycon=pl011,mmio32,0x3f201000 console=ttyAMA0"
    chip=pinctrl-bcm2835 name="Raspberry Pi 3" arch=arm64 ;;
  4b)
    machine=(-M raspi4b -m 2G) console="earlycon=pl011,mmio32,0xfe201000 console=ttyAMA0"
    chip=pinctrl-bcm2711 name="Raspberry Pi 4" arch=arm64 ;;
esac
# Under -icount shift=0,sleep=off guest time counts instructions, one a
# nanosecond, and a guest that sleeps costs no host time; no board boots
# slower with it.
icount=()
[ "${ICOUNT:-1}" = 1 ] && icount=(-icount shift=0,sleep=off)

# ---- What the host needs ------------------------------------------------------
need=(qemu-system-arm cpio device-tree-compiler)
{ [ "$mode" = 2 ] || [ "$board" = 4b ]; } && need+=(mmdebstrap)
[ "$board" = zero ] && need+=(g++-arm-linux-gnueabi g++-arm-linux-gnueabihf)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep 'install ok installed' >/dev/null || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || fail "missing packages; install them with: sudo apt-get install ${missing[*]}"
  say "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    --no-install-recommends "${missing[@]}" >&2
fi
if { [ "$mode" = 2 ] || [ "$board" = 4b ]; } && [ "$(id -u)" -ne 0 ]; then
  fail "the Debian 13 chroot (mmdebstrap, chroot) needs root"
fi
if [ "$board" = zero ] && ! dpkg --print-foreign-architectures | grep -x armel >/dev/null; then
  [ "$(id -u)" -eq 0 ] ||
    fail "apt needs the armel architecture: sudo dpkg --add-architecture armel && sudo apt-get update"
  say "adding the armel architecture"
  dpkg --add-architecture armel
  apt-get -o DPkg::Lock::Timeout=900 update -qq
fi

# apt-get download, with the package lists brought up to date once if a
# package is not found (as root).
download() { # DIR PACKAGE...
  local dir=$1; shift
  mkdir -p "$dir"
  (cd "$dir" && apt-get download "$@" >/dev/null 2>&1) && return
  [ "$(id -u)" -eq 0 ] || fail "apt-get download $* failed (the package lists may be old: sudo apt-get update)"
  apt-get update -qq
  (cd "$dir" && apt-get download "$@" >/dev/null)
}

# ---- The kernel: Debian 12's arm64 kernel, or its armel "rpi" flavour -----
# (the Zero: "Linux 6.1 for Raspberry Pi Zero, Zero W and 1")
if [ "$arch" = armel ]; then
  kernel_dir=$cache/kernel-rpi
  kernel_package=linux-image-rpi:armel
else
  kernel_dir=$cache/kernel
  kernel_package=linux-image-arm64:arm64
fi
if [ ! -e "$kernel_dir/complete" ]; then
  dpkg --print-foreign-architectures | grep -x "$arch" >/dev/null ||
    fail "apt needs the $arch architecture: sudo dpkg --add-architecture $arch && sudo apt-get update"
  rm -rf "$kernel_dir"
  image=$(apt-cache depends "$kernel_package" | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
  [ -n "$image" ] || fail "no kernel package found ($kernel_package)"
  say "downloading $image"
  download "$kernel_dir/debs" "$image"
  dpkg-deb -x "$kernel_dir"/debs/*.deb "$kernel_dir/x"
  touch "$kernel_dir/complete"
fi
vmlinuz=$(ls "$kernel_dir"/x/boot/vmlinuz-*)
dtbs=$(ls -d "$kernel_dir"/x/usr/lib/linux-image-*)
watchdog=$(find "$kernel_dir/x/lib/modules" -name 'bcm2835_wdt.ko*')

# The device tree, as qemu's model of the board needs it: the Zero's
# watchdog node without the ASB registers (qemu has none, and
# bcm2835_power_probe fails on them), and its mini UART on; the Pi 4's tree without the blocks
# qemu does not emulate (the kernel hangs or crashes probing them).
case $board in
  zero) dtb=$dtbs/bcm2835-rpi-zero.dtb ;;
  3b) dtb=$dtbs/broadcom/bcm2837-rpi-3-b.dtb ;;
  4b) dtb=$dtbs/broadcom/bcm2711-rpi-4-b.dtb ;;
esac
[ -e "$dtb" ] || fail "no device tree $dtb in the kernel package"
if [ "$board" != 3b ]; then
  mkdir -p "$work"
  dtc -q -I dtb -O dts -o "$work/board.dts" "$dtb"
  awk -v board="$board" '
    # Nodes are opened as "name@address {" and closed as "};", one a line.
    function node_of(line) { sub(/^[ \t]*/, "", line); sub(/ \{$/, "", line); return line }
    BEGIN {
      if (board == "4b") {
        split("interrupt-controller@7ef00100 hdmi@7ef00700 hdmi@7ef05700 i2c@7ef04500 " \
              "i2c@7ef09500 clock@7ef00000", names, " ")
        for (i in names) status_of[names[i]] = "disabled"
        want = 6
      } else {
        # The mini UART: the second serial port, which the Zero leaves off.
        status_of["serial@7e215040"] = "okay"
        want = 2
      }
    }
    / \{$/ {
      depth++
      if (node_of($0) in status_of) { target = depth; status = status_of[node_of($0)]; status_done = 0 }
      if (board == "zero" && node_of($0) == "watchdog@7e100000") watchdog = depth
    }
    target && depth == target && /^[ \t]*status = / { sub(/".*"/, "\"" status "\""); status_done = 1 }
    watchdog && depth == watchdog && /^[ \t]*reg = / { sub(/=.*/, "= <0x7e100000 0x114>;") }
    watchdog && depth == watchdog && /^[ \t]*reg-names = / { sub(/=.*/, "= \"pm\";") }
    /^[ \t]*\};$/ {
      if (target && depth == target) {
        if (!status_done) print "\t\tstatus = \"" status "\";"
        target = 0; edited++
      }
      if (watchdog && depth == watchdog) { watchdog = 0; edited++ }
      depth--
    }
    { print }
    END {
      if (edited != want) { printf "edited %d nodes, not %d\n", edited, want > "/dev/stderr"; exit 1 }
    }' "$work/board.dts" >"$work/board-qemu.dts" || fail "the device tree $dtb is not as expected"
  dtc -q -I dts -O dtb -o "$work/board.dtb" "$work/board-qemu.dts"
  dtb=$work/board.dtb
fi

# ---- The Debian 13 chroot: libgpiod 2 (mode 2) and qemu 10 (the Pi 4) ------
chroot_dir=$cache/trixie/root
# Bound into the chroot while qemu runs there; unbound before anything
# removes the chroot (or rm would walk into the host's /dev and /proc).
bound=()
unbind() {
  local i
  for ((i = ${#bound[@]} - 1; i >= 0; i--)); do umount "${bound[i]}" 2>/dev/null || true; done
  bound=()
}
trap unbind EXIT
make_chroot() {
  # What the tree's cross build and the Pi 4 need; a chroot made for another
  # list is made again.
  local packages=g++-aarch64-linux-gnu,cmake,make,pkg-config,libgpiod-dev:arm64,libpng-dev:arm64
  packages+=,libgif-dev:arm64,qemu-system-arm
  [ "$(cat "$chroot_dir/complete" 2>/dev/null)" = "$packages" ] && return
  grep -F " $cache/trixie/" /proc/mounts >/dev/null && fail "something is mounted under $cache/trixie"
  say "making the Debian 13 chroot (mmdebstrap)"
  rm -rf "$chroot_dir" "$chroot_dir.tmp"
  mkdir -p "$cache/trixie"
  mmdebstrap --variant=apt --architectures=amd64,arm64 --include="$packages" \
    trixie "$chroot_dir.tmp" "deb http://deb.debian.org/debian trixie main" \
    >"$cache/trixie/mmdebstrap.log" 2>&1 || fail "mmdebstrap failed: see $cache/trixie/mmdebstrap.log"
  mv "$chroot_dir.tmp" "$chroot_dir"
  echo "$packages" >"$chroot_dir/complete"
}
{ [ "$mode" = 2 ] || [ "$board" = 4b ]; } && make_chroot

# ---- The program and the guest's userland ----------------------------------
userland=(busybox-static gpiod libc6 libstdc++6 libgcc-s1)
userland=("${userland[@]/%/:$arch}")
debs=$cache/userland-$arch-gpiod$mode  # shared by the boards of one architecture
if [ "$arch" = armel ]; then
  # The armel sysroot: the -dev packages the build links against, unpacked.
  sysroot_packages="libgpiod-dev libgpiod2 libpng-dev libpng16-16 zlib1g-dev zlib1g libgif-dev libgif7"
  sysroot=$cache/armel/sysroot
  if [ "$(cat "$cache/armel/complete" 2>/dev/null)" != "$sysroot_packages" ]; then
    say "downloading the armel sysroot"
    rm -rf "$cache/armel"
    # shellcheck disable=SC2086
    download "$cache/armel/debs" $(printf '%s:armel ' $sysroot_packages)
    for deb in "$cache"/armel/debs/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
    echo "$sysroot_packages" >"$cache/armel/complete"
  fi
  cmake --preset cross-armel -DPCD8544_ARMEL_SYSROOT="$sysroot" -DPCD8544_BUILD_PI_COST=$cost \
    >"$cache/configure-cross-armel.log"
  cmake --build --preset cross-armel --target pcd8544_rpi -j "${JOBS:-8}" >/dev/null
  program=$src/build/cross-armel/app/pcd8544_rpi
  # The same, linked statically (a sysroot with the static libraries only,
  # so that CMake finds libgpiod.a): no loader, no library from the system
  # it runs on, so it serves Raspberry Pi OS (ARMv6 hard float) as well.
  rm -rf "$cache/armel/sysroot-static"
  cp -a "$sysroot" "$cache/armel/sysroot-static"
  find "$cache/armel/sysroot-static" -name '*.so*' -delete
  cmake --preset cross-armel -B "$src/build/cross-armel-static" \
    -DPCD8544_ARMEL_SYSROOT="$cache/armel/sysroot-static" -DCMAKE_EXE_LINKER_FLAGS=-static \
    >"$cache/configure-cross-armel-static.log"
  cmake --build "$src/build/cross-armel-static" --target pcd8544_rpi -j "${JOBS:-8}" >/dev/null
  static_program=$src/build/cross-armel-static/app/pcd8544_rpi
  mkdir -p "$work/bin"
  # Debian's armhf toolchain, ARMv6 flags, linked statically.
  arm-linux-gnueabihf-gcc -static -march=armv6+fp -mfpu=vfp -mfloat-abi=hard -marm -O2 -Wall \
    -Wextra -Werror -o "$work/bin/armhf_probe" "$here/armhf_probe.c"
  arm-linux-gnueabi-gcc -march=armv6 -marm -mfloat-abi=soft -O2 -Wall -Wextra -Werror -shared -fPIC \
    -o "$work/bin/fixed_sysinfo.so" "$here/fixed_sysinfo.c"
  if [ ! -e "$debs/complete" ]; then
    say "downloading the guest's userland (Debian 12 armel)"
    rm -rf "$debs"
    download "$debs" "${userland[@]}" libgpiod2:armel
    touch "$debs/complete"
  fi
elif [ "$mode" = 1 ]; then
  "$src/tools/deps.sh" --cross
  cmake --preset cross-arm64 -DPCD8544_BUILD_PI_COST=$cost >"$cache/configure-cross-arm64.log"
  cmake --build --preset cross-arm64 --target pcd8544_rpi -j "${JOBS:-8}" >/dev/null
  program=$src/build/cross-arm64/app/pcd8544_rpi
  mkdir -p "$work/bin"
  aarch64-linux-gnu-gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/bin/fixed_sysinfo.so" \
    "$here/fixed_sysinfo.c"
  if [ ! -e "$debs/complete" ]; then
    say "downloading the guest's userland (Debian 12)"
    rm -rf "$debs"
    download "$debs" "${userland[@]}" libgpiod2:arm64
    touch "$debs/complete"
  fi
else
  # The tree as it is now, tracked and new files alike, built in the chroot.
  rm -rf "$chroot_dir/src"
  mkdir -p "$chroot_dir/src" "$chroot_dir/build-pi"
  (cd "$src" && git ls-files -co --exclude-standard -z | xargs -0 tar -cf - ) |
    tar -xf - -C "$chroot_dir/src"
  chroot "$chroot_dir" sh -ec '
    # The cross-arm64 preset, as in mode 1, without the test suites (they
    # would want qemu-user and GoogleTest in the chroot).
    cd /src
    cmake --preset cross-arm64 -B /build-pi -DPCD8544_BUILD_TESTS=OFF >/build-pi/configure.log 2>&1 ||
      { cat /build-pi/configure.log; exit 1; }
    sed -n "s/^-- \(GPIO backend: .*\)/\1/p" /build-pi/configure.log
    echo "against libgpiod $(PKG_CONFIG_LIBDIR=/usr/lib/aarch64-linux-gnu/pkgconfig \
      pkg-config --modversion libgpiod) (Debian $(cat /etc/debian_version))"
    cmake --build /build-pi --target pcd8544_rpi -j 8 >/build-pi/build.log 2>&1 ||
      { cat /build-pi/build.log; exit 1; }
    aarch64-linux-gnu-gcc -O2 -Wall -Wextra -Werror -shared -fPIC \
      -o /build-pi/fixed_sysinfo.so /src/tests/system/pi/fixed_sysinfo.c' >&2
  program=$chroot_dir/build-pi/app/pcd8544_rpi
  mkdir -p "$work/bin"
  cp "$chroot_dir/build-pi/fixed_sysinfo.so" "$work/bin/"
  if [ ! -e "$debs/complete" ]; then
    say "downloading the guest's userland (Debian 13)"
    rm -rf "$debs" "$chroot_dir/debs"
    mkdir -p "$chroot_dir/debs"
    # (mmdebstrap leaves no package lists behind.)
    chroot "$chroot_dir" sh -c "apt-get update -qq && cd /debs &&
      apt-get download ${userland[*]} libgpiod3:arm64" >/dev/null 2>&1 ||
      fail "apt-get download in the Debian 13 chroot failed"
    mv "$chroot_dir/debs" "$debs"
    touch "$debs/complete"
  fi
fi
if [ "$arch" = armel ]; then
  readelf -h "$program" | grep 'Machine: *ARM$' >/dev/null || fail "$program is not an ARM program"
else
  readelf -h "$program" | grep 'Machine: *AArch64' >/dev/null || fail "$program is not an arm64 program"
fi

# The host's half: the reference run and the checker.
cmake --preset "$preset" >"$cache/configure-$preset.log"
cmake --build --preset "$preset" --target pcd8544_rpi_reference pi_trace_check -j "${JOBS:-8}" \
  >/dev/null
host_build=$src/build/$preset/tests/system/pi

# ---- The initramfs ----------------------------------------------------------
rm -rf "$work/initramfs" "$work/run"
mkdir -p "$work/initramfs" "$work/run"
staging=$work/initramfs
for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$staging"; done
rm -rf "$staging"/usr/share/{doc,man,locale,lintian,bug} "$staging"/usr/lib/*/gconv
# Debian 13's packages are merged-/usr only.
for dir in bin sbin lib; do [ -e "$staging/$dir" ] || ln -s "usr/$dir" "$staging/$dir"; done
[ -e "$staging/bin/busybox" ] || fail "no busybox in the guest's userland"
ln -sf busybox "$staging/bin/sh"
mkdir -p "$staging"/{proc,sys,dev,tmp,etc,opt/pcd8544}
[ -z "$watchdog" ] || install -D -m 0644 "$watchdog" "$staging/lib/modules/$(basename "$watchdog")"
install -m 0755 "$here/init.sh" "$staging/init"
install -m 0755 "$program" "$staging/opt/pcd8544/pcd8544_rpi"
install -m 0644 "$work/bin/fixed_sysinfo.so" "$staging/opt/pcd8544/fixed_sysinfo.so"
if [ "$arch" = armel ]; then
  install -m 0755 "$static_program" "$staging/opt/pcd8544/pcd8544_rpi-static"
  install -m 0755 "$work/bin/armhf_probe" "$staging/opt/pcd8544/armhf_probe"
fi
if [ "$cost" = 1 ]; then
  [ ${#icount[@]} -gt 0 ] || fail "--cost needs -icount (ICOUNT=1)"
  cmake --build "$(dirname "$(dirname "$program")")" --target pi_cost_gpiod pi_cost_null \
    -j "${JOBS:-8}" >/dev/null
  for kind in gpiod null; do
    install -m 0755 "$(dirname "$(dirname "$program")")/bench/pi/pi_cost_$kind" "$staging/opt/pcd8544/"
  done
fi
printf 'FRAMES=%s\nLOAD=%s\nTEMP=%s\nCHIP=%s\n' "$frames" "$load" "$temp" "$chip" \
  >"$staging/etc/pi-test.conf"
(cd "$staging" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -1 \
  >"$work/initramfs.cpio.gz"

# ---- The boot ---------------------------------------------------------------
# qemu logs every register write of the guest (-trace memory_region_ops_write);
# only the GPIO block's are kept, filtered on their way to the file, as the
# whole log grows by megabytes a second.
run=$work/run
: >"$run/results.txt"
rm -f "$run/registers.fifo"
mkfifo "$run/registers.fifo"
grep -a -F "_gpio'" <"$run/registers.fifo" >"$run/registers.log" &
filter=$!
qemu=(qemu-system-aarch64)
[ "$arch" = armel ] && qemu=(qemu-system-arm)
if [ "$board" = 4b ]; then
  # Debian 13's qemu 10, in the chroot, which sees the cache at the same path.
  for dir in /dev /proc /sys "$cache"; do
    mkdir -p "$chroot_dir$dir"
    mount --bind "$dir" "$chroot_dir$dir"
    bound+=("$chroot_dir$dir")
  done
  qemu=(chroot "$chroot_dir" qemu-system-aarch64)
fi
say "booting the emulated $name (TCG$([ ${#icount[@]} -gt 0 ] && echo ", ${icount[*]}"))"
boot_start=$(date +%s)
"${qemu[@]}" "${machine[@]}" -accel tcg "${icount[@]}" -kernel "$vmlinuz" -dtb "$dtb" \
  -initrd "$work/initramfs.cpio.gz" -append "$console loglevel=4 panic=-1 rdinit=/init" \
  -display none -monitor none -no-reboot \
  -serial "file:$run/console.log" -serial "file:$run/results.txt" \
  -trace memory_region_ops_write -D "$run/registers.fifo" 2>"$run/qemu.err" &
qemu_pid=$!
# qemu does not always end when the guest is done (qemu 10 with tracing):
# the guest's own last line, then a few seconds, then qemu is stopped.
limit=$((SECONDS + 900)) done_at=
while kill -0 "$qemu_pid" 2>/dev/null; do
  if [ -z "$done_at" ] && tr -d '\r' <"$run/results.txt" 2>/dev/null | grep -a -q '=== done$'; then
    done_at=$SECONDS
  fi
  if { [ -n "$done_at" ] && [ $((SECONDS - done_at)) -ge 5 ]; } || [ $SECONDS -ge $limit ]; then
    kill "$qemu_pid" 2>/dev/null || true
    break
  fi
  sleep 1
done
status=0
wait "$qemu_pid" || status=$?
# (A qemu that never opened the log leaves the filter waiting on the FIFO:
# opening it read-write never blocks, and closing it gives the filter its end.)
exec {fifo}<>"$run/registers.fifo"
exec {fifo}>&-
wait "$filter" || true
rm -f "$run/registers.fifo"
unbind
[ -n "$done_at" ] || [ "$status" = 0 ] ||
  fail "qemu ended with status $status: $(tail -n 5 "$run/qemu.err") (console: $run/console.log)"
say "guest ran for $(($(date +%s) - boot_start)) s"

# The sections of the second serial port, each unpacked into run/NAME.
tr -d '\r' <"$run/results.txt" | awk -v dir="$run" '
  # (The mini UART may put a stray byte before a line.)
  /=== end$/ { close(file); file = ""; next }
  /=== done$/ { print "done" > (dir "/done"); next }
  /=== / { sub(/.*=== /, ""); file = dir "/" $0 ".b64"; printf "" > file; next }
  file != "" { print >> file }'
[ -e "$run/done" ] || fail "the guest did not finish; its console ends:
$(tail -n 20 "$run/console.log")"
for b64 in "$run"/*.b64; do base64 -d <"$b64" | gunzip >"${b64%.b64}"; rm "$b64"; done

# ---- The checks -------------------------------------------------------------
failures=0
check() { # WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    say "ok: $1"
  else
    say "FAIL: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /' >&2 || true
    failures=$((failures + 1))
  fi
}
say "guest: kernel $(cat "$run/kernel"), $(cat "$run/tools"); $(tr '\n' ';' <"$run/gpiodetect")"
# Mode 1 is libgpiod 1.6 (libgpiod.so.2), mode 2 libgpiod 2.x (libgpiod.so.3), in the
# program and in the guest's tools alike.
check "the program links the gpiod backend's libgpiod" "libgpiod.so.$((mode + 1))" \
  "$(readelf -d "$program" | sed -n 's/.*Shared library: \[\(libgpiod\.so\.[0-9]*\)\].*/\1/p')"
check "the guest's gpiod tools are libgpiod $mode.x" "v$mode" \
  "$(sed -n 's/.*(libgpiod) \(v[0-9]*\)\..*/\1/p' "$run/tools")"
base=$(cat "$run/base")
[ -n "$base" ] || fail "no $chip chip in the guest"
header=$(awk -v label="[$chip]" '$2 == label { print $1 }' "$run/gpiodetect")

# The reference run: the same program, the same readings, the test recorder.
ref=$run/reference
mkdir -p "$ref"
echo "$temp" >"$ref/thermal_zone0_temp"
(cd "$ref" && PCD8544_REFERENCE_LOG=reference.log PCD8544_REFERENCE_FRAMES=$frames \
  PCD8544_FIXED_LOAD=$load "$host_build/pcd8544_rpi_reference" >out.txt)

read -r killed wchan <"$run/run.status"
check "stopped by SIGKILL while sleeping in delay() ($wchan)" "137 nanosleep" \
  "$killed $(case $wchan in *nanosleep*) echo nanosleep ;; *) echo "$wchan" ;; esac)"
check "its console lines are the reference's" "$(cat "$ref/out.txt")" "$(cat "$run/run.out")"
check "nothing on standard error" "" "$(cat "$run/run.err")"
check "it ran as uid 1000 in group gpio (997)" "1000 1000 997" \
  "$(awk '/^Uid/ { u = $2 } /^Gid/ { g = $2 } /^Groups/ { s = $2 } END { print u, g, s }' "$run/run.ids")"
check "it held the five lines as pcd8544_rpi" "5" "$(grep -c '|pcd8544_rpi' "$run/run.lines")"

if [ "$arch" = armel ]; then
  # The ARMv6 build on the ARM1176: what a Pi Zero or Pi 1 runs.
  check "the program is built for ARMv6" v6 "$(readelf -A "$program" | sed -n 's/.*Tag_CPU_arch: //p')"
  check "the guest's processor is ARMv6" ARMv6 "$(sed -n 's/.*: \(ARMv6\)-compatible.*/\1/p' "$run/cpu")"
  # The static armel build: ARMv6 throughout, Thumb-1 at most, no loader.
  attributes() { readelf -A "$1" | sed -n 's/.*Tag_\(CPU_arch\|THUMB_ISA_use\): /\1 /p' | tr '\n' ' '; }
  check "the static build is ARMv6 in every part linked in" "CPU_arch v6 THUMB_ISA_use Thumb-1 " \
    "$(attributes "$static_program")"
  check "the static build needs no loader" 0 "$(readelf -l "$static_program" | grep -c 'program interpreter')"
  check "in a root with nothing but it, its console lines are the reference's" \
    "$(head -n 3 "$ref/out.txt")" "$(head -n 3 "$run/static.out")"
  check "in a root with nothing but it, nothing on standard error" "" "$(cat "$run/static.err")"
  check "in a root with nothing but it, it held the five lines" 5 "$(grep -c '|pcd8544_rpi' "$run/static.lines")"
  # Debian's armhf toolchain: the objects linked in from its C library make
  # the whole ARMv7, and the ARM1176 refuses it (SIGILL, status 132).
  check "Debian's armhf libc makes an ARMv6 build ARMv7" "CPU_arch v7 THUMB_ISA_use Thumb-2 " \
    "$(attributes "$work/bin/armhf_probe")"
  check "the armhf build does not start on the ARM1176" "132" "$(cat "$run/armhf_probe.status")"
  check "the armhf build printed nothing" "" "$(cat "$run/armhf_probe.out")"
fi

if "$host_build/pi_trace_check" --reference "$ref/reference.log" --trace "$run/run.trace" \
     --base "$base" --frames-out "$run/frames.txt" >"$run/check.txt" 2>&1; then
  say "ok: the kernel's trace: $(cat "$run/check.txt")"
else
  say "FAIL: the kernel's trace: $(cat "$run/check.txt")"
  failures=$((failures + 1))
fi
# The check must see a change in the trace: one level, two writes swapped,
# one write on another line, the last frame cut short.
writes=$(grep -c 'gpio_value: [0-9]* *set' "$run/run.trace")
for how in "flip $((writes / 2))" "swap $((writes / 3))" "move $((writes - 50))" "cut $((writes - 1))"; do
  # shellcheck disable=SC2086
  "$here/tamper.sh" $how "$base" "$run/run.trace" "$run/tampered.trace"
  status=0
  "$host_build/pi_trace_check" --reference "$ref/reference.log" --trace "$run/tampered.trace" \
    --base "$base" >/dev/null 2>"$run/tampered.txt" || status=$?
  check "the check refuses the trace with one change ($how)" 1 "$status"
done
rm -f "$run/tampered.trace"

# Below the kernel: what reached the GPIO block's registers.
if "$host_build/pi_trace_check" --reference "$ref/reference.log" --registers "$run/registers.log" \
     --frames-out "$run/frames-registers.txt" >"$run/check-registers.txt" 2>&1; then
  say "ok: qemu's register log: $(cat "$run/check-registers.txt")"
else
  say "FAIL: qemu's register log: $(cat "$run/check-registers.txt")"
  failures=$((failures + 1))
fi
cmp -s "$run/frames.txt" "$run/frames-registers.txt" && same=yes || same=no
check "the register log shows the trace's frames" yes "$same"
# One level flipped, one line driven while still an input.
for how in "reg-flip $((writes / 2))" "reg-input 2"; do
  # shellcheck disable=SC2086
  "$here/tamper.sh" $how 0 "$run/registers.log" "$run/tampered.log"
  status=0
  "$host_build/pi_trace_check" --reference "$ref/reference.log" --registers "$run/tampered.log" \
    >/dev/null 2>"$run/tampered.txt" || status=$?
  check "the check refuses the register log with one change ($how)" 1 "$status"
done
rm -f "$run/tampered.log"

# Where the program must not start: its message, then exit status 1.
banner=$'Raspberry Pi PCD8544 sysinfo display\n========================================'
looked="pcd8544 gpiod: no GPIO chip of the 40-pin header (labelled pinctrl-bcm2835, pinctrl-bcm2711 or pinctrl-rp1) in /dev"
others=$(awk -v label="[$chip]" '$2 != label { gsub(/[][]/, "", $2); printf "%s%s \"%s\"", sep, $1, $2; sep = ", " }' "$run/gpiodetect")
chips=$(awk '{ printf "%s%s", sep, $1; sep = ", " }' "$run/gpiodetect")
busy="Device or resource busy (another program or a kernel driver such as SPI or I2C holds it)"
refused() { # NAME WHAT STDOUT STDERR
  check "$2: exit status 1" 1 "$(cat "$run/$1.status")"
  check "$2: standard output" "$3" "$(cat "$run/$1.out")"
  check "$2: standard error" "$4" "$(cat "$run/$1.err")"
}
refused no_chip "no GPIO chip" "$banner"$'\nwiringPi-Error' "$looked: no gpiochip device there"
if [ -n "$others" ]; then
  refused other_chip_only "only the firmware's chip" "$banner"$'\nwiringPi-Error' \
    "$looked: no such chip, only $others"
else
  say "(the $name has no chip but the header's: no case with only another chip)"
fi
refused no_access "chips not open to the user" "$banner"$'\nwiringPi-Error' \
  "$looked: permission denied on $chips: add the user to the gpio group (sudo usermod -aG gpio \$USER, then log in again)"
check "gpioset holds line 22" 1 "$(grep -c "gpio-$((base + 22)) .*|gpioset" "$run/held_by_gpioset.lines")"
refused held_by_gpioset "line 22 held by gpioset" "$banner" \
  "pcd8544 gpiod: cannot make wiringPi pin 3 (BCM GPIO 22, header pin 15) an output on $header line 22: $busy"
check "gpiomon holds line 18" 1 "$(grep -c "gpio-$((base + 18)) .*|gpiomon" "$run/held_by_gpiomon.lines")"
refused held_by_gpiomon "line 18 held by gpiomon" "$banner" \
  "pcd8544 gpiod: cannot make wiringPi pin 1 (BCM GPIO 18, header pin 12) an output on $header line 18: $busy"

# ---- What a frame costs: guest instructions, as ratios -------------------------
if [ "$cost" = 1 ]; then
  for kind in gpiod null; do
    [ -s "$run/cost-$kind" ] && grep -q '^null_syscall_ns ' "$run/cost-$kind" ||
      fail "no figures from pi_cost_$kind: $(cat "$run/cost-$kind" 2>/dev/null)"
  done
  # Pin writes a frame: the reference's, after LCDInit, over its frames.
  per_frame=$(awk '/^mark LCDInit-done/ { on = 1 } on && /^write/ { w++ } on && /^delay/ { f++ }
                   END { printf "%d", w / f }' "$ref/reference.log")
  awk -v writes="$per_frame" -v board="$name" '
    FILENAME ~ /null$/ { null[$1] = $2 } FILENAME ~ /gpiod$/ { gpiod[$1] = $2 }
    function m(ns) { return sprintf("%.2f M", ns / 1e6) }
    END {
      wait = null["frame_ns"]; frame = gpiod["frame_ns"]; links = frame - wait
      cycle = gpiod["cycle_ns"]; rest = cycle - frame
      sys = gpiod["null_syscall_ns"]; calls = gpiod["frame_syscalls"]
      printf "cost on the emulated %s, guest instructions (1 ns = 1 instruction under -icount):\n", board
      printf "  status cycle (gpiod)              %s\n", m(cycle)
      printf "    frame, LCDdisplay()             %s  (%.1f%% of the cycle)\n", m(frame), 100 * frame / cycle
      printf "      busy-wait and bit-banging     %s  (the frame with pin writes that do nothing)\n", m(wait)
      printf "      pin writes through gpiod      %s  = %.1f x the busy-wait; %d writes, %.0f each\n", \
        m(links), links / wait, writes, links / writes
      printf "    readings and drawing            %s  (%.2f%% of the cycle)\n", m(rest), 100 * rest / cycle
      printf "  system calls in one frame         %d  (%.2f a pin write)\n", calls, calls / writes
      printf "  one null system call (getppid)    %d  (%.0f%% of a pin write)\n", sys, 100 * sys / (links / writes)
      printf "  pin writes without the calls'"'"' entry  %s  (%.1f x the busy-wait)\n", \
        m(links - calls * sys), (links - calls * sys) / wait
      printf "  one clock_gettime()               %d\n", gpiod["clock_read_ns"]
      printf "  getrusage split of a frame        %.1f ms user, %.1f ms system (tick-sampled)\n", \
        gpiod["frame_user_ms"], gpiod["frame_system_ms"]
      printf "  status cycle with the null backend %s\n", m(null["cycle_ns"])
    }' "$run/cost-null" "$run/cost-gpiod" | tee "$work/cost.txt" >&2
fi

elapsed=$(($(date +%s) - started))
if [ "$failures" -gt 0 ]; then
  say "$failures checks failed ($elapsed s); the guest's files are in $run"
  exit 1
fi
say "passed in $elapsed s"
