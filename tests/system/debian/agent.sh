#!/bin/bash
# The checks made inside the booted Debian system, one set per boot
# (pcd8544test.phase=N on the kernel's command line). Each writes PASS, FAIL,
# SKIP or INFO lines to out/phaseN/results.txt on the test disk, with the
# evidence beside it, then DONE, and powers the machine off.
#   boot 1: install the package, enable the service, check it, record the
#           kernel's trace of its pin writes, prove a broken unit is caught,
#           upgrade to a newer version while it runs (over a local drop-in)
#   boot 2: no chip at boot (pcd8544test.chip=late): the enabled service fails
#           once and waits, without a loop; the chip, labelled pinctrl-rp1
#           as on the Pi 5, comes after pcd8544test.chipdelay seconds behind
#           another chip and the service starts by itself; the trace again,
#           then with pinctrl-rp1 as gpiochip0; remove, purge, nothing left
# Every wait has a time limit and, when it runs out, a FAIL line naming it.
set -uo pipefail
export LC_ALL=C PATH=/usr/sbin:/usr/bin:/sbin:/bin

disk=/mnt/test
phase=$(sed -n 's/.*pcd8544test\.phase=\([0-9]*\).*/\1/p' /proc/cmdline)
broken=$(sed -n 's/.*pcd8544test\.break=\([a-z]*\).*/\1/p' /proc/cmdline)
out=$disk/out/phase$phase
mkdir -p "$out"
results=$out/results.txt
: >"$results"
exec >>"$out/agent.log" 2>&1
set -x

unit=pcd8544_rpi.service
package=pcd8544-rpi
chip_label=pinctrl-bcm2711
[ "$phase" = 2 ] && chip_label=pinctrl-rp1
# BCM lines of wiringPi pins 0-4: SCLK, DIN, D/C, SCE, RES.
lines=(17 18 27 22 23)

pass() { echo "PASS $*" >>"$results"; }
fail() { echo "FAIL $*" >>"$results"; }
info() { echo "INFO $*" >>"$results"; }
# check DESCRIPTION COMMAND...: PASS or FAIL, the command's words in the log.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
  journalctl -b -u "$unit" -o cat --no-pager >"$out/journal.txt"
  echo DONE >>"$results"
  sync
  systemctl poweroff
  exit 0
}

# The header chip: its gpiochip name and its first global GPIO number.
chip_dev() {
  gpiodetect | sed -n "s/^\(gpiochip[0-9]*\) \[$chip_label\].*/\1/p" | head -n1
}
chip_base() {
  local d
  for d in /sys/class/gpio/gpiochip*; do
    [ "$(cat "$d/label")" = "$chip_label" ] && cat "$d/base" && return
  done
  return 1
}

# The service is up as it should be: running, not restarted, as a dynamic
# unprivileged user in the gpio group, without capabilities, NoNewPrivs and
# seccomp on. Says why not on standard output.
service_ok() {
  local state pid status uid gid
  state=$(systemctl show -p ActiveState --value "$unit")
  if [ "$state" != active ]; then
    echo "not running: $(systemctl show -p ActiveState,SubState,Result,ExecMainStatus "$unit" | tr '\n' ' ')"
    return 1
  fi
  pid=$(systemctl show -p MainPID --value "$unit")
  status=/proc/$pid/status
  [ "$pid" -gt 0 ] && [ -r "$status" ] || { echo "no main process"; return 1; }
  uid=$(awk '/^Uid:/ {print $3}' "$status")
  gid=$(getent group gpio | cut -d: -f3)
  # systemd's dynamic users are 61184-65519.
  [ "$uid" -ge 61184 ] && [ "$uid" -le 65519 ] || { echo "runs as uid $uid"; return 1; }
  [ -n "$gid" ] && grep -qE "^Groups:.*\b$gid\b" "$status" || { echo "not in group gpio"; return 1; }
  grep -qE '^CapEff:\s*0+$' "$status" || { echo "has capabilities: $(grep ^Cap "$status")"; return 1; }
  grep -qE '^CapPrm:\s*0+$' "$status" || { echo "permitted capabilities"; return 1; }
  grep -qE '^NoNewPrivs:\s*1$' "$status" || { echo "NoNewPrivs is off"; return 1; }
  grep -qE '^Seccomp:\s*2$' "$status" || { echo "no seccomp filter"; return 1; }
  echo "pid $pid uid $uid gid gpio=$gid $(grep -E '^(CapEff|NoNewPrivs|Seccomp):' "$status" | tr -s '\t\n' '  ')"
}

