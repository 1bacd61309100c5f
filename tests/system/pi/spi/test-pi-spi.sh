#!/usr/bin/env bash
# make test-pi-spi (and make test-pi): the status program built for the SPI
# link (PCD8544_LINK=spi, gpiod backend) on an emulated Raspberry Pi 3 or Pi
# Zero under Debian 13's qemu 10, whose BCM2835 SPI controller model Debian 12's qemu
# lacks. The kernel's own spi-bcm2835 driver and spidev carry the bytes, with
# SPI0 enabled in the device tree (chip-enable on GPIO 8 through cs-gpios,
# active low; no DMA, which qemu's model lacks). qemu logs every register
# write (-trace memory_region_ops_write); the host decodes the log
# (pi_spi_trace_check) against the reference run of the same program for the
# same readings, refuses tampered copies of it, and checks what the program
# says and its exit status where it must not start.
#
#   tests/system/pi/spi/test-pi-spi.sh [3b|zero]
#     3b    raspi3b, Debian 12's arm64 kernel (spi-bcm2835 a module), the
#           program cross-built with the cross-arm64 preset; in the same
#           boot, after the proof, the cost of each link (-icount)
#     zero  raspi0, Debian 12's armel rpi kernel (SPI built in), the program
#           built for ARMv6 soft-float with the cross-armel preset
#           (cmake/armel-armv6.cmake) against the armel sysroot
#
# Downloads (Debian 12's kernels, userlands and armel sysroot, the Debian 13
# chroot holding qemu 10) are kept under build/pi/, shared with test-pi.sh
# (../lib.sh); this script's own files are in build/pi/spi/. PRESET chooses
# the host build of the checker (default: default). STAGE=build makes the
# downloads and builds only, STAGE=boot takes them as made (../boards.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../../.." && pwd)
preset=${PRESET:-default}
stage=${STAGE:-all}
case $stage in all | build | boot) ;; *) echo "STAGE: all, build or boot" >&2; exit 2 ;; esac
cache=$src/build/pi
spi=$cache/spi
board=${1:-3b}
case $board in 3b | zero) ;; *) echo "usage: $0 [3b|zero]" >&2; exit 2 ;; esac
work=$spi/$board

say() { echo "test-pi-spi[$board]: $*" >&2; }
fail() { say "FAIL: $*"; exit 1; }
# shellcheck source-path=SCRIPTDIR source=../lib.sh
. "$here/../lib.sh"

need=(device-tree-compiler cpio)
[ "$board" = zero ] && need+=(g++-arm-linux-gnueabi)
need_packages "${need[@]}"
# ---- qemu 10: Debian 13's, run from its chroot's own loader and libraries ---
need_qemu10

# ---- The kernel: Debian 12's arm64 kernel or its armel rpi kernel ----------
if [ "$board" = 3b ]; then
  kernel arm64
  dtb=$dtbs/broadcom/bcm2837-rpi-3-b.dtb
  spi_module=$(find "$kernel_dir/x/lib/modules" -name 'spi-bcm2835.ko*')
  [ -n "$spi_module" ] || fail "no spi-bcm2835 module in the kernel package"
else
  kernel armel
  dtb=$dtbs/bcm2835-rpi-zero.dtb
  spi_module=  # built in
fi
[ -e "$dtb" ] || fail "no device tree $dtb in the kernel package"

# ---- The device tree with SPI0 on ------------------------------------------
mkdir -p "$work"
# (The Zero's tree as test-pi.sh has it: its watchdog node without the
# second region the stock kernel dies on in bcm2835_power_probe, its mini
# UART, the second serial port, on.)
board_dts "$board" "$dtb" "$work/board.dts"
gpio_phandle=$(awk '/gpio@7e200000 \{/ { inside = 1 } inside && /phandle = / { gsub(/[^0-9a-fx]/, "", $3); print $3; exit }' "$work/board.dts")
pins_phandle=$(awk '/spi0_gpio7 \{/ { inside = 1 } inside && /phandle = / { gsub(/[^0-9a-fx]/, "", $3); print $3; exit } inside && /\};/ { exit }' "$work/board.dts")
[ -n "$gpio_phandle" ] || fail "no phandle of the GPIO block in $dtb"
if [ "$board" = zero ]; then
  # The Zero's tree muxes pins 7-11 for SPI already (a second claim is
  # refused).
  pins_phandle=
elif [ -z "$pins_phandle" ]; then
  # The pin group has no phandle yet: give it one no other node has.
  pins_phandle=0x7ff0
  sed -i '/spi0_gpio7 {/a\				phandle = <0x7ff0>;' "$work/board.dts"
