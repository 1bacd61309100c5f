#!/usr/bin/env bash
# The Debian packages on a real Debian 12 system: a minbase image with
# systemd and Debian's own kernel, booted under qemu-system-x86_64, where the
# kernel's GPIO simulator stands in for the Raspberry Pi's pin controller.
# The program package is installed with dpkg, its service enabled and
# checked (see agent.sh), the kernel's trace of the pin writes decoded on
# the host, the package upgraded to a newer version of itself while the
# service runs, the system booted a second time with its chip made
# late (labelled pinctrl-rp1, first behind another chip, then as gpiochip0),
# and the package removed and purged.
#
#   run.sh SOURCE_DIR WORK_DIR PACKAGE_DIR TRACE_CHECK
#     WORK_DIR     caches (packages, image, module) and this run's files
#     PACKAGE_DIR  where pcd8544-rpi_*_amd64.deb (and python3-pcd8544*) are
#     TRACE_CHECK  the host-side decoder of the kernel's trace
#   PCD8544_TEST_BREAK=group run.sh ...  breaks the service on purpose (its
#     group does not exist): the run must then fail.
#   JOBS=N          parallel jobs for the SPI build (default: nproc)
#   CHIP_DELAY=S    seconds after boot before the late chip appears (by
#                   default it comes as soon as the service is seen to wait:
#                   one start at boot and no retry leave the unit's start
#                   limit, 10 in two minutes, far away, so waiting out those
#                   two minutes proves nothing more)
#
#   run.sh --customize ROOTFS CACHE SOURCE_DIR   (mmdebstrap's hook, internal)
set -euo pipefail
export PATH=$PATH:/usr/sbin:/sbin

here=$(cd "$(dirname "$0")" && pwd)
self=$here/$(basename "$0")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
packages=systemd,systemd-sysv,udev,kmod,dbus,libnss-systemd,libgpiod2,gpiod,linux-image-amd64
packages+=,initramfs-tools,procps,python3

log() { echo "test-debian: $*"; }
die() { echo "test-debian: FAIL: $*" >&2; exit 1; }
# The SPI build's part (spi/): spi_prepare, spi_check.
# shellcheck source-path=SCRIPTDIR source=spi/spi.sh
source "$here/spi/spi.sh"

