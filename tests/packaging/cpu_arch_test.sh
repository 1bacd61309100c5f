#!/usr/bin/env bash
# Our own objects in an armhf build are ARMv6 with VFP, hard float, so that
# they run on the ARM1176 of the Pi 1 and Zero: every object must say so in
# its ARM attributes.
#   cpu_arch_test.sh READELF FILE...   (object files or static libraries)
set -euo pipefail
readelf=$1
shift
for file in "$@"; do
  attributes=$("$readelf" -A "$file")
  archs=$(grep -E '^ *Tag_CPU_arch:' <<<"$attributes" | sort -u | sed 's/^ *//')
  if [ "$archs" != "Tag_CPU_arch: v6" ]; then
    echo "FAIL: $file is not (only) ARMv6: ${archs:-no Tag_CPU_arch}" >&2
    exit 1
  fi
  if grep -q 'Tag_THUMB_ISA_use: Thumb-2' <<<"$attributes"; then
    echo "FAIL: $file uses Thumb-2, which the ARM1176 lacks" >&2
    exit 1
  fi
  grep -q 'Tag_ABI_VFP_args: VFP registers' <<<"$attributes" ||
    { echo "FAIL: $file does not pass floats in VFP registers (armhf)" >&2; exit 1; }
done
echo "ARMv6 hard float: $*"