fi
awk -v gpio="$gpio_phandle" -v pins="$pins_phandle" '
  /spi@7e204000 \{/ { inside = 1 }
  inside && /status = "disabled";/ {
    print "\t\t\tstatus = \"okay\";"
    if (pins != "") {
      print "\t\t\tpinctrl-names = \"default\";"
      print "\t\t\tpinctrl-0 = <" pins ">;"
    }
    print "\t\t\tcs-gpios = <" gpio " 0x08 0x01>;"
    next
  }
  inside && /(dmas|dma-names) = / { next }
  inside && /^\t\t\};/ {
    # (After the node'"'"'s properties: a child comes last.)
    print "\t\t\tspidev@0 {"
    print "\t\t\t\tcompatible = \"rohm,dh2228fv\";"
    print "\t\t\t\treg = <0x00>;"
    print "\t\t\t\tspi-max-frequency = <125000000>;"
    print "\t\t\t};"
    inside = 0
  }
  { print }' "$work/board.dts" >"$work/board-spi.dts"
dtc -q -I dts -O dtb "$work/board-spi.dts" -o "$work/board-spi.dtb"

# ---- The program, built for the SPI link ------------------------------------
mkdir -p "$work/bin"
if [ "$board" = 3b ]; then
  program=$spi/cross-arm64/app/pcd8544_rpi
  if [ "$stage" != boot ]; then
    "$src/tools/deps.sh" --cross
    cmake --preset cross-arm64 -B "$spi/cross-arm64" -DPCD8544_LINK=spi -DPCD8544_BUILD_TESTS=OFF \
      >"$spi/configure-cross-arm64.log"
    grep -q -- '-- Program link: spi' "$spi/configure-cross-arm64.log" || fail "not an SPI build"
    cmake --build "$spi/cross-arm64" --target pcd8544_rpi -j "${JOBS:-8}" >/dev/null
    aarch64-linux-gnu-gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/bin/fixed_sysinfo.so" \
      "$src/tests/system/pi/fixed_sysinfo.c"
    aarch64-linux-gnu-g++ -O2 -Wall -Wextra -Wpedantic -Werror -std=c++20 -I"$src/driver" \
      -I"$src/gpio" "$here/spi_cost.cpp" "$spi/cross-arm64/libpcd8544.a" \
      "$spi/cross-arm64/gpio/libpcd8544_gpiod.a" -lgpiod -o "$work/bin/spi_cost"
  fi
  guest_userland arm64 1
  libdirs=/lib/aarch64-linux-gnu:/usr/lib/aarch64-linux-gnu
  machine=(qemu-system-aarch64 -M raspi3b -m 1G)
  console="earlycon=pl011,mmio32,0x3f201000 console=ttyAMA0"
else
  armel_sysroot
  program=$spi/cross-armel/app/pcd8544_rpi
  if [ "$stage" != boot ]; then
    cmake --preset cross-armel -B "$spi/cross-armel" -DPCD8544_LINK=spi \
      -DPCD8544_ARMEL_SYSROOT="$sysroot" >"$spi/configure-cross-armel.log"
    grep -q -- '-- Program link: spi' "$spi/configure-cross-armel.log" || fail "not an SPI build"
    cmake --build "$spi/cross-armel" --target pcd8544_rpi -j "${JOBS:-8}" >/dev/null
    arm-linux-gnueabi-gcc -march=armv6 -marm -mfloat-abi=soft -O2 -Wall -Wextra -Werror -shared \
      -fPIC -o "$work/bin/fixed_sysinfo.so" "$src/tests/system/pi/fixed_sysinfo.c"
  fi
  readelf -A "$program" | grep -q 'Tag_CPU_arch: v6$' || fail "$program is not ARMv6 code"
  guest_userland armel 1
  libdirs=/lib/arm-linux-gnueabi:/usr/lib/arm-linux-gnueabi
  machine=(qemu-system-arm -M raspi0 -m 512M)
  console="earlycon=pl011,mmio32,0x20201000 console=ttyAMA0"
fi
if [ "$stage" != boot ]; then
  flock "$src/build/.$preset.lock" cmake --preset "$preset" >"$spi/configure-$preset.log"
  flock "$src/build/.$preset.lock" cmake --build --preset "$preset" --target pcd8544_rpi_reference \
    pcd8544_rpi_spi_reference pi_spi_trace_check -j "${JOBS:-8}" >/dev/null
