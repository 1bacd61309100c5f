#!/usr/bin/env bash
# make test-drm: the kernel driver (kernel/pcd8544.c) built against Debian
# 12's arm64 kernel headers, cross-built here with the host's kbuild tools,
# and loaded on an emulated Raspberry Pi 3 under Debian 13's qemu 10 (whose
# BCM2835 SPI controller model Debian 12's qemu lacks), with Debian 12's own
# kernel, its spi-bcm2835 and DRM modules, and a device tree made by
# kernel/dts/add-pcd8544-node asking for 125 MHz. qemu logs every register
# write (-trace memory_region_ops_write); the host decodes the log into the
# controller model (drm_trace_check) and holds it against what the guest
# did: fbcon's text in the kernel's 8 x 8 font and in the library's 4 x 6
# one (loaded with setfont: 21 x 8 characters), the cursor's blinks (a few
# bytes each), a test image written to
# /dev/fb0, three pixels changed (only their bytes sent), a blank (the
# power-down) and unblank, the clock at most 4 MHz, the panel powered down
# when the module is unloaded; then refuses tampered copies of the log. The
# same boot loads the module for three broken panel nodes (no D/C line, no
# reset line, rotation 90), each refused with its message and nothing held.
# A second, shorter boot has the panel turned upside down (rotation 180):
# the image and the changed pixels turned on the glass, the blank and
# unblank, the unload. The module is built against Debian 13's 6.12 headers
# too, in the Debian 13 chroot.
#
# Downloads are kept under build/pi/ (shared with test-pi.sh and
# test-pi-spi.sh, ../pi/lib.sh); this script's own files are in
# build/pi/drm/. PRESET chooses the host build of the checker.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../.." && pwd)
preset=${PRESET:-default}
cache=$src/build/pi
work=$cache/drm

say() { echo "test-drm: $*" >&2; }
fail() { say "FAIL: $*"; exit 1; }
# shellcheck source-path=SCRIPTDIR source=../pi/lib.sh
. "$here/../pi/lib.sh"

