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
# build/pi/, shared with test-pi-spi.sh (lib.sh). PRESET chooses the host build of the checker (default:
# default). ICOUNT=0 runs the guest without -icount (see below). STAGE=build
# makes the downloads and builds only; STAGE=boot takes them as made and
# builds nothing, so that boards whose builds share trees can boot side by
# side (boards.sh).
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
stage=${STAGE:-all}
case $stage in all | build | boot) ;; *) usage ;; esac
cache=$src/build/pi
work=$cache/$board-gpiod$mode

say() { echo "test-pi[$board, $mode]: $*" >&2; }
fail() { say "FAIL: $*"; exit 1; }
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$here/lib.sh"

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
[ "${ICOUNT:-1}" = 1 ] && icount=(-icount "shift=0,sleep=off")

# ---- What the host needs ------------------------------------------------------
need=(qemu-system-arm cpio device-tree-compiler)
[ "$board" = zero ] && need+=(g++-arm-linux-gnueabi g++-arm-linux-gnueabihf)
need_packages "${need[@]}"
# (Making the chroot needs root too; the Pi 4's qemu 10 runs from it
# without.)
if [ "$mode" = 2 ] && [ "$(id -u)" -ne 0 ]; then
  fail "the Debian 13 chroot (mmdebstrap, chroot) needs root"
fi
[ "$board" = zero ] && need_architecture armel

# ---- The kernel and the device tree ------------------------------------------
kernel "$arch"
case $board in
  zero) dtb=$dtbs/bcm2835-rpi-zero.dtb ;;
  3b) dtb=$dtbs/broadcom/bcm2837-rpi-3-b.dtb ;;
  4b) dtb=$dtbs/broadcom/bcm2711-rpi-4-b.dtb ;;
esac
[ -e "$dtb" ] || fail "no device tree $dtb in the kernel package"
if [ "$board" != 3b ]; then
  mkdir -p "$work"
  board_dts "$board" "$dtb" "$work/board-qemu.dts"
  dtc -q -I dts -O dtb -o "$work/board.dtb" "$work/board-qemu.dts"
  dtb=$work/board.dtb
fi

# ---- The Debian 13 chroot: libgpiod 2 (mode 2) and qemu 10 (the Pi 4) ------
[ "$mode" = 2 ] && trixie_chroot
[ "$board" = 4b ] && need_qemu10

# ---- The program and the guest's userland ----------------------------------
if [ "$stage" = boot ]; then
  # (As the build stage left them.)
  case $arch:$mode in
    armel:*) armel_sysroot
      program=$src/build/cross-armel/app/pcd8544_rpi
      static_program=$src/build/cross-armel-static/app/pcd8544_rpi
      guest_userland armel 1 ;;
    *:1) program=$src/build/cross-arm64/app/pcd8544_rpi
      guest_userland arm64 1 ;;
    *) program=$chroot_dir/build-pi/app/pcd8544_rpi
      debs=$cache/userland-$arch-gpiod$mode ;;
  esac
  [ -x "$program" ] && [ -e "$work/bin/fixed_sysinfo.so" ] || fail "not built: run STAGE=build first"
elif [ "$arch" = armel ]; then
  armel_sysroot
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
  guest_userland armel 1
elif [ "$mode" = 1 ]; then
  "$src/tools/deps.sh" --cross
  # (build/cross-arm64 is make test-cross's too: one CMake run in it at a time.)
  flock "$src/build/.cross-arm64.lock" cmake --preset cross-arm64 -DPCD8544_BUILD_PI_COST=$cost \
    >"$cache/configure-cross-arm64.log"
  flock "$src/build/.cross-arm64.lock" cmake --build --preset cross-arm64 --target pcd8544_rpi \
    -j "${JOBS:-8}" >/dev/null
  program=$src/build/cross-arm64/app/pcd8544_rpi
  mkdir -p "$work/bin"
  aarch64-linux-gnu-gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/bin/fixed_sysinfo.so" \
    "$here/fixed_sysinfo.c"
  guest_userland arm64 1
