#!/bin/sh
# check_types.sh PYTHON SOURCE BUILT mypy|stubs: the package's type hints.
#   mypy   mypy --strict over the examples and tests/typing/every_call.py
#          (every call of the package), against the stubs in SOURCE/python
#   stubs  mypy's stubtest: the stubs against the module as built (BUILT,
#          the folder holding pcd8544/), name for name, so a call added to
#          the module without its stub fails here; and every_call.py's
#          calls run on the emulated panel, so that what the stubs promise
#          also works
# Everything mypy writes stays in a scratch folder of its own.
set -eu
python=$1
source=$2
built=$3
mode=$4
"$python" -c "import mypy" 2>/dev/null || { echo "SKIP: $python has no mypy (Debian: mypy)"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-types.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
config=$source/pyproject.toml
every_call=$source/python/tests/typing/every_call.py
export MYPYPATH="$source/python" PYTHONDONTWRITEBYTECODE=1
unset PYTHONPATH
case $mode in
  mypy)
    "$python" -m mypy --strict --config-file "$config" --cache-dir "$work/cache" \
      "$every_call" "$source"/python/examples/*.py ;;
  stubs)
    PYTHONPATH=$built "$python" -m mypy.stubtest --mypy-config-file "$config" \
      --allowlist "$source/python/tests/typing/stubtest_allowlist.txt" pcd8544
    # The calls without the ones that are wrong on purpose.
    sed '/^# Wrong on purpose/,$d' "$every_call" >"$work/every_call_runs.py"
    PYTHONPATH=$built PCD8544_EMU_VIEW=never PCD8544_EMU_NO_SLEEP=1 \
      "$python" "$work/every_call_runs.py"
    echo "every_call.py ran" ;;
  *) echo "mode: mypy or stubs" >&2; exit 2 ;;
esac