fi
host_build=$src/build/$preset/tests/system/pi
[ "$stage" = build ] && { say "built"; exit 0; }
[ -x "$program" ] && [ -e "$work/bin/fixed_sysinfo.so" ] || fail "not built: run STAGE=build first"

# ---- The initramfs ----------------------------------------------------------
staging=$work/initramfs
initramfs_stage "$staging" "$debs" "$here/init-spi.sh"
# (The rpi kernel has the watchdog and SPI built in.)
for module in $watchdog $spi_module; do install -m 0644 "$module" "$staging/lib/modules/"; done
install -m 0755 "$program" "$staging/opt/pcd8544/pcd8544_rpi"
install -m 0644 "$work/bin/fixed_sysinfo.so" "$staging/opt/pcd8544/fixed_sysinfo.so"
[ "$board" = 3b ] && install -m 0755 "$work/bin/spi_cost" "$staging/opt/pcd8544/spi_cost"
printf 'FRAMES=%s\nLOAD=%s\nTEMP=%s\nLIBDIRS=%s\n' "$frames" "$load" "$temp" "$libdirs" \
  >"$staging/etc/pi-test.conf"
initramfs_pack "$staging" "$work/initramfs.cpio.gz"

# ---- The boot ---------------------------------------------------------------
# boot RUN_DIR INITRAMFS QEMU_OPTION...: one boot, its serial sections
# unpacked into RUN_DIR/NAME.
boot() {
  local dir=$1 initrd=$2 attempt
  shift 2
  # Without -icount the emulated Zero now and then stopped early in its boot
  # (the console ending after the SPI driver's probe); should a guest still
  # not have finished after 600 s, it is ended and booted once more.
  for attempt in 1 2; do
    rm -rf "$dir"
    mkdir -p "$dir"
    boot_guest "$dir/results.txt" 600 qemu10 "${machine[@]}" -accel tcg \
      -kernel "$vmlinuz" -dtb "$work/board-spi.dtb" -initrd "$initrd" \
      -append "$console loglevel=4 panic=-1 rdinit=/init" \
      -display none -monitor none -no-reboot \
      -serial "file:$dir/console.log" -serial "file:$dir/results.txt" "$@" 2>"$dir/qemu.stderr"
    [ "$guest_done" = yes ] || [ "$guest_seconds" -lt 600 ] || {
      [ $attempt -eq 1 ] || fail "the guest did not finish twice; its console ends:
$(tail -n 20 "$dir/console.log")"
      say "the guest did not finish in 600 s (console: $(tail -n 1 "$dir/console.log")); booting again"
      continue
    }
    break
  done
  [ "$guest_done" = yes ] || [ "$guest_status" -eq 0 ] ||
    fail "qemu ended with status $guest_status: $(cat "$dir/qemu.stderr") (console: $dir/console.log)"
  unpack_sections "$dir/results.txt" "$dir"
}
run=$work/run
# Under -icount the guest's clock counts instructions, so its timing is the
# same in every run and however loaded the host is (without it the Zero's
# kernel now and then stalls in its boot).
say "booting the emulated $board (qemu 10, TCG, -icount shift=0,sleep=off), every register write logged"
boot_start=$(date +%s)
boot "$run" "$work/initramfs.cpio.gz" -icount shift=0,sleep=off \
  -trace memory_region_ops_write -D "$run/qemu.log"
say "guest ran for $(($(date +%s) - boot_start)) s; the log has $(wc -l <"$run/qemu.log") lines"

# ---- The checks -------------------------------------------------------------
say "guest: $(tr '\n' ' ' <"$run/spidev")"
check "spidev0.0 is there" 1 "$(grep -c '^/dev/spidev0.0$' "$run/spidev")"

ref=$run/reference
# The references: the same program built for the SPI link and for the
# bit-banged link, the same readings, their calls logged.
reference_run "$ref" "$host_build/spi/pcd8544_rpi_spi_reference" reference.log out.txt
reference_run "$ref" "$host_build/pcd8544_rpi_reference" bitbang.log bitbang-out.txt
check_program_run "$run" "$ref/out.txt"
check "it ran as uid 1000 in groups gpio and spi" "1000 1000 997 996" \
  "$(awk '/^Uid/ { u = $2 } /^Gid/ { g = $2 } /^Groups/ { s = ($2 < $3) ? $3 " " $2 : $2 " " $3 } END { print u, g, s }' "$run/run.ids")"
check "it held D/C and RST as pcd8544_rpi" "2" "$(grep -c '|pcd8544_rpi' "$run/run.lines")"

