#!/usr/bin/env bash
# A program built as Debian builds its own: position-independent, full RELRO
# with immediate binding, stack protector, fortified libc calls, and (where
# the build kept its compiler switches, as -g does) stack-clash protection.
#   hardening_test.sh FILE...   programs, shared libraries, or .deb packages
#                               (every ELF file a package installs is checked)
# Each file is read with readelf, whatever its architecture, and also with
# hardening-check (devscripts) when that is installed. Control-flow
# protection is not asked for: Debian 12's start files lack its markers, so
# no program linked there can carry it.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM_OR_DEB..." >&2; exit 2; }
readelf=${READELF:-readelf}
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544_hardening.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0 file_failed=0
fail() {
  echo "FAIL: $1: $2" >&2
  failed=1 file_failed=1
}

check_elf() {
  local file=$1 name=$2 header dynamic symbols
  file_failed=0
  header=$("$readelf" -h -l -W "$file")
  dynamic=$("$readelf" -d -W "$file")
  symbols=$("$readelf" --dyn-syms -W "$file")
  local type
  type=$(sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p' <<<"$header")
  [ "$type" = DYN ] || fail "$name" "not position-independent (ELF type $type)"
  if ! grep -q 'Requesting program interpreter' <<<"$header"; then
    : # a shared library or module (no interpreter): PIE does not apply
  elif ! grep -Eq '\(FLAGS_1\).*PIE' <<<"$dynamic"; then
    fail "$name" "not linked as PIE"
  fi
  grep -q 'GNU_RELRO' <<<"$header" || fail "$name" "no RELRO segment"
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW|\(BIND_NOW\)' <<<"$dynamic" ||
    fail "$name" "no immediate binding (-z now)"
  grep -Eq ' __stack_chk_(fail|guard)' <<<"$symbols" || fail "$name" "no stack protector"
  grep -Eq ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "$name" "no fortified libc call"
  # The compiler's switches, where the debug information kept them.
  local producers
  producers=$("$readelf" --debug-dump=info "$file" 2>/dev/null | grep 'DW_AT_producer' |
              grep -F -- '-O' || true)
  if [ -n "$producers" ] && grep -v -F -- '-fstack-clash-protection' <<<"$producers" >/dev/null
  then
    fail "$name" "compiled without -fstack-clash-protection"
  fi
  if command -v hardening-check >/dev/null; then
    # (Its objdump cannot read other architectures' code; it says so, and
    # the one check that needs it, stack clash, stays "unknown".)
    local report status
    report=$(hardening-check --nocfprotection --quiet "$file" 2>&1) && status=0 || status=$?
    grep -v "can't disassemble" <<<"$report" | grep . >&2 || true
    [ "$status" -eq 0 ] || fail "$name" "hardening-check does not pass it"
  fi
  if [ $file_failed -eq 0 ]; then echo "hardened: $name"; fi
}

for arg in "$@"; do
  case "$arg" in
    *.deb)
      tree=$work/$(basename "$arg" .deb)
      dpkg-deb -x "$arg" "$tree"
      found=0
      while IFS= read -r -d '' file; do
        if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
          found=1
          check_elf "$file" "$(basename "$arg"):${file#"$tree"}"
        fi
      done < <(find "$tree" -type f ! -name '*.a' ! -name '*.o' -print0)
      [ $found -eq 1 ] || echo "no programs or shared libraries in $(basename "$arg")"
      ;;
    *) check_elf "$arg" "$arg" ;;
  esac
done
exit $failed
