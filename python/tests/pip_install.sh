#!/bin/sh
# pip_install.sh PYTHON CMAKE SOURCE TESTS clone|sdist: the package installed
# with pip into a fresh virtual environment, as a user would without network,
# then the Python tests run against the installed copy.
#   clone  pip install --no-build-isolation of a copy of the source tree
#   sdist  python3 -m build --no-isolation of that copy (an sdist, and a wheel
#          built from it), then pip install of the sdist
# The environment is a plain venv: its own pip and setuptools, and wheel
# from Debian's python3-wheel-whl. Only for the tests is Debian's
# dist-packages added after its own (pytest, Pillow, numpy).
set -eu
python=$1
cmake=$2
source=$3
tests=$4
mode=$5

skip() { echo "SKIP: $*"; exit 77; }
"$python" -c "import ensurepip" 2>/dev/null || skip "$python has no venv (Debian: python3-venv)"
wheels=/usr/share/python-wheels
ls "$wheels"/wheel-*.whl >/dev/null 2>&1 || skip "no $wheels/wheel-*.whl (Debian: python3-wheel-whl)"
if [ "$mode" = sdist ]; then
  "$python" -c "import build" 2>/dev/null || skip "$python has no build (Debian: python3-build)"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-pip.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The working tree as a clone has it: no build folders, no git metadata.
mkdir "$work/src"
tar -C "$source" --exclude=./build --exclude='./build-*' --exclude=./.git --exclude=./.cache \
  -cf - . | tar -C "$work/src" -xf -

export CMAKE="$cmake" CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_CACHE_DIR=1
unset PYTHONPATH
"$python" -m venv "$work/venv"
venv_python=$work/venv/bin/python
"$venv_python" -m pip install -q --find-links "$wheels" wheel

case $mode in
  clone)
    "$venv_python" -m pip install -q --no-build-isolation "$work/src" ;;
  sdist)
    "$python" -m build --no-isolation --outdir "$work/dist" "$work/src" >"$work/build.log" 2>&1 ||
      { cat "$work/build.log"; exit 1; }
    ls "$work/dist"
    ls "$work"/dist/pcd8544-*.whl >/dev/null
    "$venv_python" -m pip install -q --no-build-isolation "$work"/dist/pcd8544-*.tar.gz ;;
  *) echo "mode: clone or sdist" >&2; exit 2 ;;
esac

# Imported from the venv, not the tree, with typing data installed.
site=$("$venv_python" -c "import sysconfig; print(sysconfig.get_paths()['purelib'])")
cd "$work"
"$venv_python" - "$site" <<'PY'
import os, sys
import pcd8544
folder = os.path.dirname(pcd8544.__file__)
assert folder == os.path.join(sys.argv[1], "pcd8544"), folder
for name in ("py.typed", "_pcd8544.pyi", "luma.py"):
    assert os.path.exists(os.path.join(folder, name)), name
print("installed:", folder, pcd8544.BACKEND)
PY
echo /usr/lib/python3/dist-packages >"$site/zz_debian_dist_packages.pth"
sh "$tests/run_pytest.sh" "$venv_python" "$tests"
