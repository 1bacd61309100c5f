#!/usr/bin/env bash
# make test-pi: the status program, cross-built for arm64 with the gpiod
# backend, on an emulated Raspberry Pi 3 (qemu-system-aarch64 -M raspi3b,
# Debian's arm64 kernel and device tree, a busybox initramfs). The kernel's
# own pinctrl-bcm2835 driver drives qemu's BCM2835 GPIO block; tracefs
# records every line write; the host holds the record against the reference
# run of the same program on the test recorder (pi_trace_check), and checks
# what the program says and its exit status where it must not start.
#
#   tests/system/pi/test-pi.sh [1|2]
#     1  Debian 12's libgpiod 1.6: the cross-arm64 preset of this machine
#     2  Debian 13's libgpiod 2: built in a Debian 13 chroot (mmdebstrap),
#        with Debian 13's arm64 libraries and gpiod tools in the guest
#
# Packages come from Debian's mirror with apt-get download and dpkg-deb -x,
# nothing is installed on the host for the guest; downloads, the unpacked
# kernel and the Debian 13 chroot are kept under build/pi/. PRESET chooses
# the host build of the checker (default: default).
set -euo pipefail
mode=${1:-1}
case $mode in 1 | 2) ;; *) echo "usage: $0 [1|2]" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../.." && pwd)
preset=${PRESET:-default}
cache=$src/build/pi
work=$cache/gpiod$mode
frames=3
load=81920  # 1.25: "CPU 81%"
temp=48312  # "CPUTemp:48.31"
started=$(date +%s)

say() { echo "test-pi[$mode]: $*" >&2; }
fail() { say "FAIL: $*"; exit 1; }

# ---- What the host needs ------------------------------------------------------
need=(qemu-system-arm cpio)
[ "$mode" = 2 ] && need+=(mmdebstrap)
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
if [ "$mode" = 2 ] && [ "$(id -u)" -ne 0 ]; then
  fail "the Debian 13 chroot (mmdebstrap, chroot) needs root"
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

# ---- The kernel: Debian 12's arm64 kernel for both modes -------------------
kernel_dir=$cache/kernel
if [ ! -e "$kernel_dir/complete" ]; then
  dpkg --print-foreign-architectures | grep -x arm64 >/dev/null ||
    fail "apt needs the arm64 architecture: sudo dpkg --add-architecture arm64 && sudo apt-get update"
  rm -rf "$kernel_dir"
  image=$(apt-cache depends linux-image-arm64:arm64 | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
  [ -n "$image" ] || fail "no arm64 kernel package found (linux-image-arm64:arm64)"
  say "downloading $image"
  download "$kernel_dir/debs" "$image"
  dpkg-deb -x "$kernel_dir"/debs/*.deb "$kernel_dir/x"
  touch "$kernel_dir/complete"
fi
vmlinuz=$(ls "$kernel_dir"/x/boot/vmlinuz-*)
dtb=$(ls "$kernel_dir"/x/usr/lib/linux-image-*/broadcom/bcm2837-rpi-3-b.dtb)
watchdog=$(find "$kernel_dir/x/lib/modules" -name 'bcm2835_wdt.ko*')

# ---- The program and the guest's userland ----------------------------------
userland=(busybox-static:arm64 gpiod:arm64 libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64)
if [ "$mode" = 1 ]; then
  "$src/tools/deps.sh" --cross
  cmake --preset cross-arm64 >"$cache/configure-cross-arm64.log"
  cmake --build --preset cross-arm64 --target pcd8544_rpi -j "${JOBS:-8}" >/dev/null
  program=$src/build/cross-arm64/app/pcd8544_rpi
  mkdir -p "$work/bin"
  aarch64-linux-gnu-gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/bin/fixed_sysinfo.so" \
    "$here/fixed_sysinfo.c"
  if [ ! -e "$work/debs/complete" ]; then
    say "downloading the guest's userland (Debian 12)"
    rm -rf "$work/debs"
    download "$work/debs" "${userland[@]}" libgpiod2:arm64
    touch "$work/debs/complete"
  fi
else
  chroot_dir=$cache/trixie/root
  # What the tree's cross build needs; a chroot made for another list is
  # made again.
  chroot_packages=g++-aarch64-linux-gnu,cmake,make,pkg-config,libgpiod-dev:arm64,libpng-dev:arm64
  chroot_packages+=,libgif-dev:arm64
  if [ "$(cat "$chroot_dir/complete" 2>/dev/null)" != "$chroot_packages" ]; then
    say "making the Debian 13 chroot (mmdebstrap)"
    rm -rf "$chroot_dir" "$chroot_dir.tmp"
    mkdir -p "$cache/trixie"
    mmdebstrap --variant=apt --architectures=amd64,arm64 \
      --include="$chroot_packages" \
      trixie "$chroot_dir.tmp" "deb http://deb.debian.org/debian trixie main" \
      >"$cache/trixie/mmdebstrap.log" 2>&1 || fail "mmdebstrap failed: see $cache/trixie/mmdebstrap.log"
    mv "$chroot_dir.tmp" "$chroot_dir"
    echo "$chroot_packages" >"$chroot_dir/complete"
  fi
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
  if [ ! -e "$work/debs/complete" ]; then
    say "downloading the guest's userland (Debian 13)"
    rm -rf "$work/debs" "$chroot_dir/debs"
    mkdir -p "$chroot_dir/debs"
    # (mmdebstrap leaves no package lists behind.)
    chroot "$chroot_dir" sh -c "apt-get update -qq && cd /debs &&
      apt-get download ${userland[*]} libgpiod3:arm64" >/dev/null 2>&1 ||
      fail "apt-get download in the Debian 13 chroot failed"
    mv "$chroot_dir/debs" "$work/debs"
    touch "$work/debs/complete"
  fi
