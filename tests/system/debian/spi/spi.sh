# shellcheck shell=bash
# shellcheck disable=SC2154,SC2034  # run.sh's variables, and failed, which it reads
# The SPI build's part of `make test-debian`, sourced by ../run.sh (bash):
# the program package built for the SPI link, and spi-record, a module with
# an SPI controller that records its transfers and a device on it that the
# kernel's own spidev driver binds, /dev/spidev0.0. Both go on the test
# disk (spi/); the agent's part (agent.sh here) installs the package in
# place of the bit-banged one, runs the service and saves the record, which
# spi_check decodes with the panel model into the status screen.
#   spi_prepare DISK  builds (cached in $cache) and puts both on DISK/spi
#   spi_check PHASE   holds the record of boot PHASE against the screens
# They use run.sh's source_dir, cache, base, run, log, die, failed and
# variant_package.
spi_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The SPI build of the same source: dpkg-buildpackage with the profile
# pkg.pcd8544-rpi.spi, in a copy of the tree (the bit-banged build's own
# tree in build/debian stays as it is).
spi_package() {
  variant_package spi "the program for the SPI link" : \
    DEB_BUILD_PROFILES="nocheck pkg.pcd8544-rpi.spi"
  spi_deb=$variant_deb
}

# spi-record.ko for the image's kernel, from its headers (the cache's
# download for gpio-sim).
spi_module() {
  local kver pkgver out tmp kdir deb
  read -r kver pkgver < <(debugfs -R "cat /etc/pcd8544-test-kernel" "$base/root.img" 2>/dev/null)
  [ -n "${pkgver:-}" ] || die "the image does not name its kernel (/etc/pcd8544-test-kernel)"
  out=$cache/module/$kver/spi-record-$(cat "$spi_here/spi-record.c" "$spi_here/Kbuild" | sha256sum | cut -c1-16)
  spi_ko=$out/spi-record.ko
  [ -f "$spi_ko" ] && return 0
  tmp=$out.tmp
  rm -rf "$cache/module/$kver"/spi-record-* && mkdir -p "$tmp/root" "$tmp/src"
  for deb in "$cache/kernel/$pkgver"/linux-headers-*.deb "$cache/kernel/$pkgver"/linux-kbuild-*.deb; do
    dpkg-deb -x "$deb" "$tmp/root"
  done
  kdir=$tmp/root/usr/src/linux-headers-$kver
  sed -i "s|include /usr/src/|include $tmp/root/usr/src/|" "$kdir/Makefile"
  cp "$spi_here/spi-record.c" "$spi_here/Kbuild" "$tmp/src/"
  make -C "$kdir" M="$tmp/src" modules >"$tmp/build.log" 2>&1 ||
    { tail -n 20 "$tmp/build.log" >&2; die "the spi-record module does not build"; }
  mkdir -p "$out"
  cp "$tmp/src/spi-record.ko" "$out/"
  rm -rf "$tmp"
}

spi_prepare() {
  local disk=$1
  spi_package
  spi_module
  log "SPI build: $(basename "$spi_deb"), spi-record for the image's kernel"
  mkdir -p "$disk/spi"
  cp "$spi_deb" "$spi_ko" "$disk/spi/"
  install -m 644 "$spi_here/agent.sh" "$disk/spi/agent.sh"
}

spi_check() {
  local phase=$1 dir=$run/out/phase$1 check=$run/spi-check-$1.txt
  local spi_checker=${SPI_CHECK:-$(dirname "$trace_check")/spi/debian_spi_check}
  if [ ! -f "$dir/spi-transfers.txt" ]; then
    echo "  [boot $phase spi] FAIL no record of the SPI transfers"
    failed=1
    return
  fi
  if "$spi_checker" --record "$dir/spi-transfers.txt" --journal "$dir/spi-journal.txt" \
       --min-frames 2 >"$check" 2>&1; then
    sed "s/^/  [boot $phase spi] /" "$check" | head -n 60
    echo "  [boot $phase spi] PASS the SPI transfers decode to the status screen"
  else
    sed "s/^/  [boot $phase spi] /" "$check" | head -n 60
    echo "  [boot $phase spi] FAIL the SPI transfers"
    failed=1
  fi
}