[ "$(id -u)" -eq 0 ] || { say "skipped: the Debian 13 chroot (mmdebstrap, chroot) needs root"; exit 0; }
need_packages device-tree-compiler cpio gcc-aarch64-linux-gnu linux-kbuild-6.1 kmod bdf2psf
need_qemu10
kernel arm64
dtb=$dtbs/broadcom/bcm2837-rpi-3-b.dtb
[ -e "$dtb" ] || fail "no device tree $dtb in the kernel package"
modules=$(ls -d "$kernel_dir"/x/lib/modules/*)
abi=$(basename "$modules")
abi=${abi%-arm64}
rm -rf "$work"
mkdir -p "$work"

# ---- The module, against Debian 12's arm64 headers ---------------------------
# The arm64 tree's scripts and tools are links into linux-kbuild-6.1, which
# is the host's own (amd64, the same version); its one-line Makefile names
# the common tree by its absolute path, here pointed into the download.
headers=$cache/headers-$abi
cached_download "$headers/debs" "Debian 12's arm64 kernel headers ($abi)" \
  "linux-headers-$abi-arm64:arm64" "linux-headers-$abi-common"
if [ ! -e "$headers/complete" ]; then
  rm -rf "$headers/root"
  for deb in "$headers"/debs/*.deb; do dpkg-deb -x "$deb" "$headers/root"; done
  touch "$headers/complete"
fi
kbuild_version=$(dpkg-query -W -f='${Version}' linux-kbuild-6.1)
headers_version=$(dpkg-deb -f "$headers"/debs/linux-headers-"$abi"-common_*.deb Version)
[ "$kbuild_version" = "$headers_version" ] ||
  fail "the host's linux-kbuild-6.1 is $kbuild_version, the headers $headers_version (apt-get update, then install linux-kbuild-6.1)"
mkdir -p "$headers/root/usr/lib"
ln -sfn /usr/lib/linux-kbuild-6.1 "$headers/root/usr/lib/linux-kbuild-6.1"
tree=$headers/root/usr/src/linux-headers-$abi-arm64
echo "include $headers/root/usr/src/linux-headers-$abi-common/Makefile" >"$tree/Makefile"
build_module() { # DIR MAKE_ARGUMENT...: kernel/ copied into DIR and built there with W=1
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$src"/kernel/Kbuild "$src"/kernel/pcd8544.c "$dir/"
  "$@" M="$dir" W=1 modules >"$dir/build.log" 2>&1 || fail "the module's build failed:
$(tail -n 30 "$dir/build.log")"
}
say "building the module against linux-headers-$abi-arm64 (W=1)"
build_module "$work/module" make -C "$tree" ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu-
module=$work/module/pcd8544.ko
check "no warning in the build against $abi (W=1)" "" \
  "$(grep -E 'warning:|error:' "$work/module/build.log" || true)"
check "an aarch64 module" "ARM aarch64" "$(file -b "$module" | grep -o 'ARM aarch64')"
check "its vermagic is the kernel's" "$abi-arm64 SMP mod_unload modversions aarch64" \
  "$(/sbin/modinfo -F vermagic "$module")"
check "modinfo: the aliases of the compatible string and the SPI id" \
  "of:N*T*Cphilips,pcd8544
of:N*T*Cphilips,pcd8544C*
spi:pcd8544" "$(/sbin/modinfo -F alias "$module" | LC_ALL=C sort)"
check "modinfo: the licence" "Dual MIT/GPL" "$(/sbin/modinfo -F license "$module")"

# ---- And against Debian 13's 6.12 headers, in the Debian 13 chroot ---------
# Its kbuild tools are Debian 13's programs, so the build runs inside. The
# headers the chroot's linux-headers-arm64 names are unpacked once, in its
# /var/cache/pcd8544-drm/VERSION (the chroot is made again when its package
# list changes, and they with it); the module is built in a folder of this
# run's own.
# shellcheck disable=SC2016 # (expanded in the chroot)
trixie_headers() { # prints the version
  chroot "$chroot_dir" sh -c '
    set -e
    version=$(apt-cache depends linux-headers-arm64:arm64 |
      sed -n "s/.*Depends: linux-headers-\(.*\)-arm64:arm64\$/\1/p" | head -n 1)
    [ -n "$version" ]
    dir=/var/cache/pcd8544-drm/$version
    if [ ! -e "$dir/complete" ]; then
      kbuild=$(apt-cache depends "linux-headers-$version-arm64:arm64" |
        sed -n "s/.*Depends: \(linux-kbuild-[^:]*\).*/\1/p" | head -n 1)
      rm -rf "$dir"
      mkdir -p "$dir/debs"
      cd "$dir/debs"
      apt-get download "linux-headers-$version-arm64:arm64" "linux-headers-$version-common" \
        "$kbuild" >/dev/null 2>&1
      for deb in *.deb; do dpkg-deb -x "$deb" "$dir/root"; done
      # The arm64 tree names the common one by its absolute path.
      sed -i "s|^include /usr/src/|include $dir/root/usr/src/|" \
        "$dir/root/usr/src/linux-headers-$version-arm64/Makefile"
      touch "$dir/complete"
    fi
    echo "$version"'
}
say "building the module against Debian 13's arm64 headers (W=1), in the chroot"
chroot "$chroot_dir" sh -c 'command -v aarch64-linux-gnu-gcc >/dev/null && command -v make >/dev/null' ||
  fail "the chroot has no aarch64-linux-gnu-gcc or make"
trixie_version=$(trixie_headers 2>/dev/null) || {
  chroot "$chroot_dir" apt-get update -qq >/dev/null 2>&1 || true
  trixie_version=$(trixie_headers)
} || fail "downloading Debian 13's kernel headers failed"
trixie_tree=/var/cache/pcd8544-drm/$trixie_version/root/usr/src/linux-headers-$trixie_version-arm64
trixie_module=/tmp/pcd8544-drm-module-$$
rm -rf "$chroot_dir$trixie_module"
mkdir -p "$chroot_dir$trixie_module"
cp "$src"/kernel/Kbuild "$src"/kernel/pcd8544.c "$chroot_dir$trixie_module/"
# (No BTF: the chroot has no pahole, and BTF serves debugging alone.)
if chroot "$chroot_dir" make -C "$trixie_tree" ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu- \
     CONFIG_DEBUG_INFO_BTF_MODULES= M="$trixie_module" W=1 modules >"$work/build-trixie.log" 2>&1; then
  check "no warning in the build against Debian 13's $trixie_version (W=1)" "" \
    "$(grep -E 'warning:|error:' "$work/build-trixie.log" || true)"
  check "its vermagic is $trixie_version-arm64" "$trixie_version-arm64" \
    "$(/sbin/modinfo -F vermagic "$chroot_dir$trixie_module/pcd8544.ko" | cut -d' ' -f1)"
