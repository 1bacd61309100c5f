#!/usr/bin/env bash
# tools/deps.sh against stand-ins for dpkg, dpkg-query, dpkg-checkbuilddeps,
# apt-get and id on an amd64 machine: what each target asks for, the one
# command line a user is given, what root does, and which architecture's
# package counts as installed.
#   deps_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A copy of the script in a tree of its own (deps.sh finds debian/ beside it).
mkdir -p "$work/tree/tools" "$work/tree/debian" "$work/bin"
cp "$src/tools/deps.sh" "$work/tree/tools/"
touch "$work/tree/debian/control"
# The machine: $work/installed holds "PACKAGE ARCH" lines, $work/foreign the
# foreign architectures, $work/builddeps-ok the architectures whose build
# dependencies are met; $work/log what was run.
cat >"$work/bin/dpkg" <<'FAKE'
#!/bin/bash
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$FAKE/foreign" ;;
  --add-architecture) echo "dpkg --add-architecture $2" >>"$FAKE/log"; echo "$2" >>"$FAKE/foreign" ;;
  *) exit 2 ;;
esac
FAKE
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/bash
# dpkg-query -W -f=FORMAT PACKAGE[:ARCH]
format=${2#-f=} package=${3%%:*} arch=
case $3 in *:*) arch=${3#*:} ;; esac
found=1
while read -r name a; do
  [ "$name" = "$package" ] || continue
  [ -z "$arch" ] || [ "$a" = "$arch" ] || continue
  line=${format//'${Architecture}'/$a}
  printf '%b' "${line//'${Status}'/install ok installed}"
  found=0
done <"$FAKE/installed"
exit $found
FAKE
cat >"$work/bin/dpkg-checkbuilddeps" <<'FAKE'
#!/bin/bash
# dpkg-checkbuilddeps -a ARCH -P PROFILES CONTROL
grep -qx "$2" "$FAKE/builddeps-ok"
FAKE
printf '#!/bin/sh\necho "apt-get $*" >>"$FAKE/log"\n' >"$work/bin/apt-get"
printf '#!/bin/sh\necho "$FAKE_UID"\n' >"$work/bin/id"
chmod +x "$work"/bin/*

# run UID INSTALLED FOREIGN BUILDDEPS_OK ARGS...: deps.sh's status, its
# standard error in $work/err, the commands it ran in $work/log.
run() {
  local uid=$1
  printf '%s\n' "$2" >"$work/installed"
  printf '%s\n' "$3" >"$work/foreign"
  printf '%s\n' "$4" >"$work/builddeps-ok"
  : >"$work/log"
  shift 4
  status=0
  (cd "$work/tree" && FAKE=$work FAKE_UID=$uid PATH="$work/bin:$PATH" tools/deps.sh "$@") \
    >"$work/out" 2>"$work/err" || status=$?
  [ ! -s "$work/out" ] || fail "deps.sh $*: printed on standard output: $(cat "$work/out")"
}
run_packages="cmake make g++ pkg-config libpng-dev libgif-dev libgpiod-dev"
all_installed() {  # ARCH PACKAGE...: one line each
  local arch=$1
  shift
  printf "%s $arch\n" "$@"
}

# make run, as a user with nothing installed: the program's packages alone,
# after apt-get update (apt may have no lists yet), in one line.
run 1000 "" "" "" --run
[ $status -eq 1 ] || fail "--run with nothing installed: status $status"
expected="Missing packages; install them with: sudo apt-get update && sudo apt-get install --no-install-recommends $run_packages"
[ "$(cat "$work/err")" = "$expected" ] || fail "--run printed:"$'\n'"$(cat "$work/err")"

# make test adds the suites' packages, systemd-analyze's and groff's among them.
# Arch-all packages count; a foreign architecture's copy does not
# (libgif-dev:arm64 is no libgif-dev).
installed="$(all_installed amd64 cmake make g++ pkg-config libpng-dev libgpiod-dev)
libgif-dev arm64
python3-pytest all
"
run 1000 "$installed" "arm64" "" --run
[ $status -eq 1 ] && grep -q 'install --no-install-recommends libgif-dev$' "$work/err" ||
  fail "a foreign libgif-dev counted as installed:"$'\n'"$(cat "$work/err")"
run 1000 "$installed" "arm64" ""
line=$(cat "$work/err")
for p in libgif-dev libgtest-dev libgmock-dev libbenchmark-dev pybind11-dev tmux systemd groff-base \
         gcc-arm-linux-gnueabi libc6-dev-armel-cross; do
  grep -qw -- "$p" <<<"$line" || fail "make test's packages lack $p: $line"
done
for p in cmake libpng-dev python3-pytest; do
  ! grep -qw -- "$p" <<<"$line" || fail "$p is installed yet asked for: $line"
done
run 1000 "$installed
libgif-dev amd64
" "" "" --run
[ $status -eq 0 ] && [ ! -s "$work/err" ] || fail "--run with everything there: status $status, $(cat "$work/err")"

# make format: clang-format alone.
run 1000 "" "" "" --dev
grep -q 'install --no-install-recommends clang-format$' "$work/err" ||
  fail "--dev printed: $(cat "$work/err")"

# make packages as a user: the missing architecture, the packages, and the
# build dependencies of every architecture not met, in one line. armhf has
# its libraries but not pkg-config:armhf, which a cross build runs.
installed="$(all_installed all debhelper dh-python lintian devscripts)
$(all_installed amd64 dpkg-dev groff-base crossbuild-essential-armhf pkg-config)
"
run 1000 "$installed" "armhf" "$(printf 'amd64\narmhf\n')" --packages amd64 arm64 armhf
[ $status -eq 1 ] || fail "--packages: status $status"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "--packages printed more than one line:"$'\n'"$(cat "$work/err")"
expected="Missing packages; install them with: sudo dpkg --add-architecture arm64 && sudo apt-get update"
expected+=" && sudo apt-get install --no-install-recommends crossbuild-essential-arm64"
expected+=" && sudo apt-get build-dep --no-install-recommends -a arm64 -P cross,nocheck ."
expected+=" && sudo apt-get build-dep --no-install-recommends -a armhf -P cross,nocheck ."
[ "$(cat "$work/err")" = "$expected" ] || fail "--packages printed:"$'\n'"$(cat "$work/err")"
run 1000 "$installed
pkg-config armhf
crossbuild-essential-arm64 amd64
pkg-config arm64
" "$(printf 'armhf\narm64\n')" "$(printf 'amd64\narm64\narmhf\n')" --packages amd64 arm64 armhf
[ $status -eq 0 ] && [ ! -s "$work/err" ] || fail "--packages with all there: $(cat "$work/err")"

# An architecture to add, every package there: apt's lists follow it.
installed=$(printf '%s amd64\n' $run_packages libgtest-dev libgmock-dev libbenchmark-dev pybind11-dev \
  python3-pybind11 python3-dev python3-pytest python3-pil python3-numpy python3-venv python3-setuptools \
  python3-wheel python3-wheel-whl python3-build mypy python3-luma.core tmux systemd groff-base libfreetype-dev \
  gcc-arm-linux-gnueabi libc6-dev-armel-cross mmdebstrap device-tree-compiler cpio python3 g++-arm-linux-gnueabi)
run 1000 "$installed" "" "" --pi-spi
expected="Missing packages; install them with: sudo dpkg --add-architecture armel && sudo apt-get update"
[ $status -eq 1 ] && [ "$(cat "$work/err")" = "$expected" ] || fail "--pi-spi without armel printed:"$'\n'"$(cat "$work/err")"

# As root: a foreign architecture is added and said, apt's lists are brought
# up to date, the missing packages installed.
run 0 "" "" "" --cross
grep -q "^Adding the arm64 architecture" "$work/err" && grep -q "^Adding the armhf architecture" "$work/err" ||
  fail "root --cross did not say it adds the architectures:"$'\n'"$(cat "$work/err")"
grep -qx "dpkg --add-architecture arm64" "$work/log" || fail "root --cross: $(cat "$work/log")"
[ "$(grep -n '^apt-get' "$work/log" | head -1 | cut -d: -f2-)" = "apt-get -o DPkg::Lock::Timeout=600 update -qq" ] ||
  fail "root --cross: apt-get update did not come first: $(cat "$work/log")"
grep -q "install -y -qq --no-install-recommends .*libpng-dev:arm64" "$work/log" ||
  fail "root --cross installed: $(cat "$work/log")"
# An architecture added with all its packages there still updates apt's
# lists (apt-get build-dep for it follows).
run 0 "$installed" "armhf" "" --packages amd64 armhf arm64
grep -q "^Adding the arm64 architecture" "$work/err" && grep -q "update" "$work/log" ||
  fail "root --packages: $(cat "$work/err") $(cat "$work/log")"
echo "deps.sh: ok"

# tools/debian-build.sh as a user, for arm64 where dpkg-checkbuilddeps is
# content with this machine's pkg-config: it stops, naming pkg-config:arm64,
# before dpkg-buildpackage.
cp "$src/tools/debian-build.sh" "$work/tree/tools/"
printf '#!/bin/sh\necho "dpkg-buildpackage $*" >>"$FAKE/log"\n' >"$work/bin/dpkg-buildpackage"
chmod +x "$work/bin/dpkg-buildpackage"
printf 'pkg-config amd64\n' >"$work/installed"
printf 'arm64\n' >"$work/builddeps-ok"
: >"$work/log"
status=0
(cd "$work/tree" && FAKE=$work FAKE_UID=1000 PATH="$work/bin:$PATH" tools/debian-build.sh arm64 "$work/out-debs") \
  >"$work/out" 2>"$work/err" || status=$?
[ $status -eq 1 ] && ! grep -q dpkg-buildpackage "$work/log" ||
  fail "debian-build.sh arm64 without pkg-config:arm64: status $status, ran: $(cat "$work/log")"
grep -q "pkg-config:arm64" "$work/err" && grep -q "sudo apt-get build-dep --no-install-recommends -a arm64 -P cross,nocheck ." "$work/err" ||
  fail "debian-build.sh arm64 said:"$'\n'"$(cat "$work/err")"
echo "debian-build.sh: ok"
