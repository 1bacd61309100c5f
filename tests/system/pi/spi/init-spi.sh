#!/bin/sh
# /init of the emulated Raspberry Pi's initramfs for the SPI link's proof
# (see test-pi-spi.sh). Brings up the kernel's SPI controller driver and
# spidev, runs the status program built for the SPI link while qemu logs
# every register write, then the cases where it must refuse to start, then
# (the Pi 3) the cost of each link, and sends what it saw to the host over
# the second serial port, one section at a time (init-common.sh).
# shellcheck source-path=SCRIPTDIR source=../init-common.sh
. /lib/pi-test/init-common.sh
guest_start
export LD_LIBRARY_PATH="$LIBDIRS"
program=/opt/pcd8544/pcd8544_rpi

for module in /lib/modules/*.ko; do
  [ -e "$module" ] && { insmod "$module" || echo "pi-test: insmod $module failed"; }
done
# spidev0.0 appears once the controller's driver has probed.
tries=0
until [ -c /dev/spidev0.0 ] || [ $tries -ge 250 ]; do
  tries=$((tries + 1))
  usleep 20000
done
{ uname -r; ls /dev/spidev* 2>&1; } >/tmp/spidev.txt
emit spidev /tmp/spidev.txt
gpiodetect >/tmp/gpiodetect.txt 2>&1
emit gpiodetect /tmp/gpiodetect.txt
gpioset --version 2>&1 | head -n 1 >/tmp/tools

# The groups as Raspberry Pi OS (or the package's rules) set them: pi in
# gpio and spi, guest in gpio only.
users gpio:x:997:pi,guest spi:x:996:pi
chgrp 997 /dev/gpiochip*
chmod 660 /dev/gpiochip*
chgrp 996 /dev/spidev0.*
chmod 660 /dev/spidev0.*

fixed_temperature

# ---- The logged run: unprivileged, in groups gpio and spi -------------------
run_program $program
for part in status out err ids lines; do emit "run.$part" "/tmp/run/$part.txt"; done

# ---- Where the program must not start ----------------------------------------
# Not in the spi group.
refused no_access su -s /bin/sh guest -c "exec $program"
# SPI not enabled: no spidev0.0.
mv /dev/spidev0.0 /dev/spidev-hidden
refused no_spidev su -s /bin/sh pi -c "exec $program"
mv /dev/spidev-hidden /dev/spidev0.0
# D/C (line 27) and RST (line 23) held by gpioset.
header=$(awk '/\[pinctrl-bcm2835\]/ { print $1 }' /tmp/gpiodetect.txt)
for held in 27:dc_busy 23:rst_busy; do
  line=${held%%:*}
  if grep -q 'v1\.' /tmp/tools; then
    gpioset --mode=signal "$header" "$line=1" >/dev/null 2>&1 &
  else
    gpioset -c "$header" "$line=1" >/dev/null 2>&1 &
  fi
  holder=$!
  tries=0
  until grep -q "gpio-[0-9]* *(.*|gpioset" /sys/kernel/debug/gpio || [ $tries -ge 500 ]; do
    tries=$((tries + 1))
    usleep 20000
  done
  refused "${held##*:}" su -s /bin/sh pi -c "exec $program"
  kill $holder; wait $holder
done

# ---- The cost of each link (the Pi 3), as root (see spi_cost.cpp) -----------
if [ -x /opt/pcd8544/spi_cost ]; then
  # The end of the proof's part of qemu's register log: GPIO 4, which
  # nothing else here drives, set high once (the host reads the log up to
  # that write).
  if grep -q 'v1\.' /tmp/tools; then
    gpioset "$header" 4=1
  else
    gpioset -t 0 -c "$header" 4=1
  fi
  mount -t tracefs tracefs /sys/kernel/tracing
  echo 16384 >/sys/kernel/tracing/buffer_size_kb
  /opt/pcd8544/spi_cost 3>/tmp/cost.txt >/dev/null 2>/tmp/cost.err
  echo "status $?" >>/tmp/cost.txt
  cat /tmp/cost.err >>/tmp/cost.txt
  emit cost /tmp/cost.txt
fi

guest_done
