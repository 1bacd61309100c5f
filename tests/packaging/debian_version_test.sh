#!/usr/bin/env bash
# The version of the Debian packages (debian/changelog's newest entry) and of
# the manual pages is the project's.
#   debian_version_test.sh SOURCE_DIR PROJECT_VERSION
set -euo pipefail
src=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# "pcd8544-rpi (1.0.0) unstable; urgency=medium"; a Debian revision
# (1.0.0-2) or a rebuild's suffix (1.0.0+b1) may follow the project's own.
entry=$(head -n1 "$src/debian/changelog")
package_version=$(sed -n 's/^pcd8544-rpi (\([^)]*\)) .*/\1/p' <<<"$entry")
[ -n "$package_version" ] || fail "debian/changelog starts with '$entry'"
upstream=${package_version%%[-+~]*}
[ "$upstream" = "$version" ] ||
  fail "debian/changelog is at $package_version, the project (CMakeLists.txt) at $version"

for page in "$src"/docs/man/*.1; do
  grep -q "^\.TH [^ ]* 1 [^ ]* \"pcd8544_rpi $version\"" "$page" ||
    fail "$page: its .TH line does not name pcd8544_rpi $version"
done
echo "debian/changelog $package_version and the manual pages agree with $version"