fi
readelf -h "$program" | grep 'Machine: *AArch64' >/dev/null || fail "$program is not an arm64 program"

# The host's half: the reference run and the checker.
cmake --preset "$preset" >"$cache/configure-$preset.log"
cmake --build --preset "$preset" --target pcd8544_rpi_reference pi_trace_check -j "${JOBS:-8}" \
  >/dev/null
host_build=$src/build/$preset/tests/system/pi

# ---- The initramfs ----------------------------------------------------------
rm -rf "$work/initramfs" "$work/run"
mkdir -p "$work/initramfs" "$work/run"
staging=$work/initramfs
for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$staging"; done
rm -rf "$staging"/usr/share/{doc,man,locale,lintian,bug} "$staging"/usr/lib/*/gconv
# Debian 13's packages are merged-/usr only.
for dir in bin sbin lib; do [ -e "$staging/$dir" ] || ln -s "usr/$dir" "$staging/$dir"; done
[ -e "$staging/bin/busybox" ] || fail "no busybox in the guest's userland"
ln -sf busybox "$staging/bin/sh"
mkdir -p "$staging"/{proc,sys,dev,tmp,etc,opt/pcd8544}
install -D -m 0644 "$watchdog" "$staging/lib/modules/$(basename "$watchdog")"
install -m 0755 "$here/init.sh" "$staging/init"
install -m 0755 "$program" "$staging/opt/pcd8544/pcd8544_rpi"
install -m 0644 "$work/bin/fixed_sysinfo.so" "$staging/opt/pcd8544/fixed_sysinfo.so"
printf 'FRAMES=%s\nLOAD=%s\nTEMP=%s\n' "$frames" "$load" "$temp" >"$staging/etc/pi-test.conf"
(cd "$staging" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -1 \
  >"$work/initramfs.cpio.gz"

# ---- The boot ---------------------------------------------------------------
run=$work/run
say "booting the emulated Raspberry Pi 3 (TCG)"
boot_start=$(date +%s)
timeout 900 qemu-system-aarch64 -M raspi3b -m 1G -accel tcg -kernel "$vmlinuz" -dtb "$dtb" \
  -initrd "$work/initramfs.cpio.gz" \
  -append "earlycon=pl011,mmio32,0x3f201000 console=ttyAMA0 loglevel=4 panic=-1 rdinit=/init" \
  -display none -monitor none -no-reboot \
  -serial "file:$run/console.log" -serial "file:$run/results.txt" ||
  fail "qemu ended with status $? (console: $run/console.log)"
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
[ -n "$base" ] || fail "no pinctrl-bcm2835 chip in the guest"
header=$(awk '/\[pinctrl-bcm2835\]/ { print $1 }' "$run/gpiodetect")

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

# Where the program must not start: its message, then exit status 1.
banner=$'Raspberry Pi PCD8544 sysinfo display\n========================================'
looked="pcd8544 gpiod: no GPIO chip of the 40-pin header (labelled pinctrl-bcm2835, pinctrl-bcm2711 or pinctrl-rp1) in /dev"
others=$(awk '!/\[pinctrl-bcm2835\]/ { gsub(/[][]/, "", $2); printf "%s%s \"%s\"", sep, $1, $2; sep = ", " }' "$run/gpiodetect")
chips=$(awk '{ printf "%s%s", sep, $1; sep = ", " }' "$run/gpiodetect")
busy="Device or resource busy (another program or a kernel driver such as SPI or I2C holds it)"
refused() { # NAME WHAT STDOUT STDERR
  check "$2: exit status 1" 1 "$(cat "$run/$1.status")"
  check "$2: standard output" "$3" "$(cat "$run/$1.out")"
  check "$2: standard error" "$4" "$(cat "$run/$1.err")"
}
refused no_chip "no GPIO chip" "$banner"$'\nwiringPi-Error' "$looked: no gpiochip device there"
refused other_chip_only "only the firmware's chip" "$banner"$'\nwiringPi-Error' \
  "$looked: no such chip, only $others"
refused no_access "chips not open to the user" "$banner"$'\nwiringPi-Error' \
  "$looked: permission denied on $chips: add the user to the gpio group (sudo usermod -aG gpio \$USER, then log in again)"
check "gpioset holds line 22" 1 "$(grep -c "gpio-$((base + 22)) .*|gpioset" "$run/held_by_gpioset.lines")"
refused held_by_gpioset "line 22 held by gpioset" "$banner" \
  "pcd8544 gpiod: cannot make wiringPi pin 3 (BCM GPIO 22, header pin 15) an output on $header line 22: $busy"
check "gpiomon holds line 18" 1 "$(grep -c "gpio-$((base + 18)) .*|gpiomon" "$run/held_by_gpiomon.lines")"
refused held_by_gpiomon "line 18 held by gpiomon" "$banner" \
  "pcd8544 gpiod: cannot make wiringPi pin 1 (BCM GPIO 18, header pin 12) an output on $header line 18: $busy"

elapsed=$(($(date +%s) - started))
if [ "$failures" -gt 0 ]; then
  say "$failures checks failed ($elapsed s); the guest's files are in $run"
  exit 1
fi
say "passed in $elapsed s"
