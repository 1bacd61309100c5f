#!/bin/bash
# The checks made inside the booted Debian system, one set per boot
# (pcd8544test.phase=N on the kernel's command line). Each writes PASS, FAIL,
# SKIP or INFO lines to out/phaseN/results.txt on the test disk, with the
# evidence beside it, then DONE, and powers the machine off.
#   boot 1: install the package, enable the service, check it, record the
#           kernel's trace of its pin writes, prove a broken unit is caught
#   boot 2: the service came back by itself; remove, purge, nothing left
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

wait_active() {
  local i
  for i in $(seq 1 "$1"); do
    [ "$(systemctl show -p ActiveState --value "$unit")" = active ] && return 0
    sleep 1
  done
  return 1
}

# Waits until the program sleeps between frames (in delay()), so that a
# trace stopped now holds no frame cut short.
wait_sleeping() {
  local pid i
  pid=$(systemctl show -p MainPID --value "$unit")
  for i in $(seq 1 400); do
    case $(cat "/proc/$pid/wchan" 2>/dev/null) in
      *nanosleep*) return 0 ;;
    esac
    sleep 0.01
  done
  return 1
}

systemctl is-system-running --wait >/dev/null
info "boot $phase: $(uname -r), system $(systemctl is-system-running)"

chip=$(chip_dev)
if [ -z "$chip" ]; then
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
  trace=/sys/kernel/tracing
  mountpoint -q $trace || mount -t tracefs tracefs $trace
  echo 32768 >$trace/buffer_size_kb
  echo >$trace/trace
  echo 1 >$trace/events/gpio/gpio_value/enable
  echo 1 >$trace/tracing_on
  chip_base >"$out/chip_base"

  check "systemctl enable --now" systemctl enable --now "$unit"
  sleep 4.5
  wait_sleeping || info "the program was not seen sleeping; the trace may end in a frame"
  echo 0 >$trace/tracing_on
  cp $trace/trace "$out/trace.txt"
  echo 0 >$trace/events/gpio/gpio_value/enable
  echo 1408 >$trace/buffer_size_kb

  first_pid=$(systemctl show -p MainPID --value "$unit")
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
    sleep 2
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
  finish
fi

if [ "$phase" = 2 ]; then
  wait_active 30
  check "after a reboot the service came up by itself: $(service_ok)" service_ok
  check "with no restart" bash -c "[ \"\$(systemctl show -p NRestarts --value $unit)\" = 0 ]"
  check "holding the five lines" lines_held
  journalctl -b -u "$unit" -o cat --no-pager >"$out/journal.txt"
  check "logging to the journal" grep -q '^temp: ' "$out/journal.txt"

  # Installing again where the group and the rule are there already, as on
  # Raspberry Pi OS: harmless, and the running service takes the new program.
  check "dpkg -i again over the existing gpio group" dpkg -i "$disk"/debs/${package}_*.deb
  wait_active 10
  check "the service runs on: $(service_ok)" service_ok
  check "still one gpio group" bash -c "[ \"\$(grep -c '^gpio:' /etc/group)\" = 1 ]"

  if dpkg -s python3-pcd8544 >/dev/null 2>&1; then
    check "dpkg -r python3-pcd8544" dpkg -r python3-pcd8544
  fi
  check "dpkg -r $package" dpkg -r "$package"
  check "the service is stopped" bash -c "! systemctl is-active -q $unit"
  check "the lines are free" lines_free
  check "/dev/gpiochip* are root's again" devices_are "root 600"
  check "dpkg --purge $package" dpkg --purge "$package"
  left=$(grep -v -x -E '/|/\.|/usr(/(bin|lib|share|share/doc|lib/systemd|lib/systemd/system|lib/sysusers\.d|lib/udev|lib/udev/rules\.d))?' \
           "$disk/out/phase1/files.txt" | while read -r f; do [ -e "$f" ] || [ -L "$f" ] && echo "$f"; done)
  check "nothing of the package is left${left:+: $left}" test -z "$left"
  check "the unit is not enabled any more" bash -c \
    "! ls /etc/systemd/system/*.wants/$unit 2>/dev/null && [ -z \"\$(systemctl list-unit-files $unit --no-legend)\" ]"
  check "nothing left in dpkg's database" bash -c "! dpkg -s $package"
  info "the gpio group stays after purge ($(getent group gpio || echo gone)): files and other programs may use it"
  finish
fi

fail "unknown phase '$phase'"
finish
