#!/usr/bin/env bash
# Builds the Debian packages with dpkg-buildpackage, in a copy of the source
# tree, and collects them.
#   debian-build.sh ARCH OUT_DIR [VERSION]
# ARCH: a Debian architecture (amd64, arm64, armhf ...); another than the
# build machine's is cross-built (crossbuild-essential-ARCH, the build
# dependencies for ARCH through multiarch). VERSION: build the same source as
# that version (a changelog entry of its own above the newest), as for an
# upgrade test. The packages land in OUT_DIR, their debug symbols in
# OUT_DIR/dbgsym; the build's log in build/debian/ARCH.log.
# Build profiles: DEB_BUILD_PROFILES if set, else nocheck (`make test` runs
# the tests), and cross nocheck for a cross build. As root, the build
# dependencies are installed (apt-get build-dep); otherwise named.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 ARCH OUT_DIR [VERSION]" >&2; exit 2; }
arch=$1 out=$2 version=${3:-}
src=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
build_arch=$(dpkg --print-architecture)

profiles=${DEB_BUILD_PROFILES:-nocheck}
if [ "$arch" != "$build_arch" ] && [ -z "${DEB_BUILD_PROFILES:-}" ]; then
  profiles="cross nocheck"
fi
options=${DEB_BUILD_OPTIONS:-}
case " $profiles " in *" nocheck "*) options="$options nocheck" ;; esac

work=$src/build/debian/$arch${version:+-$version}
mkdir -p "$out" "$src/build/debian"
out=$(cd "$out" && pwd)
log=$work.log
# The tree as it stands, without builds and version control. The same tree
# (contents, names, modes; not times) with the same settings as the last
# successful build, whose packages are still in OUT_DIR, is not built again.
tree=$work.tar
excludes=(--exclude=./.git --exclude=./build --exclude='./build-*' --exclude='./obj-*'
          --exclude=./debian/.debhelper --exclude=./debian/tmp)
tar -C "$src" "${excludes[@]}" -cf "$tree" .
key=$({ tar -C "$src" "${excludes[@]}" --sort=name --mtime=@0 --owner=0 --group=0 \
          --numeric-owner -cf - . | md5sum; echo "$profiles $options $version"; } |
      md5sum | cut -c1-32)
if [ -z "$version" ] && [ "$(cat "$work.key" 2>/dev/null)" = "$key" ] &&
   [ -n "$(ls "$out"/pcd8544-rpi_*_"$arch".deb 2>/dev/null)" ]; then
  echo "debian-build: the $arch packages in $out are up to date" >&2
  rm -f "$tree"
  exit 0
fi
rm -rf "$work" "$work.key"
mkdir -p "$work/pcd8544-rpi"
tar -C "$work/pcd8544-rpi" -xf "$tree"
rm -f "$tree"

if [ -n "$version" ]; then
  changelog=$work/pcd8544-rpi/debian/changelog
  maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$changelog" | head -n1)
  { printf 'pcd8544-rpi (%s) unstable; urgency=medium\n\n' "$version"
    printf '  * The same source, built as %s.\n\n' "$version"
    printf ' -- %s  %s\n\n' "$maintainer" "$(date -R -d @"${SOURCE_DATE_EPOCH:-$(date +%s)}")"
    cat "$changelog"; } >"$changelog.new"
  mv "$changelog.new" "$changelog"
fi

cd "$work/pcd8544-rpi"
read -r -a profile_list <<<"$profiles"
# As root, apt resolves the build dependencies for ARCH; otherwise they are
# checked and named. dpkg-checkbuilddeps takes the build machine's
# pkg-config for the target's, but a cross build runs pkg-config:ARCH (its
# TRIPLET-pkg-config), so that one is checked apart.
if [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 build-dep -y -qq \
    --no-install-recommends -a "$arch" -P "${profiles// /,}" . >&2
else
  met=1
  dpkg-checkbuilddeps -a "$arch" -P "${profiles// /,}" || met=0
  if [ "$arch" != "$build_arch" ] &&
     ! dpkg-query -W -f='${Status}' "pkg-config:$arch" 2>/dev/null | grep -q 'install ok installed'; then
    echo "The $arch build runs pkg-config:$arch, which is not installed" >&2
    met=0
  fi
  if [ $met -eq 0 ]; then
    echo "Missing build dependencies: sudo apt-get update && sudo apt-get build-dep" \
         "--no-install-recommends -a $arch -P ${profiles// /,} ." >&2
    exit 1
  fi
fi

# The build machine's own build makes the source package too (.dsc and
# tarball beside the .changes, for lintian); cross builds are binary only.
what=-b
[ "$arch" != "$build_arch" ] || what=-F

echo "dpkg-buildpackage -a $arch (profiles: ${profile_list[*]}) in $work" >&2
if ! DEB_BUILD_OPTIONS="${options# } parallel=$jobs" \
     dpkg-buildpackage -us -uc "$what" -a "$arch" -P"${profiles// /,}" >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "dpkg-buildpackage failed for $arch; its log: $log" >&2
  exit 1
fi
mkdir -p "$out/dbgsym"
rm -f "$out"/*_"$arch".deb "$out"/dbgsym/*_"$arch".deb
for f in "$work"/*.deb; do
  case "$f" in
    *-dbgsym_*) cp "$f" "$out/dbgsym/" ;;
    *) cp "$f" "$out/" ;;
  esac
done
# The packages stay beside their .changes (and the source package) in
# build/debian too, for lintian.
echo "$key" >"$work.key"
