#!/usr/bin/env bash
# piuparts over this machine's program and library packages in a clean
# Debian 12 chroot: install and purge, and an upgrade from the previous
# version, served from a local repository.
#   piuparts.sh WORK_DIR PACKAGE.deb...
# WORK_DIR keeps the base tarball (mmdebstrap, minbase, made once from
# Debian's mirror) between runs. The previous version is the same packages
# under the version <version>~pre1 (tools/deb-version.sh: repacked, not
# built again), so that the upgrade runs over everything debian/ does now:
# the maintainer scripts, the group, the unit's restart. Each test's log is
# in WORK_DIR/logs.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 WORK_DIR PACKAGE.deb..." >&2; exit 2; }
work=$1; shift
src=$(cd "$(dirname "$0")/.." && pwd)
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=bookworm
arch=$(dpkg --print-architecture)
[ "$(id -u)" -eq 0 ] || { echo "piuparts needs root (chroots, mounts)" >&2; exit 1; }
mkdir -p "$work/logs"
work=$(cd "$work" && pwd)
debs=()
for deb in "$@"; do debs+=("$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"); done

# The base system: minbase and systemd, as every Debian 12 system that runs
# the service has (systemd would otherwise come and go with the packages,
# and piuparts would count the folders its own scripts make as theirs).
# Rebuilt when the mirror or the suite changes.
base=$work/$suite-systemd-$(echo "$mirror" | md5sum | cut -c1-8).tgz
if [ ! -s "$base" ]; then
  echo "piuparts: a $suite base tarball from $mirror" >&2
  mmdebstrap --mode=root --variant=minbase --include=systemd --quiet "$suite" "$base.tmp.tgz" \
    "$mirror"
  mv "$base.tmp.tgz" "$base"
fi

# The previous version, as a repository that apt in the chroot reads.
version=$(dpkg-deb -f "${debs[0]}" Version)
previous=${version}~pre1
repo=$work/repo
rm -rf "$repo"
for deb in "${debs[@]}"; do "$src/tools/deb-version.sh" "$deb" "$previous" "$repo"; done
(cd "$repo" && dpkg-scanpackages --multiversion . /dev/null >Packages 2>/dev/null)
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
for name in "${names[@]}"; do
  [ -f "$repo/${name}_${previous}_$arch.deb" ] || { echo "no $name $previous built" >&2; exit 1; }
done

# Install and purge, then install $previous from the repository, upgrade to
# the packages given, and purge.
log=$work/logs/piuparts.log
rm -f "$log"
echo "piuparts: ${names[*]}: install, purge, upgrade from $previous to $version" >&2
if ! piuparts -b "$base" -d "$suite" -m "$mirror" -l "$log" \
     --bindmount="$repo" --extra-repo="deb [trusted=yes] file://$repo ./" \
     "${debs[@]}" >/dev/null 2>&1; then
  grep -E -A12 '^[0-9]+m[0-9.]+s ERROR' "$log" | tail -n 60 >&2 || tail -n 40 "$log" >&2
  echo "piuparts failed; its log: $log" >&2
  exit 1
fi
for test in "Installation and purging test" "Installation, upgrade and purging tests"; do
  grep -q "PASS: $test" "$log" || { echo "piuparts ran no '$test' ($log)" >&2; exit 1; }
done
grep -E 'PASS: ' "$log" | sed 's/^[0-9]*m[0-9.]*s INFO: /piuparts: /' >&2
