#!/bin/sh
# pip_wheel_cross.sh PYTHON CMAKE SOURCE TESTS TARGET_PYTHON TOOLCHAIN PROCESSOR TRIPLET:
# a wheel for the Pi built on this machine, as a cross build would make one:
# python3 -m build --wheel with the target's sysconfig data (its module
# suffix and platform tag) and CMake on the toolchain file; the wheel
# installed by pip for the target's platform, and the Python tests run on it
# under qemu (TARGET_PYTHON, the target's interpreter). The module is built
# on the emulated backend, which the tests draw on.
set -eu
python=$1
cmake=$2
source=$3
tests=$4
target_python=$5
toolchain=$6
processor=$7
triplet=$8

skip() { echo "SKIP: $*"; exit 77; }
"$python" -c "import build" 2>/dev/null || skip "$python has no build (Debian: python3-build)"
"$python" -c "import wheel" 2>/dev/null || skip "$python has no wheel (Debian: python3-wheel)"
"$python" -c "import ensurepip" 2>/dev/null || skip "$python has no venv (Debian: python3-venv)"
sysconfig_name=_sysconfigdata__$triplet
"$python" -c "import importlib, sys; importlib.import_module(sys.argv[1])" "$sysconfig_name" 2>/dev/null ||
  skip "no $sysconfig_name for $triplet (Debian: libpython3-dev for the target)"

work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-pip-cross.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
tar -C "$source" --exclude=./build --exclude='./build-*' --exclude=./.git --exclude=./.cache \
  -cf - . | tar -C "$work/src" -xf -

export CMAKE="$cmake" CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_CACHE_DIR=1
unset PYTHONPATH
_PYTHON_HOST_PLATFORM=linux-$processor _PYTHON_SYSCONFIGDATA_NAME=$sysconfig_name \
  PCD8544_GPIO_BACKEND=emulated PCD8544_CMAKE_ARGS="-DCMAKE_TOOLCHAIN_FILE=$toolchain" \
  "$python" -m build --wheel --no-isolation --outdir "$work/dist" "$work/src" \
  >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
wheel_file=$(ls "$work"/dist/pcd8544-*-linux_"$processor".whl)
echo "built $(basename "$wheel_file")"

# pip of this machine installs it for the target, into a folder of its own.
"$python" -m venv "$work/venv"
version=$("$python" -c "import sys; print('%d.%d' % sys.version_info[:2])")
abi=cp$(echo "$version" | tr -d .)
"$work/venv/bin/python" -m pip install -q --no-deps --only-binary=:all: --target "$work/site" \
  --platform "linux_$processor" --python-version "$version" --implementation cp --abi "$abi" \
  "$wheel_file"

cd "$work"
PYTHONPATH=$work/site "$target_python" -c "import pcd8544, sys; print('imported', pcd8544.__file__, \
pcd8544.BACKEND); sys.exit(not pcd8544.__file__.startswith('$work/site/'))"
PYTHONPATH=$work/site PCD8544_PYTHON=$target_python sh "$tests/run_pytest.sh" "$target_python" "$tests"
