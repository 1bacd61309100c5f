#!/bin/sh
# run_pytest.sh PYTHON TESTS [pytest arguments]: the Python tests, with a
# scratch folder of their own (removed afterwards) and none of the caller's
# emulated-panel settings. Nothing is written beside the sources: no
# bytecode, no pytest cache.
set -eu
python=$1
tests=$2
shift 2
if ! "$python" -c "import pytest" 2>/dev/null; then
  echo "SKIP: $python has no pytest (Debian: python3-pytest)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-python.XXXXXX")
trap 'rm -rf "$work"' EXIT
for name in $(env | sed -n 's/^\(PCD8544_EMU_[A-Z_]*\)=.*/\1/p'); do unset "$name"; done
export PCD8544_EMU_VIEW=never PYTHONDONTWRITEBYTECODE=1
cd "$work"
"$python" -m pytest -q -p no:cacheprovider --basetemp "$work/tmp" --rootdir "$tests" "$tests" "$@"