checker=$host_build/spi/pi_spi_trace_check
# (The log up to the guest's mark, GPIO 4 set high, before the cost runs.)
if "$checker" --reference "$ref/reference.log" --bitbang "$ref/bitbang.log" --trace "$run/qemu.log" \
     --until-high 4 --frames-out "$run/frames.txt" >"$run/check.txt" 2>&1; then
  say "ok: qemu's register log: $(cat "$run/check.txt")"
else
  say "FAIL: qemu's register log: $(cat "$run/check.txt")"
  failures=$((failures + 1))
fi
# (The bytes of the proof's part, as the check counted them.)
bytes=$(sed -n 's/^\([0-9]*\) bytes (.*/\1/p' "$run/check.txt")
bytes=${bytes:-0}
for how in "byte $((bytes / 2))" "dc 5" "cut $((bytes - 100))" "stray $((bytes / 3))" \
           "clock 2" "csbit 3" "fsel 10"; do
  # shellcheck disable=SC2086
  "$here/tamper.py" $how "$run/qemu.log" "$run/tampered.log"
  status=0
  "$checker" --reference "$ref/reference.log" --trace "$run/tampered.log" --until-high 4 >/dev/null \
    2>"$run/tampered.txt" || status=$?
  check "the check refuses the log with one change ($how)" 1 "$status"
done
rm -f "$run/tampered.log"

banner=$'Raspberry Pi PCD8544 sysinfo display\n========================================'
header=$(awk '/\[pinctrl-bcm2835\]/ { print $1 }' "$run/gpiodetect")
busy="Device or resource busy (another program or a kernel driver such as SPI or I2C holds it)"
refused() { # NAME WHAT STDERR
  check "$2: exit status 1" 1 "$(cat "$run/$1.status")"
  check "$2: standard output" "$banner" "$(cat "$run/$1.out")"
  check "$2: standard error" "$3" "$(cat "$run/$1.err")"
}
refused no_access "not in the spi group" \
  "pcd8544 gpiod: cannot open /dev/spidev0.0: Permission denied: add the user to the spi group (sudo usermod -aG spi \$USER, then log in again)"
refused no_spidev "no spidev0.0" \
  "pcd8544 gpiod: no /dev/spidev0.0: SPI must be enabled (Raspberry Pi OS: dtparam=spi=on in config.txt, then reboot)"
refused dc_busy "D/C line held by gpioset" \
  "pcd8544 gpiod: cannot make wiringPi pin 2 (BCM GPIO 27, header pin 13) an output on $header line 27: $busy"
refused rst_busy "RST line held by gpioset" \
  "pcd8544 gpiod: cannot make wiringPi pin 4 (BCM GPIO 23, header pin 16) an output on $header line 23: $busy"

# ---- The cost: guest time counts instructions --------------------------------
cost=$run
if [ "$board" = 3b ]; then
  if grep -qx 'status 0' "$cost/cost"; then
    awk '
      { v[$1] = $2; c[$1] = $3 }
      END {
        n = v["null_syscall"]
        printf "null system call (getppid): %d instructions\n", n
        printf "%-14s %12s %9s %14s\n", "", "instructions", "syscalls", "without entries"
        split("bitbang_frame spi_frame spi_changed bitbang_cycle spi_cycle", k, " ")
        for (i = 1; i <= 5; i++)
          printf "%-14s %12d %9d %14d\n", k[i], v[k[i]], c[k[i]], v[k[i]] - c[k[i]] * n
        printf "SPI frame / bit-banged frame: %.4f (without the entries %.4f)\n",
          v["spi_frame"] / v["bitbang_frame"],
          (v["spi_frame"] - c["spi_frame"] * n) / (v["bitbang_frame"] - c["bitbang_frame"] * n)
        printf "SPI whole-frame LCDdisplayChanged / bit-banged frame: %.4f (without %.4f)\n",
          v["spi_changed"] / v["bitbang_frame"],
          (v["spi_changed"] - c["spi_changed"] * n) / (v["bitbang_frame"] - c["bitbang_frame"] * n)
        printf "SPI cycle / bit-banged cycle: %.4f (without the entries %.4f)\n",
          v["spi_cycle"] / v["bitbang_cycle"],
          (v["spi_cycle"] - c["spi_cycle"] * n) / (v["bitbang_cycle"] - c["bitbang_cycle"] * n)
      }' "$cost/cost" >"$cost/table.txt"
    sed 's/^/    /' "$cost/table.txt" >&2
    say "ok: the cost of each link (in $cost/table.txt)"
  else
    say "FAIL: the cost run: $(cat "$cost/cost")"
    failures=$((failures + 1))
  fi
fi

finish "$run"
