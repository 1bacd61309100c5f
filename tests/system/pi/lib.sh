# shellcheck shell=bash
# (Variables named in the comments are the sourcing script's, or set for it.)
# shellcheck disable=SC2034,SC2154
# What test-pi.sh and spi/test-pi-spi.sh share: the host's packages, the
# downloads from Debian's mirror and their cache under build/pi/, the
# kernels and device trees, the Debian 13 chroot with qemu 10, the
# initramfs, the boot with its wait for the guest's last line, and the
# checks of the reference run. Sourced after the script has set src (the
# tree), cache (build/pi) and the say and fail functions; every download is
# kept in cache, once for both scripts:
#   kernel/ kernel-rpi/        Debian 12's arm64 kernel, its armel rpi flavour
#   armel/sysroot/             the armel -dev packages the ARMv6 builds link against
#   userland-ARCH-gpiodMODE/   the guest's busybox, gpiod tools and libraries
#   trixie/root/               the Debian 13 chroot (libgpiod 2, qemu 10)

# The readings every guest gets, and the reference runs with them: three
# frames, the 1-minute load 1.25 ("CPU 81%"), the temperature
# "CPUTemp:48.31".
frames=3
load=81920
temp=48312
started=$(date +%s)

# ---- The host -----------------------------------------------------------------
# need_packages PACKAGE...: installed with apt-get where they are missing (as root).
need_packages() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep 'install ok installed' >/dev/null || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || fail "missing packages; install them with: sudo apt-get install ${missing[*]}"
  say "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    --no-install-recommends "${missing[@]}" >&2
}

# need_architecture ARCH: apt knows the foreign architecture (added as root).
need_architecture() {
  dpkg --print-foreign-architectures | grep -x "$1" >/dev/null && return
  [ "$(id -u)" -eq 0 ] ||
    fail "apt needs the $1 architecture: sudo dpkg --add-architecture $1 && sudo apt-get update"
  say "adding the $1 architecture"
  dpkg --add-architecture "$1"
  apt-get -o DPkg::Lock::Timeout=900 update -qq
}

# ---- Downloads ------------------------------------------------------------------
# download DIR PACKAGE...: apt-get download, with the package lists brought
# up to date once if a package is not found (as root).
download() {
  local dir=$1; shift
  mkdir -p "$dir"
  (cd "$dir" && apt-get download "$@" >/dev/null 2>&1) && return
  [ "$(id -u)" -eq 0 ] || fail "apt-get download $* failed (the package lists may be old: sudo apt-get update)"
  apt-get update -qq
  (cd "$dir" && apt-get download "$@" >/dev/null)
}

# cached_download DIR WHAT PACKAGE...: the packages in DIR, downloaded again
# when DIR was made for another list.
cached_download() {
  local dir=$1 what=$2; shift 2
  [ "$(cat "$dir/complete" 2>/dev/null)" = "$*" ] && return
  say "downloading $what"
  rm -rf "$dir"
  download "$dir" "$@"
  echo "$*" >"$dir/complete"
}

# guest_userland ARCH MODE: the guest's busybox, gpiod tools and libraries
# from Debian 12 (libgpiod 1.6), in $cache/userland-ARCH-gpiodMODE; sets debs.
# (Mode 2's, from Debian 13, test-pi.sh downloads in the chroot.)
guest_userland() {
  local arch=$1 mode=$2 p wanted=()
  for p in busybox-static gpiod libc6 libstdc++6 libgcc-s1 libgpiod2; do wanted+=("$p:$arch"); done
  debs=$cache/userland-$arch-gpiod$mode
  local what="the guest's userland (Debian 12)"
  [ "$arch" = armel ] && what="the guest's userland (Debian 12 armel)"
  cached_download "$debs" "$what" "${wanted[@]}"
}

# armel_sysroot: the -dev packages the armel builds link against, unpacked
# in $cache/armel/sysroot; sets sysroot.
armel_sysroot() {
  local packages="libgpiod-dev libgpiod2 libpng-dev libpng16-16 zlib1g-dev zlib1g libgif-dev libgif7"
  local deb
  sysroot=$cache/armel/sysroot
  [ "$(cat "$cache/armel/complete" 2>/dev/null)" = "$packages" ] && return
  need_architecture armel
  say "downloading the armel sysroot"
  rm -rf "$cache/armel"
  # shellcheck disable=SC2046,SC2086
  download "$cache/armel/debs" $(printf '%s:armel ' $packages)
  for deb in "$cache"/armel/debs/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  echo "$packages" >"$cache/armel/complete"
}