# The five lines are held by the program, as outputs.
lines_held() {
  local chip line row
  chip=$(chip_dev)
  gpioinfo "$chip" >"$out/gpioinfo.txt" 2>&1 || return 1
  for line in "${lines[@]}"; do
    row=$(grep -E "^\s+line\s+$line:" "$out/gpioinfo.txt")
    echo "$row"
    [[ $row == *'"pcd8544_rpi"'*output*used* ]] || return 1
  done
}
lines_free() {
  local chip line
  chip=$(chip_dev)
  gpioinfo "$chip" >"$out/gpioinfo-after.txt" 2>&1 || return 1
  for line in "${lines[@]}"; do
    grep -E "^\s+line\s+$line:" "$out/gpioinfo-after.txt" | grep -q 'unused' || return 1
  done
}

devices_are() {
  local want=$1 dev got
  for dev in /dev/gpiochip*; do
    got=$(stat -c '%G %a' "$dev")
    echo "$dev $got"
    [ "$got" = "$want" ] || return 1
  done
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds; if the
# time runs out, a FAIL line says which wait it was.
wait_for() {
  local limit=$1 what=$2 start=$SECONDS
  shift 2
  until "$@"; do
    if [ $((SECONDS - start)) -ge "$limit" ]; then
      fail "waited ${limit}s in vain for $what"
      return 1
    fi
    sleep 0.2
  done
}

main_pid() { systemctl show -p MainPID --value "$unit"; }
is_active() { [ "$(systemctl show -p ActiveState --value "$unit")" = active ] && [ "$(main_pid)" -gt 0 ]; }
wait_active() { wait_for "$1" "the service to be active" is_active; }
# Running, in a process other than $1.
is_active_anew() { is_active && [ "$(main_pid)" != "$1" ]; }
nrestarts() { systemctl show -p NRestarts --value "$unit"; }

# The program has logged at least $1 temperature lines (one a status cycle,
# each after a whole frame) from its current process.
has_cycles() {
  [ "$(journalctl -b _PID="$(main_pid)" -o cat --no-pager 2>/dev/null | grep -c '^temp: ')" -ge "$1" ]
}

# Sleeping between frames (in delay()), so that a trace stopped now holds no
# frame cut short.
is_sleeping() {
  case $(cat "/proc/$(main_pid)/wchan" 2>/dev/null) in
    *nanosleep*) return 0 ;;
  esac
  return 1
}

# Records every pin write from the first line request on, from trace_start
# to trace_stop NAME (out/NAME.txt, with the chip's base in NAME.base).
trace=/sys/kernel/tracing
trace_start() {
  mountpoint -q $trace || mount -t tracefs tracefs $trace
  echo 32768 >$trace/buffer_size_kb
  echo >$trace/trace
  echo 1 >$trace/events/gpio/gpio_value/enable
  echo 1 >$trace/tracing_on
}
trace_stop() {
  echo 0 >$trace/tracing_on
  cp $trace/trace "$out/$1.txt"
  chip_base >"$out/$1.base"
  echo 0 >$trace/events/gpio/gpio_value/enable
  echo 1408 >$trace/buffer_size_kb
}
# Two status cycles and more into the trace, ended between frames.
trace_frames() {
  wait_for 120 "three status cycles of the program" has_cycles 3
  wait_for 20 "the program to sleep between frames" is_sleeping ||
    info "the trace may end in a frame"
  trace_stop "$1"
}

# Simulated chips, each a gpio-sim device of one bank: NAME LABEL LINES.
sim=/sys/kernel/config/gpio-sim
make_chip() {
  mkdir "$sim/$1" "$sim/$1/bank0" || return 1
  echo "$2" >"$sim/$1/bank0/label"
  echo "$3" >"$sim/$1/bank0/num_lines"
  echo 1 >"$sim/$1/live"
  echo "$(cat "$sim/$1/bank0/chip_name") [$2] ($3 lines)"
}
remove_chip() {
  echo 0 >"$sim/$1/live"
  rmdir "$sim/$1/bank0" "$sim/$1"
}
uptime_ms() { awk '{printf "%d", $1 * 1000}' /proc/uptime; }