# --- inside mmdebstrap: set the image up for a headless boot under qemu ---
customize() {
  local root=$1 cache=$2 src=$3
  # The chroot is not the machine it will boot on: name the modules the
  # initramfs needs to find the root disk instead of guessing from the host.
  echo MODULES=list >"$root/etc/initramfs-tools/conf.d/pcd8544-test"
  printf 'virtio_pci\nvirtio_blk\next4\n' >>"$root/etc/initramfs-tools/modules"
  chroot "$root" update-initramfs -u -k all >/dev/null

  install -m 755 "$src/image/gpio-sim-bank" "$root/usr/local/sbin/gpio-sim-bank"
  install -m 644 "$src/image/gpio-sim-bank.service" "$src/image/pcd8544-test-agent.service" \
    "$root/etc/systemd/system/"
  chroot "$root" systemctl enable gpio-sim-bank.service pcd8544-test-agent.service 2>/dev/null
  echo pcd8544-test >"$root/etc/hostname"
  mkdir -p "$root/mnt/test"
  echo '/dev/vdb /mnt/test ext4 rw,nofail 0 0' >>"$root/etc/fstab"

  # The kernel's own headers and sources, of the version just installed,
  # for the gpio-sim module (downloaded once, kept in the cache).
  local kver pkgver series dl
  kver=$(ls "$root/lib/modules")
  pkgver=$(chroot "$root" dpkg-query -W -f='${Version}' "linux-image-$kver")
  series=$(echo "$kver" | cut -d. -f1,2)
  echo "$kver $pkgver" >"$root/etc/pcd8544-test-kernel"
  dl=$cache/kernel/$pkgver
  if [ ! -f "$dl/complete" ]; then
    rm -rf "$root/tmp/kdl" && mkdir -p "$root/tmp/kdl" "$dl"
    chroot "$root" sh -c "cd /tmp/kdl && apt-get download -q \
      linux-headers-$kver=$pkgver linux-headers-${kver%-amd64}-common=$pkgver \
      linux-kbuild-$series=$pkgver linux-source-$series=$pkgver" >/dev/null 2>&1 ||
      die "cannot download the kernel's headers and sources $pkgver"
    mv "$root"/tmp/kdl/*.deb "$dl/"
    rm -rf "$root/tmp/kdl"
    touch "$dl/complete"
  fi
}

if [ "${1:-}" = --customize ]; then
  customize "$2" "$3" "$4"
  exit 0
fi

[ $# -eq 4 ] || { echo "usage: $0 SOURCE_DIR WORK_DIR PACKAGE_DIR TRACE_CHECK" >&2; exit 2; }
source_dir=$1 work=$2 package_dir=$3 trace_check=$4

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP test-debian: making the Debian image (mmdebstrap, mkfs.ext4 -d with its owners)" \
       "needs root; run it as root, as CI does" >&2
  exit 0
fi
for tool in mmdebstrap qemu-system-x86_64 mkfs.ext4 debugfs make gcc-12; do
  command -v "$tool" >/dev/null || die "$tool not found (tools/deps.sh --debian installs it)"
done
[ -x "$trace_check" ] || die "no trace checker at $trace_check"
program_deb=$(ls "$package_dir"/pcd8544-rpi_*_amd64.deb 2>/dev/null | tail -n1)
[ -n "$program_deb" ] || die "no pcd8544-rpi_*_amd64.deb in $package_dir (make packages)"
python_deb=$(ls "$package_dir"/python3-pcd8544*_amd64.deb 2>/dev/null | tail -n1 || true)

cache=$work/cache
mkdir -p "$cache/debs" "$cache/kernel" "$cache/module"

# --- the gpio-sim module, from Debian's source of the image's kernel ---
build_module() {
  local kver=$1 pkgver=$2 out=$cache/module/$1
  [ -f "$out/gpio-sim.ko" ] && return 0
  local series tmp dl=$cache/kernel/$pkgver
  series=$(echo "$kver" | cut -d. -f1,2)
  tmp=$out.tmp
  rm -rf "$tmp" && mkdir -p "$tmp/root" "$tmp/src"
  for deb in "$dl"/linux-headers-*.deb "$dl"/linux-kbuild-*.deb; do
    dpkg-deb -x "$deb" "$tmp/root"
  done
  local kdir=$tmp/root/usr/src/linux-headers-$kver
  # The headers' Makefile includes the common part by its installed path.
  sed -i "s|include /usr/src/|include $tmp/root/usr/src/|" "$kdir/Makefile"
  dpkg-deb --fsys-tarfile "$dl"/linux-source-*.deb |
    tar -xO "./usr/src/linux-source-$series.tar.xz" |
    tar -xJ -C "$tmp" --strip-components=1 "linux-source-$series/drivers/gpio/gpio-sim.c" \
      "linux-source-$series/drivers/gpio/gpiolib.h" "linux-source-$series/kernel/irq/irq_sim.c"
  # gpio-sim and the interrupt simulator it needs, as one module.
  cp "$tmp/drivers/gpio/gpio-sim.c" "$tmp/src/gpio-sim-main.c"
  cp "$tmp/drivers/gpio/gpiolib.h" "$tmp/kernel/irq/irq_sim.c" "$tmp/src/"
  printf 'obj-m := gpio-sim.o\ngpio-sim-y := gpio-sim-main.o irq_sim.o\n' >"$tmp/src/Kbuild"
  # irq_to_desc() is not exported to modules; generic_handle_irq() finds
  # the descriptor itself and runs the same flow handler.
  sed -i 's/handle_simple_irq(irq_to_desc(\([a-z_]*\)))/generic_handle_irq(\1)/' "$tmp/src/irq_sim.c"
  grep -q generic_handle_irq "$tmp/src/irq_sim.c" || die "irq_sim.c: the call to change is not there"
  make -C "$kdir" M="$tmp/src" modules >"$tmp/build.log" 2>&1 ||
    { tail -n 20 "$tmp/build.log" >&2; die "the gpio-sim module does not build"; }
  mkdir -p "$out"
  cp "$tmp/src/gpio-sim.ko" "$out/"
  rm -rf "$tmp"
}

# --- the base image, rebuilt only when what goes into it changes ---
key=$({ echo "$packages $mirror $security bookworm"; cat "$here"/image/*; declare -f customize build_module; } |
      sha256sum | cut -c1-16)
base=$work/base-$key
if [ ! -f "$base/root.img" ]; then
  log "making the Debian 12 image (mmdebstrap, once; cached in $base)"
  rm -rf "$work"/base-* "$work/rootfs"
  rootfs=$work/rootfs
  mmdebstrap --mode=root --variant=minbase --include="$packages" --skip=essential/unlink \
    --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
    --setup-hook="sync-in $cache/debs /var/cache/apt/archives/" \
    --customize-hook="sync-out /var/cache/apt/archives $cache/debs" \
    --customize-hook="\"$self\" --customize \"\$1\" \"$cache\" \"$here\"" \
    bookworm "$rootfs" "deb $mirror bookworm main" "deb $mirror bookworm-updates main" \
    "deb $security bookworm-security main" >"$work/mmdebstrap.log" 2>&1 ||
    { tail -n 30 "$work/mmdebstrap.log" >&2; die "mmdebstrap failed"; }
  read -r kver pkgver <"$rootfs/etc/pcd8544-test-kernel"
  log "kernel $kver ($pkgver); building gpio-sim"
  build_module "$kver" "$pkgver"
  install -D -m 644 "$cache/module/$kver/gpio-sim.ko" "$rootfs/lib/modules/$kver/updates/gpio-sim.ko"
  chroot "$rootfs" depmod -a "$kver"
  mkdir -p "$base.tmp"
  cp "$rootfs/boot/vmlinuz-$kver" "$base.tmp/vmlinuz"
  cp "$rootfs/boot/initrd.img-$kver" "$base.tmp/initrd.img"
  mkfs.ext4 -q -F -L root -d "$rootfs" "$base.tmp/root.img" 2G >/dev/null
  rm -rf "$rootfs"
  mv "$base.tmp" "$base"
fi

# variant_package NAME WHAT PREPARE [VAR=VALUE...]: the program package of
# the same source built another way, in a copy of the tree that the function
# PREPARE may change first (":" for none), by dpkg-buildpackage alone with
# the given settings (no lintian: make packages checks the packages). Built once per source, the tests aside, and
# cached in $cache/NAME-KEY; sets variant_deb.
variant_package() {
  local name=$1 what=$2 prepare=$3 key out tree
  shift 3
  key=$(cd "$source_dir" && find . \( -path ./build -o -path './build-*' -o -path ./.git -o -path ./tests \) -prune -o \
          -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -c1-16)
  out=$cache/$name-$key
  if ! ls "$out"/pcd8544-rpi_*_amd64.deb >/dev/null 2>&1; then
    log "building $what (once; cached in $out)"
    rm -rf "$cache/$name"-* && mkdir -p "$out.tmp/tree"
    tree=$out.tmp/tree
    tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./.git -c . | tar -x -C "$tree"
    "$prepare" "$tree"
    env "$@" JOBS="${JOBS:-$(nproc)}" \
      "$tree/tools/debian-build.sh" amd64 "$out.tmp/packages" >"$out.tmp/build.log" 2>&1 ||
      { tail -n 30 "$out.tmp/build.log" >&2; die "$what does not build"; }
    mkdir -p "$out"
    cp "$out.tmp"/packages/pcd8544-rpi_*_amd64.deb "$out/"
    rm -rf "$out.tmp"
  fi
  variant_deb=$(ls "$out"/pcd8544-rpi_*_amd64.deb | tail -n1)
}
# --- a newer version of the same package, to upgrade to ---
# The package itself under a version with a fourth number in its upstream
# part (1.2.3-1 becomes 1.2.3.1-1): repacked, not built again
# (tools/deb-version.sh).
version=$(dpkg-deb -f "$program_deb" Version)
upstream=${version%-*}
newer=${upstream}.1${version#"$upstream"}
newer_deb=$cache/newer/pcd8544-rpi_${newer}_amd64.deb
rm -rf "$cache/newer"
"$source_dir/tools/deb-version.sh" "$program_deb" "$newer" "$cache/newer"
[ "$(basename "$newer_deb")" != "$(basename "$program_deb")" ] ||
  die "the newer build has the same version as $program_deb"
log "upgrade: $(basename "$program_deb") to $(basename "$newer_deb")"

# --- this run: a copy of the image, and a test disk with the packages ---
run=$work/run
rm -rf "$run"
mkdir -p "$run/disk/debs" "$run/disk/upgrade" "$run/disk/out"
cp "$newer_deb" "$run/disk/upgrade/"
cp "$program_deb" "$run/disk/debs/"
if [ -n "$python_deb" ]; then
  cp "$python_deb" "$run/disk/debs/"
fi
install -m 755 "$here/agent.sh" "$run/disk/agent.sh"
spi_prepare "$run/disk"
mkfs.ext4 -q -F -L test -d "$run/disk" "$run/test.img" 256M >/dev/null
cp --sparse=always "$base/root.img" "$run/root.img"

# The machine powers itself off when its agent is done; the limit is for a
# guest that hangs (generous: a loaded two-core host is slow under TCG).
boot() {
  local phase=$1 extra=${2:+ $2} start=$SECONDS
  [ -n "${PCD8544_TEST_BREAK:-}" ] && extra+=" pcd8544test.break=$PCD8544_TEST_BREAK"
  log "boot $phase"
  timeout 1200 qemu-system-x86_64 -accel tcg -cpu max -smp 2 -m 1024 -nodefaults -no-user-config \
    -display none -no-reboot -serial "file:$run/console-$phase.log" \
    -kernel "$base/vmlinuz" -initrd "$base/initrd.img" \
    -append "root=/dev/vda rw rootfstype=ext4 console=ttyS0 loglevel=4 panic=-1 pcd8544test.phase=$phase$extra" \
    -drive "file=$run/root.img,if=virtio,format=raw,cache=unsafe" \
    -drive "file=$run/test.img,if=virtio,format=raw,cache=unsafe" -nic none ||
    die "boot $phase: the machine did not power off within 1200 s (console in $run/console-$phase.log)"
  log "boot $phase took $((SECONDS - start)) s"
}

# What a boot's agent wrote, read back from the test disk without mounting it.
results() {
  rm -rf "$run/out"
  debugfs -R "rdump /out $run" "$run/test.img" >/dev/null 2>&1 || true
}

failed=0
check_phase() {
  local phase=$1 file=$run/out/phase$1/results.txt
  if [ ! -f "$file" ]; then
    echo "FAIL boot $phase: the agent wrote nothing; end of the console:"
    tail -n 30 "$run/console-$phase.log"
    failed=1
    return
  fi
  sed "s/^/  [boot $phase] /" "$file"
  grep -q '^FAIL' "$file" && failed=1
  grep -qx "DONE" "$file" || { echo "FAIL boot $phase: the agent did not finish"; failed=1; }
}

# Each trace the agent recorded (NAME.txt beside NAME.base, the chip's first
# global GPIO number) decodes to whole status frames: check_traces PHASE NAME...
check_traces() {
  local phase=$1 base name
  shift
  for name in "$@"; do
    base=$run/out/phase$phase/$name.base
    if [ ! -f "$base" ]; then
      echo "  [boot $phase $name] FAIL no trace recorded"
      failed=1
      continue
    fi
    if "$trace_check" --trace "${base%.base}.txt" --base "$(cat "$base")" \
         --journal "$run/out/phase$phase/journal.txt" --min-frames 2 >"$run/$name-$phase.check" 2>&1; then
      sed "s/^/  [boot $phase $name] /" "$run/$name-$phase.check" | head -n 60
      echo "  [boot $phase $name] PASS the kernel's trace decodes to whole status frames"
    else
      sed "s/^/  [boot $phase $name] /" "$run/$name-$phase.check" | head -n 60
      echo "  [boot $phase $name] FAIL the kernel's trace"
      failed=1
    fi
  done
}

boot 1
results
check_phase 1
check_traces 1 trace

boot 2 "pcd8544test.chip=late pcd8544test.chipdelay=${CHIP_DELAY:-0}"
results
check_phase 2
check_traces 2 trace-late trace-chip0
# After systemctl stop: the panel blank and powered down.
if [ -f "$run/out/phase2/trace-stop.base" ] &&
   "$trace_check" --stopped --trace "$run/out/phase2/trace-stop.txt" \
     --base "$(cat "$run/out/phase2/trace-stop.base")" >"$run/trace-stop-2.check" 2>&1; then
  sed "s/^/  [boot 2 trace-stop] /" "$run/trace-stop-2.check"
  echo "  [boot 2 trace-stop] PASS systemctl stop leaves the panel blank and powered down"
else
  sed "s/^/  [boot 2 trace-stop] /" "$run/trace-stop-2.check" 2>/dev/null || true
  echo "  [boot 2 trace-stop] FAIL systemctl stop leaves the panel blank and powered down"
  failed=1
fi
spi_check 2

if [ "$failed" -ne 0 ]; then
  die "see above; consoles and results in $run"
fi
log "PASS (files of this run in $run)"
