#!/usr/bin/env bash
# The same binary package under another version: unpacked, its control
# file's Version (and any dependency on exactly the old version, as between
# packages of one source) changed, packed again. For upgrade tests that need
# an older or a newer version of packages already built: no second build.
#   deb-version.sh PACKAGE.deb VERSION OUT_DIR   writes OUT_DIR/NAME_VERSION_ARCH.deb
# The files and maintainer scripts are the package's own, byte for byte; the
# changelog inside is not extended.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 PACKAGE.deb VERSION OUT_DIR" >&2; exit 2; }
deb=$1 version=$2 out=$3
old=$(dpkg-deb -f "$deb" Version)
name=$(dpkg-deb -f "$deb" Package)
arch=$(dpkg-deb -f "$deb" Architecture)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/deb-version.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -R "$deb" "$tmp/pkg"
control=$tmp/pkg/DEBIAN/control
sed -i -e "s/^Version: .*/Version: $version/" -e "/^[A-Z][A-Za-z-]*: /s/(= $old)/(= $version)/g" \
  "$control"
mkdir -p "$out"
dpkg-deb --root-owner-group -b "$tmp/pkg" "$out/${name}_${version}_$arch.deb" >/dev/null