# The upgrade to the newer build of the same source while the service runs,
# over a drop-in of the administrator's own: one restart onto the new
# program, no failure, the drop-in kept and still in force.
upgrade() {
  local new=$1 dropin=/etc/systemd/system/$unit.d/local.conf
  mkdir -p "${dropin%/*}"
  printf '# A local change, kept over upgrades.\n[Service]\nNice=7\n' >"$dropin"
  cp "$dropin" "$out/local.conf"
  systemctl daemon-reload
  systemctl restart "$unit"
  wait_active 30 || return
  local old_pid old_ino old_restarts old_version cursor
  old_pid=$(main_pid)
  old_ino=$(stat -L -c %i "/proc/$old_pid/exe")
  old_restarts=$(nrestarts)
  old_version=$(dpkg-query -W -f='${Version}' "$package")
  cursor=$(journalctl -q -n 0 --show-cursor | sed -n 's/^-- cursor: //p')
  check "dpkg -i $(basename "$new"): upgrade from $old_version while the service runs" dpkg -i "$new"
  wait_for 60 "the service to run a new process after the upgrade" is_active_anew "$old_pid" || return
  local pid ino version
  pid=$(main_pid)
  ino=$(stat -L -c %i "/proc/$pid/exe")
  version=$(dpkg-query -W -f='${Version}' "$package")
  check "the package is at $version now" test "${package}_${version}_amd64.deb" = "$(basename "$new")"
  check "the service runs the new program ($(readlink "/proc/$pid/exe"), inode $old_ino, now $ino)" \
    test "$ino" != "$old_ino" -a "$(readlink "/proc/$pid/exe")" = /usr/bin/pcd8544_rpi
  # systemd's own lines about the unit (the program's are its own business:
  # this machine has no thermal zone to read).
  journalctl --after-cursor="$cursor" -u "$unit" -o short --no-pager >"$out/journal-upgrade.txt"
  local stops starts failures
  stops=$(grep -c 'systemd\[1\]: Stopping ' "$out/journal-upgrade.txt")
  starts=$(grep -c 'systemd\[1\]: Started ' "$out/journal-upgrade.txt")
  check "the upgrade restarted it once (the journal: $stops stop, $starts start)" test "$stops" = 1 -a "$starts" = 1
  failures=$(grep -E 'systemd\[1\]: .*([Ff]ail|status=[1-9]|code=(killed|dumped))' "$out/journal-upgrade.txt")
  check "no failure in the journal since the upgrade${failures:+: $failures}" test -z "$failures"
  check "no restart of its own" test "$(nrestarts)" = "$old_restarts"
  check "the local drop-in is kept and in force (Nice=$(systemctl show -p Nice --value "$unit"), the process at $(ps -o ni= -p "$pid" | tr -d ' '))" \
    bash -c "cmp -s '$dropin' '$out/local.conf' && [ \"\$(ps -o ni= -p $pid | tr -d ' ')\" = 7 ]"
  check "the new service runs unprivileged: $(service_ok)" service_ok
  rm -r "${dropin%/*}"
  systemctl daemon-reload
}

systemctl is-system-running --wait >/dev/null
info "boot $phase: $(uname -r), system $(systemctl is-system-running)"

chip=$(chip_dev)
if [ -z "$chip" ] && [ "$phase" = 1 ]; then
  fail "no GPIO chip labelled $chip_label (gpio-sim-bank.service: $(systemctl is-active gpio-sim-bank.service))"
  finish
fi

