# shellcheck shell=bash
# shellcheck disable=SC2154  # agent.sh's unit, package, disk and out
# The SPI build's part of the agent (../agent.sh sources it at the end of
# boot 2, with the bit-banged package purged and the header chip there):
# the spi-record module gives the system an SPI controller and, through the
# kernel's spidev driver, /dev/spidev0.0, root's alone as on plain Debian;
# the package of the SPI build brings the spi group and its udev rule; its
# service runs unprivileged in the gpio and spi groups, with D/C and RES on
# the header chip and the bytes through spidev; the controller's record of
# the transfers goes to out/phaseN/spi-transfers.txt, the journal beside it,
# for the host to decode. Then the package is purged and the module removed.
# Uses agent.sh's unit, package, disk, out and its check helpers.
spi_dev=/dev/spidev0.0
spi_record=/sys/kernel/debug/spi-record/transfers

# The service's process is in the spi group and has the spidev device open.
spi_service_ok() {
  local pid gid
  pid=$(main_pid)
  gid=$(getent group spi | cut -d: -f3)
  [ -n "$gid" ] && grep -qE "^Groups:.*\b$gid\b" "/proc/$pid/status" || { echo "not in group spi"; return 1; }
  # shellcheck disable=SC2010  # /proc's names are numbers; the links are what is read
  ls -l "/proc/$pid/fd" 2>/dev/null | grep -q " -> $spi_dev\$" || { echo "has not $spi_dev open"; return 1; }
  echo "pid $pid in group spi=$gid, $spi_dev open"
}

# D/C (BCM 27) and RES (BCM 23) are held by the program as outputs; SCLK,
# DIN and SCE (17, 18, 22) of the bit-banged wiring stay free.
spi_lines_ok() {
  local chip line row
  chip=$(chip_dev)
  gpioinfo "$chip" >"$out/spi-gpioinfo.txt" 2>&1 || return 1
  for line in 27 23; do
    row=$(grep -E "^\s+line\s+$line:" "$out/spi-gpioinfo.txt")
    echo "$row"
    [[ $row == *'"pcd8544_rpi"'*output*used* ]] || return 1
  done
  for line in 17 18 22; do
    grep -E "^\s+line\s+$line:" "$out/spi-gpioinfo.txt" | grep -q unused || return 1
  done
}

spi_part() {
  local base deb major
  base=$(chip_base)
  [ -n "$base" ] || { fail "SPI: no header chip for D/C and RES"; return; }
  mountpoint -q /sys/kernel/debug || mount -t debugfs debugfs /sys/kernel/debug
  check "SPI: insmod spi-record (D/C and RES read from GPIO $((base + 27)) and $((base + 23)))" \
    insmod "$disk/spi/spi-record.ko" dc_gpio=$((base + 27)) rst_gpio=$((base + 23))
  wait_for 20 "$spi_dev to appear" test -c "$spi_dev" || return
  check "SPI: the kernel's spidev driver has spi0.0 ($(cat /sys/bus/spi/devices/spi0.0/modalias), driver $(basename "$(readlink /sys/bus/spi/devices/spi0.0/driver)"))" \
    test "$(basename "$(readlink /sys/bus/spi/devices/spi0.0/driver)")" = spidev
  major=$(stat -c %t "$spi_dev")
  check "SPI: spidev's major $((16#$major)) is \"spi\" in /proc/devices, the unit's char-spi" \
    grep -qx " *$((16#$major)) spi" /proc/devices
  check "SPI: plain Debian: $spi_dev is root's alone ($(stat -c '%G %a' "$spi_dev")), no spi group" \
    bash -c "[ \"\$(stat -c '%G %a' $spi_dev)\" = 'root 600' ] && ! getent group spi"

  deb=$(ls "$disk"/spi/${package}_*.deb | head -n1)
  check "SPI: dpkg -i $(basename "$deb") (the SPI build)" dpkg -i "$deb"
  check "SPI: the package made the spi group" getent group spi
  check "SPI: its udev rule gave $spi_dev to spi, 0660" \
    test "$(stat -c '%G %a' "$spi_dev")" = "spi 660"
  check "SPI: the unit's drop-in allows $(systemctl show -p DeviceAllow --value "$unit" | tr '\n' ' ')" \
    bash -c "systemctl show -p DeviceAllow --value $unit | grep -q 'char-spi rw' &&
             [ \"\$(systemctl show -p SupplementaryGroups --value $unit)\" = 'gpio spi' ]"

  echo >"$spi_record"
  check "SPI: systemctl enable --now" systemctl enable --now "$unit"
  wait_active 30
  wait_for 120 "three status cycles of the SPI build" has_cycles 3
  wait_for 20 "the SPI build to sleep between frames" is_sleeping ||
    info "SPI: the record may end in a frame"
  cp "$spi_record" "$out/spi-transfers.txt"
  check "SPI: the service runs unprivileged: $(service_ok)" service_ok
  check "SPI: and in the spi group with spidev open: $(spi_service_ok)" spi_service_ok
  check "SPI: it holds D/C and RES, not the other three: $(spi_lines_ok | tr -s ' \t\n' '   ')" spi_lines_ok
  check "SPI: no restart" test "$(nrestarts)" = 0
  journalctl -b -u "$unit" -o cat --no-pager >"$out/spi-journal.txt"
  info "SPI: $(grep -c . "$out/spi-transfers.txt") lines of transfers recorded"

  check "SPI: dpkg --purge" dpkg --purge "$package"
  check "SPI: the drop-in and the spidev rule are gone" bash -c \
    "[ ! -e /usr/lib/systemd/system/$unit.d ] && [ ! -e /usr/lib/udev/rules.d/60-pcd8544-rpi-spi.rules ]"
  check "SPI: $spi_dev is root's again" test "$(stat -c '%G %a' "$spi_dev")" = "root 600"
  check "SPI: rmmod spi-record" rmmod spi-record
}
spi_part