else
  # The tree as it is now, tracked and new files alike, built in the chroot
  # (the files' times kept, so that a build of the same tree for the other
  # board builds nothing).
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
  debs=$cache/userland-$arch-gpiod$mode
  userland=(busybox-static gpiod libc6 libstdc++6 libgcc-s1 libgpiod3)
  userland=("${userland[@]/%/:$arch}")
  if [ ! -e "$debs/complete" ]; then
    say "downloading the guest's userland (Debian 13)"
    rm -rf "$debs" "$chroot_dir/debs"
    mkdir -p "$chroot_dir/debs"
    # (mmdebstrap leaves no package lists behind.)
    chroot "$chroot_dir" sh -c "apt-get update -qq && cd /debs &&
      apt-get download ${userland[*]}" >/dev/null 2>&1 ||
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
if [ "$stage" != boot ]; then
  flock "$src/build/.$preset.lock" cmake --preset "$preset" >"$cache/configure-$preset.log"
  flock "$src/build/.$preset.lock" cmake --build --preset "$preset" --target pcd8544_rpi_reference \
    pi_trace_check -j "${JOBS:-8}" >/dev/null
  if [ "$cost" = 1 ]; then
    cmake --build "$(dirname "$(dirname "$program")")" --target pi_cost_gpiod pi_cost_null \
      -j "${JOBS:-8}" >/dev/null
  fi
fi
host_build=$src/build/$preset/tests/system/pi
[ "$stage" = build ] && { say "built"; exit 0; }

# ---- The initramfs ----------------------------------------------------------
staging=$work/initramfs
initramfs_stage "$staging" "$debs" "$here/init.sh"
[ -z "$watchdog" ] || install -m 0644 "$watchdog" "$staging/lib/modules/$(basename "$watchdog")"
install -m 0755 "$program" "$staging/opt/pcd8544/pcd8544_rpi"
install -m 0644 "$work/bin/fixed_sysinfo.so" "$staging/opt/pcd8544/fixed_sysinfo.so"
if [ "$arch" = armel ]; then
  install -m 0755 "$static_program" "$staging/opt/pcd8544/pcd8544_rpi-static"
  install -m 0755 "$work/bin/armhf_probe" "$staging/opt/pcd8544/armhf_probe"
fi
if [ "$cost" = 1 ]; then
  [ ${#icount[@]} -gt 0 ] || fail "--cost needs -icount (ICOUNT=1)"
  for kind in gpiod null; do
    install -m 0755 "$(dirname "$(dirname "$program")")/bench/pi/pi_cost_$kind" "$staging/opt/pcd8544/"
  done
fi
printf 'FRAMES=%s\nLOAD=%s\nTEMP=%s\nCHIP=%s\n' "$frames" "$load" "$temp" "$chip" \
  >"$staging/etc/pi-test.conf"
initramfs_pack "$staging" "$work/initramfs.cpio.gz"

# ---- The boot ---------------------------------------------------------------
# qemu logs every register write of the guest (-trace memory_region_ops_write);
# only the GPIO block's are kept, filtered on their way to the file, as the
# whole log grows by megabytes a second.
run=$work/run
rm -rf "$run"
mkdir -p "$run"
mkfifo "$run/registers.fifo"
grep -a -F "_gpio'" <"$run/registers.fifo" >"$run/registers.log" &
filter=$!
qemu=(qemu-system-aarch64)
[ "$arch" = armel ] && qemu=(qemu-system-arm)
# (The Pi 4: Debian 13's qemu 10, from the chroot.)
[ "$board" = 4b ] && qemu=(qemu10 qemu-system-aarch64)
say "booting the emulated $name (TCG$([ ${#icount[@]} -gt 0 ] && echo ", ${icount[*]}"))"
boot_guest "$run/results.txt" 900 "${qemu[@]}" "${machine[@]}" -accel tcg "${icount[@]}" \
  -kernel "$vmlinuz" -dtb "$dtb" \
  -initrd "$work/initramfs.cpio.gz" -append "$console loglevel=4 panic=-1 rdinit=/init" \
  -display none -monitor none -no-reboot \
  -serial "file:$run/console.log" -serial "file:$run/results.txt" \
  -trace memory_region_ops_write -D "$run/registers.fifo" 2>"$run/qemu.err"
# (A qemu that never opened the log leaves the filter waiting on the FIFO:
# opening it read-write never blocks, and closing it gives the filter its end.)
exec {fifo}<>"$run/registers.fifo"
exec {fifo}>&-
wait "$filter" || true
rm -f "$run/registers.fifo"
[ "$guest_done" = yes ] || [ "$guest_status" = 0 ] ||
  fail "qemu ended with status $guest_status: $(tail -n 5 "$run/qemu.err") (console: $run/console.log)"
say "guest ran for $guest_seconds s"
unpack_sections "$run/results.txt" "$run"

# ---- The checks -------------------------------------------------------------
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
reference_run "$ref" "$host_build/pcd8544_rpi_reference" reference.log out.txt
check_program_run "$run" "$ref/out.txt"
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

finish "$run"