if [ "$phase" = 1 ]; then
  info "$chip: $(gpiodetect | grep "$chip_label")"
  check "plain Debian: /dev/gpiochip* are root's alone before the package" devices_are "root 600"
  check "plain Debian: no gpio group before the package" bash -c '! getent group gpio'

  check "dpkg -i $package" dpkg -i "$disk"/debs/${package}_*.deb
  dpkg -L "$package" >"$out/files.txt"
  check "the package made the gpio group" getent group gpio
  check "the package's udev rule gave /dev/gpiochip* to gpio, 0660" devices_are "gpio 660"
  check "docs in /usr/share/doc/$package, with a copyright file" \
    test -f "/usr/share/doc/$package/copyright" -a -f "/usr/share/doc/$package/hardware.md"
  check "the unit is installed, not enabled" bash -c "[ \"\$(systemctl is-enabled $unit)\" = disabled ]"

  if [ "$broken" = group ]; then
    # Asked for: the failure the plain system had, a group that is not there.
    mkdir -p /etc/systemd/system/$unit.d
    printf '[Service]\nSupplementaryGroups=pcd8544-no-such-group\n' >/etc/systemd/system/$unit.d/broken.conf
    systemctl daemon-reload
    info "the unit is broken on purpose (SupplementaryGroups of a missing group)"
  fi

  # Record every pin write from the first line request on.
  trace_start
  check "systemctl enable --now" systemctl enable --now "$unit"
  wait_active 30
  trace_frames trace

  first_pid=$(main_pid)
  check "the service runs unprivileged: $(service_ok)" service_ok
  check "it holds the five lines: $(lines_held | tr -s ' \t\n' '   ')" lines_held
  sleep 3
  check "it stays up (same process, no restart)" bash -c "[ $first_pid -gt 0 ] && [ \"\$(systemctl show -p MainPID --value $unit)\" = $first_pid ] && [ \"\$(systemctl show -p NRestarts --value $unit)\" = 0 ]"
  journalctl -b -u "$unit" -o cat --no-pager >"$out/journal.txt"
  check "the journal carries the program's lines" bash -c \
    "grep -qx 'Raspberry Pi PCD8544 sysinfo display' '$out/journal.txt' && grep -q '^temp: ' '$out/journal.txt'"

  # The check above must see a unit that cannot start: the group it asks
  # for missing, as on plain Debian before the package.
  if [ "$broken" != group ]; then
    mkdir -p /run/systemd/system/$unit.d
    printf '[Service]\nSupplementaryGroups=pcd8544-no-such-group\n' >/run/systemd/system/$unit.d/broken.conf
    systemctl daemon-reload
    systemctl restart "$unit"
    wait_for 30 "the broken unit to fail" bash -c \
      "[ \"\$(systemctl show -p ExecMainStatus --value $unit)\" = 216 ]"
    if why=$(service_ok); then
      fail "a unit that cannot start was taken for a running one ($why)"
    elif [[ $why == 'not running'* ]]; then
      pass "a unit that cannot start is seen as failed ($why)"
    else
      fail "a unit that cannot start failed the check for another reason: $why"
    fi
    rm -r /run/systemd/system/$unit.d
    systemctl daemon-reload
    systemctl reset-failed "$unit"
    systemctl restart "$unit"
    wait_active 10
    check "and up again once it can: $(service_ok)" service_ok
  fi

  python_deb=$(ls "$disk"/debs/python3-pcd8544*.deb 2>/dev/null | head -n1)
  if [ -n "$python_deb" ]; then
    check "dpkg -i $(basename "$python_deb")" dpkg -i "$python_deb"
    check "python3 -c 'import pcd8544'" python3 -c "import pcd8544"
  else
    echo "SKIP python3-pcd8544: no such package was built" >>"$results"
  fi

  upgrade_deb=$(ls "$disk"/upgrade/${package}_*.deb 2>/dev/null | head -n1)
  if [ -n "$upgrade_deb" ]; then
    upgrade "$upgrade_deb"
  else
    fail "no newer package on the test disk to upgrade to"
  fi
  dpkg -L "$package" >"$out/files.txt"
  finish
fi