# ---- The kernel -------------------------------------------------------------------
# kernel ARCH: Debian 12's arm64 kernel, or its armel "rpi" flavour ("Linux
# 6.1 for Raspberry Pi Zero, Zero W and 1"), unpacked in $cache/kernel or
# $cache/kernel-rpi; sets kernel_dir, vmlinuz, dtbs (the device trees' folder)
# and watchdog (bcm2835_wdt's module, empty where it is built in).
kernel() {
  local arch=$1 meta image
  if [ "$arch" = armel ]; then
    kernel_dir=$cache/kernel-rpi meta=linux-image-rpi
  else
    kernel_dir=$cache/kernel meta=linux-image-arm64
  fi
  if [ ! -e "$kernel_dir/complete" ]; then
    need_architecture "$arch"
    rm -rf "$kernel_dir"
    image=$(apt-cache depends "$meta:$arch" | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
    [ -n "$image" ] || fail "no kernel package found ($meta:$arch)"
    say "downloading $image"
    download "$kernel_dir/debs" "${image%:*}:$arch"
    dpkg-deb -x "$kernel_dir"/debs/*.deb "$kernel_dir/x"
    touch "$kernel_dir/complete"
  fi
  vmlinuz=$(ls "$kernel_dir"/x/boot/vmlinuz-*)
  dtbs=$(ls -d "$kernel_dir"/x/usr/lib/linux-image-*)
  watchdog=$(find "$kernel_dir/x/lib/modules" -name 'bcm2835_wdt.ko*')
}

# board_dts BOARD DTB OUT: the device tree as qemu's model of the board needs
# it, as source: the Zero's watchdog node without the ASB registers (qemu has
# none, and bcm2835_power_probe fails on them), and its mini UART on; the
# Pi 4's tree without the blocks qemu does not emulate (the kernel hangs or
# crashes probing them); the Pi 3's as it is.
board_dts() {
  local board=$1 dtb=$2 out=$3
  dtc -q -I dtb -O dts -o "$out.orig" "$dtb"
  if [ "$board" = 3b ]; then
    mv "$out.orig" "$out"
    return
  fi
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
    }' "$out.orig" >"$out" || fail "the device tree $dtb is not as expected"
  rm -f "$out.orig"
}

# ---- The Debian 13 chroot: libgpiod 2 and qemu 10 --------------------------------
chroot_dir=$cache/trixie/root
# trixie_chroot: made with mmdebstrap (as root) with what the tree's arm64
# cross build and qemu 10 need; a chroot made for another list is made again.
trixie_chroot() {
  local packages=g++-aarch64-linux-gnu,cmake,make,pkg-config,libgpiod-dev:arm64,libpng-dev:arm64
  packages+=,libgif-dev:arm64,qemu-system-arm
  # (perl: the kernel-doc check of a W=1 module build, make test-drm.)
  packages+=,perl
  local mirror
  [ "$(cat "$chroot_dir/complete" 2>/dev/null)" = "$packages" ] && return
  [ "$(id -u)" -eq 0 ] || fail "the Debian 13 chroot (mmdebstrap, chroot) needs root"
  need_packages mmdebstrap
  grep -F " $cache/trixie/" /proc/mounts >/dev/null && fail "something is mounted under $cache/trixie"
  say "making the Debian 13 chroot (mmdebstrap)"
  rm -rf "$chroot_dir" "$chroot_dir.tmp"
  mkdir -p "$cache/trixie"
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
  mmdebstrap --variant=apt --architectures=amd64,arm64 --include="$packages" \
    trixie "$chroot_dir.tmp" "deb ${mirror:-http://deb.debian.org/debian} trixie main" \
    >"$cache/trixie/mmdebstrap.log" 2>&1 || fail "mmdebstrap failed: see $cache/trixie/mmdebstrap.log"
  mv "$chroot_dir.tmp" "$chroot_dir"
  echo "$packages" >"$chroot_dir/complete"
}

# qemu10 BINARY ARGS...: the chroot's qemu, run from the host with the
# chroot's own loader, libraries, firmware and modules (no chroot, no bind
# mounts: it sees the host's paths).
qemu10() {
  local binary=$1; shift
  QEMU_MODULE_DIR=$chroot_dir/usr/lib/x86_64-linux-gnu/qemu \
    "$chroot_dir/lib64/ld-linux-x86-64.so.2" --library-path "$chroot_dir/usr/lib/x86_64-linux-gnu" \
    "$chroot_dir/usr/bin/$binary" -L "$chroot_dir/usr/share/qemu" "$@"
}
# need_qemu10: the chroot, and its qemu is version 10.
need_qemu10() {
  trixie_chroot
  qemu10 qemu-system-aarch64 --version | head -n 1 | grep -q 'version 10\.' ||
    fail "the chroot's qemu is not version 10: $(qemu10 qemu-system-aarch64 --version | head -n 1)"
}

# ---- The initramfs -----------------------------------------------------------------
# initramfs_stage DIR DEBS INIT: the guest's userland unpacked in DIR (a
# clean folder), its /init, and the folders the init scripts use.
initramfs_stage() {
  local staging=$1 debs=$2 init=$3 deb dir
  rm -rf "$staging"
  mkdir -p "$staging"
  for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$staging"; done
  rm -rf "$staging"/usr/share/{doc,man,locale,lintian,bug} "$staging"/usr/lib/*/gconv
  # Debian 13's packages are merged-/usr only.
  for dir in bin sbin lib; do [ -e "$staging/$dir" ] || ln -s "usr/$dir" "$staging/$dir"; done
  [ -e "$staging/bin/busybox" ] || fail "no busybox in the guest's userland"
  ln -sf busybox "$staging/bin/sh"
  mkdir -p "$staging"/{proc,sys,dev,tmp,etc,opt/pcd8544,lib/modules,lib/pi-test}
  install -m 0755 "$src/tests/system/pi/init-common.sh" "$staging/lib/pi-test/init-common.sh"
  install -m 0755 "$init" "$staging/init"
}
# initramfs_pack DIR OUT: DIR as a gzipped cpio archive.
initramfs_pack() {
  (cd "$1" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -1 >"$2"
}

# ---- The boot -----------------------------------------------------------------------
# boot_guest RESULTS LIMIT COMMAND...: qemu (COMMAND, in the background),
# whose second serial port writes RESULTS. qemu does not always end when the
# guest is done (qemu 10, with tracing, or the Zero's): the guest's own last
# line ("=== done"), then a few seconds, and qemu is stopped by its id; so is
# a guest that has not finished after LIMIT seconds. Sets guest_status
# (qemu's exit status), guest_done (yes or no) and guest_seconds.
boot_guest() {
  local results=$1 limit=$2 pid start=$SECONDS done_at=
  shift 2
  : >"$results"
  "$@" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if [ -z "$done_at" ] && tr -d '\r' <"$results" 2>/dev/null | grep -a -q '=== done$'; then
      done_at=$SECONDS
    fi
    if { [ -n "$done_at" ] && [ $((SECONDS - done_at)) -ge 3 ]; } || [ $((SECONDS - start)) -ge "$limit" ]; then
      kill "$pid" 2>/dev/null || true
      break
    fi
    sleep 0.5
  done
  guest_status=0
  wait "$pid" || guest_status=$?
  guest_done=no
  tr -d '\r' <"$results" | grep -a -q '=== done$' && guest_done=yes
  guest_seconds=$((SECONDS - start))
}

# unpack_sections RESULTS DIR: the sections of the second serial port
# ("=== NAME", gzip + base64, "=== end"; "=== done" at the end), each
# unpacked into DIR/NAME; fails where the guest did not finish.
unpack_sections() {
  local results=$1 dir=$2 b64 console=$2/console.log
  tr -d '\r' <"$results" | awk -v dir="$dir" '
    # (The mini UART may put a stray byte before a line.)
    /=== end$/ { close(file); file = ""; next }
    /=== done$/ { print "done" > (dir "/done"); next }
    /=== / { sub(/.*=== /, ""); file = dir "/" $0 ".b64"; printf "" > file; next }
    file != "" { print >> file }'
  [ -e "$dir/done" ] || fail "the guest did not finish; its console ends:
$(tail -n 20 "$console")"
  for b64 in "$dir"/*.b64; do base64 -d <"$b64" | gunzip >"${b64%.b64}"; rm "$b64"; done
}

# ---- The checks ----------------------------------------------------------------------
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

# reference_run DIR PROGRAM LOG OUT: a reference build of the program, run in
# DIR on the readings the guest had (frames, load, temp), its calls logged
# to DIR/LOG, its console lines to DIR/OUT.
reference_run() {
  local dir=$1 program=$2 log=$3 out=$4
  mkdir -p "$dir"
  echo "$temp" >"$dir/thermal_zone0_temp"
  (cd "$dir" && PCD8544_REFERENCE_LOG=$log PCD8544_REFERENCE_FRAMES=$frames \
    PCD8544_FIXED_LOAD=$load "$program" >"$out")
}

# check_program_run RUN REFERENCE_OUT: the guest's run of the program
# (RUN/run.*) was stopped in delay(), printed the reference's lines and
# nothing on standard error.
check_program_run() {
  local run=$1 killed wchan
  read -r killed wchan <"$run/run.status"
  check "stopped by SIGKILL while sleeping in delay() ($wchan)" "137 nanosleep" \
    "$killed $(case $wchan in *nanosleep*) echo nanosleep ;; *) echo "$wchan" ;; esac)"
  check "its console lines are the reference's" "$(cat "$2")" "$(cat "$run/run.out")"
  check "nothing on standard error" "" "$(cat "$run/run.err")"
}

# finish RUN: the result of the checks, and the time the script took.
finish() {
  local elapsed=$(($(date +%s) - started))
  if [ "$failures" -gt 0 ]; then
    say "$failures checks failed ($elapsed s); the guest's files are in $1"
    exit 1
  fi
  say "passed in $elapsed s"
}