else
  say "FAIL: the build against Debian 13's $trixie_version headers:"
  tail -n 30 "$work/build-trixie.log" >&2
  failures=$((failures + 1))
fi
rm -rf "${chroot_dir:?}$trixie_module"

# ---- The device tree: SPI0 with the panel, and three broken panels ----------
# The panel as add-pcd8544-node makes it, asking for 125 MHz (as Raspberry
# Pi OS's SPI0 allows); for qemu's model, which has no DMA, without the
# controller's DMA channels (a transfer of 96 bytes or more then stalls).
# Chip-enables 1-3 (GPIO 7, 6, 5 as GPIOs) carry the broken nodes.
"$src/kernel/dts/add-pcd8544-node" "$dtb" "$work/board.dtb" speed=125000000
spi=/soc/spi@7e204000
gpio_phandle=$(fdtget -t u "$work/board.dtb" /soc/gpio@7e200000 phandle)
fdtput -d "$work/board.dtb" "$spi" dmas
fdtput -d "$work/board.dtb" "$spi" dma-names
fdtput -t u "$work/board.dtb" "$spi" cs-gpios "$gpio_phandle" 8 1 "$gpio_phandle" 7 1 \
  "$gpio_phandle" 6 1 "$gpio_phandle" 12 1
broken() { # REG PROPERTY=VALUE...: a panel node on chip-enable REG
  local node=$spi/pcd8544@$1 p
  shift
  fdtput -c "$work/board.dtb" "$node"
  fdtput -t s "$work/board.dtb" "$node" compatible philips,pcd8544
  fdtput -t u "$work/board.dtb" "$node" reg "${node##*@}"
  fdtput -t u "$work/board.dtb" "$node" spi-max-frequency 4000000
  for p in "$@"; do
    # shellcheck disable=SC2086
    fdtput -t u "$work/board.dtb" "$node" "${p%%=*}" ${p#*=}
  done
}
broken 1 "reset-gpios=$gpio_phandle 22 1"
broken 2 "dc-gpios=$gpio_phandle 17 0"
broken 3 "dc-gpios=$gpio_phandle 16 0" "reset-gpios=$gpio_phandle 13 1" "rotation=90"
# The panel upside down, alone.
"$src/kernel/dts/add-pcd8544-node" "$dtb" "$work/board-turned.dtb" speed=125000000 rotate=180
fdtput -d "$work/board-turned.dtb" "$spi" dmas
fdtput -d "$work/board-turned.dtb" "$spi" dma-names

# ---- The overlay for Raspberry Pi OS: it compiles --------------------------
if dtc -q -@ -I dts -O dtb -o "$work/pcd8544.dtbo" "$src/kernel/dts/pcd8544-overlay.dts" 2>"$work/overlay.log"; then
  check "the Raspberry Pi OS overlay compiles, with its overrides" "dc reset speed vop bias tc rotate" \
    "$(fdtget -p "$work/pcd8544.dtbo" /__overrides__ | tr '\n' ' ' | sed 's/ $//')"
else
  check "the Raspberry Pi OS overlay compiles" "" "$(cat "$work/overlay.log")"
fi

# ---- The host's checker, the test image ------------------------------------
cmake --preset "$preset" >"$work/configure-$preset.log"
cmake --build --preset "$preset" --target drm_trace_check -j "${JOBS:-8}" >/dev/null
checker=$src/build/$preset/tests/system/drm/drm_trace_check
# Three pixels of row 20 made dark: columns 12-14 of bank 2, one run of
# three bytes behind its Set Y and Set X. They are 12 bytes of /dev/fb0
# from byte (20 * 84 + 12) * 4 = 564 * 12, written at once.
change=12,20,3
changed_bytes=5
"$checker" --xrgb "$here/test-image.pbm" "$work/image.xrgb" --change "$change" "$work/change.xrgb"

# ---- The initramfs ----------------------------------------------------------
guest_userland arm64 1
staging=$work/initramfs
initramfs_stage "$staging" "$debs" "$here/init-drm.sh"
order=
for name in bcm2835_wdt spi-bcm2835 drm drm_kms_helper drm_shmem_helper; do
  file=$(find "$modules" -name "$name.ko*" | head -n 1)
  [ -n "$file" ] || fail "no $name module in the kernel package"
  install -m 0644 "$file" "$staging/lib/modules/"
  order+="$(basename "$file") "
done
# (Beside what it needs: its dependencies, as modinfo reads them.)
check "the module needs drm, drm_kms_helper and drm_shmem_helper alone" \
  "drm,drm_kms_helper,drm_shmem_helper" \
  "$(/sbin/modinfo -F depends "$module" | tr ',' '\n' | LC_ALL=C sort | paste -sd,)"
install -m 0644 "$module" "$staging/opt/pcd8544/pcd8544.ko"
install -m 0644 "$work/image.xrgb" "$work/change.xrgb" "$staging/opt/pcd8544/"
# The library's 4 x 6 font (misc-fixed 4x6) as a console font, and kbd's
# setfont to load it (busybox's loadfont takes 8-wide fonts alone).
bdf2psf --fb "$src/driver/fonts/small.bdf" /usr/share/bdf2psf/standard.equivalents \
  /usr/share/bdf2psf/ascii.set 256 "$staging/opt/pcd8544/small.psf" >/dev/null
cached_download "$cache/kbd-arm64" "kbd (setfont) for the guest" kbd:arm64
dpkg-deb --fsys-tarfile "$cache"/kbd-arm64/kbd_*.deb | tar -x -C "$staging/opt/pcd8544" \
  --strip-components=2 ./bin/setfont
initramfs() { # MODE OUT
  printf 'MODE=%s\nMODULES="%s"\nCHANGE_SEEK=564\nCHANGE_BYTES=12\nLIBDIRS=%s\n' "$1" "$order" \
    /lib/aarch64-linux-gnu:/usr/lib/aarch64-linux-gnu >"$staging/etc/pi-test.conf"
  initramfs_pack "$staging" "$2"
}
initramfs proof "$work/initramfs.cpio.gz"
initramfs turned "$work/initramfs-turned.cpio.gz"

# ---- The boots ---------------------------------------------------------------
# boot RUN DTB INITRAMFS: one boot, every register write logged to RUN/qemu.log,
# the guest's sections unpacked into RUN.
boot() {
  local run=$1 board=$2 initrd=$3
  rm -rf "$run"
  mkdir -p "$run"
  boot_guest "$run/results.txt" 300 qemu10 qemu-system-aarch64 -M raspi3b -m 1G -accel tcg \
    -icount shift=0,sleep=off -kernel "$vmlinuz" -dtb "$board" -initrd "$initrd" \
    -append "earlycon=pl011,mmio32,0x3f201000 console=ttyAMA0 loglevel=4 panic=-1 rdinit=/init fbcon=font:VGA8x8" \
    -display none -monitor none -no-reboot -serial "file:$run/console.log" \
    -serial "file:$run/results.txt" -trace memory_region_ops_write -D "$run/qemu.log" \
    2>"$run/qemu.stderr"
  [ "$guest_done" = yes ] || [ "$guest_status" -eq 0 ] ||
    fail "qemu ended with status $guest_status: $(cat "$run/qemu.stderr") (console: $run/console.log)"
  unpack_sections "$run/results.txt" "$run"
  say "the guest ran for $guest_seconds s; the log has $(wc -l <"$run/qemu.log") lines"
}
# decode RUN WHAT...: the checker over RUN/qemu.log, its lines shown.
decode() {
  local run=$1
  shift
  if "$checker" --trace "$run/qemu.log" "$@" --pictures-out "$run/pictures.txt" \
       >"$run/check.txt" 2>"$run/check.err"; then
    sed 's/^/test-drm: /' "$run/check.txt" >&2
  else
    sed 's/^/test-drm: /' "$run/check.txt" "$run/check.err" >&2
    failures=$((failures + 1))
  fi
}
run=$work/run
say "booting the emulated Pi 3 (qemu 10, TCG, -icount shift=0,sleep=off), every register write logged"
boot "$run" "$work/board.dtb" "$work/initramfs.cpio.gz"

# ---- The checks -------------------------------------------------------------
check "the module loaded" "0" "$(cat "$run/insmod.status")"
check "one DRM device, one framebuffer: pcd8544" "card0
0 pcd8544drmfb" "$(cat "$run/drm")"
check "the clock asked for is clamped, with a message" \
  "pcd8544 spi0.0: spi-max-frequency 125000000 Hz is above the controller's 4000000 Hz: using 4000000 Hz" \
  "$(grep -o 'pcd8544 spi0.0: spi-max-frequency.*' "$run/dmesg" || true)"
check "the broken nodes: each refused with its reason" \
  "pcd8544 spi0.1: error -ENOENT: cannot get the D/C line (dc-gpios)
pcd8544 spi0.2: error -ENOENT: cannot get the reset line (reset-gpios)
pcd8544 spi0.3: error -EINVAL: rotation = <90>: only 0 and 180 are supported" \
  "$(grep -o 'pcd8544 spi0\.[123]: .*' "$run/dmesg" | LC_ALL=C sort)"
# held FILE: the lines debugfs shows requested as dc or reset.
held() { sed -n 's/.*(GPIO\([0-9]*\) *|\(dc\|reset\) *).*/\1/p' "$1" | LC_ALL=C sort -n | paste -sd' '; }
check "what the module holds once loaded: D/C (27) and RST (23) of spi0.0 alone" "23 27" \
  "$(held "$run/gpio-loaded")"
check "what it holds once unloaded: nothing" "" "$(held "$run/gpio-unloaded")"
check "it unloaded" "0" "$(cat "$run/rmmod.status")"

check "the 4 x 6 console font loaded" "0" "$(cat "$run/setfont.status")"
# (The cursor's cell is 4 columns wide.)
expect=(--expect "console=$here/console.txt" --expect "console=$here/console-4x6.txt" --expect blink=4
  --expect "image=$here/test-image.pbm"
  --expect "change=$change,$changed_bytes" --expect power-down --expect awake --expect power-down)
decode "$run" "${expect[@]}"

# Tamper cases: the log with one change must be refused.
tamper=$src/tests/system/pi/spi/tamper.py
bytes=$(grep -cE "addr 0x[0-9a-f]*004 .*name 'bcm2835-spi'" "$run/qemu.log" || true)
# (D/C is written before each transfer: the last but one is the unblank's
# whole frame, the second the first set-up's commands.)
dc_writes=$(/usr/bin/python3 -c '
import re, sys
n = 0
for line in open(sys.argv[1]):
    m = re.search(r" addr 0x([0-9a-f]+) value 0x([0-9a-f]+) .*name .bcm2835_gpio.", line)
    if m and int(m.group(1), 16) & 0xfff in (0x1c, 0x28) and int(m.group(2), 16) >> 27 & 1:
        n += 1
print(n)' "$run/qemu.log")
# The three changed bytes come before the blank's 24, the unblank's 5 + 2 +
# 504 and the unload's 24: the middle one is byte bytes - 514.
for how in "byte $((bytes - 3))" "byte $((bytes / 2))" "dc 2" "dc $((dc_writes - 1))" "cut $((bytes - 514))" \
  "stray $((bytes / 3))" "clock 5"; do
  # shellcheck disable=SC2086
  "$tamper" $how "$run/qemu.log" "$run/tampered.log"
  status=0
  "$checker" --trace "$run/tampered.log" "${expect[@]}" >/dev/null 2>"$run/tampered.txt" ||
    status=$?
  check "the check refuses the log with one change ($how: $(head -n 1 "$run/tampered.txt" | cut -c1-60))" \
    1 "$status"
done
rm -f "$run/tampered.log"

# ---- The panel upside down ----------------------------------------------------
turned=$work/turned
say "booting again with the panel upside down (rotation = <180>)"
boot "$turned" "$work/board-turned.dtb" "$work/initramfs-turned.cpio.gz"
check "upside down: the module loaded" "0" "$(cat "$turned/insmod.status")"
# (Row 20's columns 12-14 are the glass's row 27, columns 69-71: still one
# run of three bytes in one bank.)
decode "$turned" --rotate 180 --expect "image=$here/test-image.pbm" \
  --expect "change=$change,$changed_bytes" --expect power-down --expect awake --expect power-down

finish "$run"