if [ "$phase" = 2 ]; then
  # Boot without the chip: the service's start at boot fails, says why,
  # and is not retried in a loop.
  wait_for 60 "the service's start at boot to end" bash -c \
    "[ \"\$(systemctl show -p ActiveState --value $unit)\" = failed ]"
  journalctl -b -u "$unit" -o cat --no-pager >"$out/journal-nochip.txt"
  why=$(grep -m1 'no GPIO chip of the 40-pin header' "$out/journal-nochip.txt")
  check "without its chip the service failed at boot and says why: $why" test -n "$why"
  restarts=$(nrestarts)
  starts=$(grep -c '^Starting ' "$out/journal-nochip.txt")
  # A retry on the unit's timer would come within RestartSec (5 s): three of
  # those without one show there is no loop.
  sleep 15
  journalctl -b -u "$unit" -o cat --no-pager >"$out/journal-nochip.txt"
  more_starts=$(($(grep -c '^Starting ' "$out/journal-nochip.txt") - starts))
  more_restarts=$(($(nrestarts) - restarts))
  check "and waits, no loop: in 15 s $more_restarts restarts, $more_starts starts" \
    test "$more_restarts" = 0 -a "$more_starts" = 0

  delay=$(sed -n 's/.*pcd8544test\.chipdelay=\([0-9]*\).*/\1/p' /proc/cmdline)
  while [ "$(uptime_ms)" -lt $((${delay:-0} * 1000)) ]; do sleep 1; done
  trace_start
  info "$(uptime_ms) ms after boot, the chips appear: $(make_chip first gpio-brcmstb@107d508500 32), $(make_chip rp1 $chip_label 54)"
  arrived=$(uptime_ms)
  wait_for 60 "the service to start once its chip appeared" is_active
  started=$(($(systemctl show -p ExecMainStartTimestampMonotonic --value "$unit") / 1000))
  check "the service started $((started - arrived)) ms after its chip appeared" test $((started - arrived)) -lt 20000
  check "it found $chip_label by its label as $(chip_dev), not gpiochip0" test "$(chip_dev)" = gpiochip1
  trace_frames trace-late
  check "the service runs: $(service_ok)" service_ok
  check "with no restart" test "$(nrestarts)" = 0
  check "holding the five lines" lines_held
  check "logging to the journal" bash -c "journalctl -b -u $unit -o cat --no-pager | grep -q '^temp: '"

  # Installing again where the group and the rule are there already, as on
  # Raspberry Pi OS: harmless, and the running service takes the new program.
  deb=$(ls "$disk"/upgrade/${package}_*.deb "$disk"/debs/${package}_*.deb 2>/dev/null | head -n1)
  pid=$(main_pid)
  check "dpkg -i again over the existing gpio group" dpkg -i "$deb"
  wait_for 60 "the service to run a new process after dpkg -i" is_active_anew "$pid"
  check "the service runs on: $(service_ok)" service_ok
  check "still one gpio group" bash -c "[ \"\$(grep -c '^gpio:' /etc/group)\" = 1 ]"

  # Stopped between frames: the program blanks the panel and powers it
  # down before it ends (the trace from the stop on, checked on the host).
  wait_for 20 "the program to sleep between frames" is_sleeping ||
    info "the stop may come in a frame"
  trace_start
  systemctl stop "$unit"
  trace_stop trace-stop

  # pinctrl-rp1 as the only chip, gpiochip0, as newer kernels have it: the
  # service starts by itself again when it appears.
  remove_chip rp1
  remove_chip first
  trace_start
  info "the chip again, alone: $(make_chip rp1 $chip_label 54)"
  wait_for 60 "the service to start once its chip appeared again" is_active
  check "it found $chip_label by its label as $(chip_dev)" test "$(chip_dev)" = gpiochip0
  trace_frames trace-chip0
  check "the service runs: $(service_ok)" service_ok
  check "holding the five lines" lines_held

  if dpkg -s python3-pcd8544 >/dev/null 2>&1; then
    check "dpkg -r python3-pcd8544" dpkg -r python3-pcd8544
  fi
  check "dpkg -r $package" dpkg -r "$package"
  check "the service is stopped" bash -c "! systemctl is-active -q $unit"
  check "the lines are free" lines_free
  check "/dev/gpiochip* are root's again" devices_are "root 600"
  check "dpkg --purge $package" dpkg --purge "$package"
  left=$(grep -v -x -E '/|/\.|/usr(/(bin|lib|share|share/doc|share/lintian|share/lintian/overrides|share/man|share/man/man1|lib/systemd|lib/systemd/system|lib/sysusers\.d|lib/udev|lib/udev/rules\.d))?' \
           "$disk/out/phase1/files.txt" | while read -r f; do [ -e "$f" ] || [ -L "$f" ] && echo "$f"; done)
  check "nothing of the package is left${left:+: $left}" test -z "$left"
  check "the unit is not enabled any more" bash -c \
    "! ls /etc/systemd/system/*.wants/$unit 2>/dev/null && [ -z \"\$(systemctl list-unit-files $unit --no-legend)\" ]"
  check "nothing left in dpkg's database" bash -c "! dpkg -s $package"
  info "the gpio group stays after purge ($(getent group gpio || echo gone)): files and other programs may use it"
  # The SPI build, on the same system (spi/agent.sh).
  [ -f "$disk/spi/agent.sh" ] && . "$disk/spi/agent.sh"
  finish
fi

fail "unknown phase '$phase'"
finish
