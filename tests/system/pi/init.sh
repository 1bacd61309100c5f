#!/bin/sh
# /init of the emulated Raspberry Pi's initramfs (see test-pi.sh). Runs the
# status program on the kernel's own pin controller driver (BCM2835 or
# BCM2711) with the kernel tracing every line write, then, where they are
# in the initramfs, the Zero's static and armhf builds, then the cases where
# it must refuse to start, then the cost programs (make bench-pi); sends
# what it saw to the host over the second serial port (init-common.sh).
# /etc/pi-test.conf names the header's chip (CHIP, its label) and the
# readings.
# shellcheck source-path=SCRIPTDIR source=init-common.sh
. /lib/pi-test/init-common.sh
guest_start
export LD_LIBRARY_PATH=/lib/aarch64-linux-gnu:/usr/lib/aarch64-linux-gnu:/lib/arm-linux-gnueabi:/usr/lib/arm-linux-gnueabi
mount -t tracefs tracefs /sys/kernel/tracing
program=/opt/pcd8544/pcd8544_rpi
tracing=/sys/kernel/tracing
note() { # NAME TEXT...
  name=$1; shift
  echo "$*" >/tmp/note
  emit "$name" /tmp/note
}
# The watchdog ends qemu at poweroff (the armel "rpi" kernel has it built in).
watchdog_module=$(find /lib/modules -name 'bcm2835_wdt.ko*' 2>/dev/null | head -n 1)
if [ -n "$watchdog_module" ]; then
  insmod "$watchdog_module" || echo "pi-test: no watchdog: poweroff will not end qemu"
fi

gpiodetect >/tmp/gpiodetect.txt 2>&1
emit gpiodetect /tmp/gpiodetect.txt
uname -r >/tmp/uname
emit kernel /tmp/uname
grep -m 1 -E '^(model name|Processor)' /proc/cpuinfo >/tmp/cpu
emit cpu /tmp/cpu
header=$(awk -v label="[$CHIP]" '$2 == label { print $1 }' /tmp/gpiodetect.txt)
base=
for chip in /sys/class/gpio/gpiochip*; do
  [ "$(cat "$chip/label")" = "$CHIP" ] && base=$(cat "$chip/base")
done
note base "$base"
gpioset --version 2>&1 | head -n 1 >/tmp/tools
emit tools /tmp/tools

# A user of the gpio group, as the package's udev rule makes /dev/gpiochip*.
users gpio:x:997:pi
chgrp 997 /dev/gpiochip*
chmod 660 /dev/gpiochip*
fixed_temperature

# ---- The traced run: unprivileged, in group gpio ----------------------------
echo 0 >$tracing/tracing_on
echo 65536 >$tracing/buffer_size_kb
echo global >$tracing/trace_clock
echo 1 >$tracing/events/gpio/gpio_value/enable
echo >$tracing/trace
echo 1 >$tracing/tracing_on
run_program $program
echo 0 >$tracing/tracing_on
echo 0 >$tracing/events/gpio/gpio_value/enable
emit run.status /tmp/run/status.txt
emit run.out /tmp/run/out.txt
emit run.err /tmp/run/err.txt
emit run.lines /tmp/run/lines.txt
emit run.ids /tmp/run/ids.txt
emit run.trace $tracing/trace
echo 1408 >$tracing/buffer_size_kb

# ---- The Zero's static build, in a root with nothing else -------------------
if [ -x /opt/pcd8544/pcd8544_rpi-static ]; then
  bare=/tmp/bare
  mkdir -p $bare/dev $bare/sys $bare/proc $bare/sys/class/thermal/thermal_zone0
  mount -o bind /dev $bare/dev
  mount -o bind /sys $bare/sys
  mount -t proc proc $bare/proc
  echo "$TEMP" >/tmp/thermal-temp
  mount -o bind /tmp/thermal-temp $bare/sys/class/thermal/thermal_zone0/temp
  cp /opt/pcd8544/pcd8544_rpi-static $bare/pcd8544_rpi
  chroot $bare /pcd8544_rpi >/tmp/static.out 2>/tmp/static.err &
  pid=$!
  tries=0
  until grep -q '^temp:' /tmp/static.out && grep -q nanosleep /proc/$pid/wchan 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -lt 3000 ] || break
    usleep 20000
  done
  cat /sys/kernel/debug/gpio >/tmp/static.lines
  kill -KILL $pid
  wait $pid
  umount $bare/sys/class/thermal/thermal_zone0/temp $bare/proc $bare/sys $bare/dev
  for part in out err lines; do emit static.$part /tmp/static.$part; done
fi
# Debian's armhf build (ARMv7 underneath) on this processor.
if [ -x /opt/pcd8544/armhf_probe ]; then
  status=0
  /opt/pcd8544/armhf_probe >/tmp/armhf_probe.out 2>/dev/null || status=$?
  echo $status >/tmp/armhf_probe.status
  emit armhf_probe.out /tmp/armhf_probe.out
  emit armhf_probe.status /tmp/armhf_probe.status
fi

# ---- Where the program must not start ----------------------------------------
# No GPIO chip: a /dev without one, as before the driver has come up.
mount -t tmpfs nodev /dev
refused no_chip $program
# Only the board's other chip (the firmware's expander): no pinctrl driver.
awk -v label="[$CHIP]" '$2 != label { print $1 }' /tmp/gpiodetect.txt >/tmp/others
while read -r chip; do
  [ -n "$chip" ] || continue
  numbers=$(cat "/sys/bus/gpio/devices/$chip/dev")
  mknod "/dev/$chip" c "${numbers%%:*}" "${numbers##*:}"
done </tmp/others
[ -s /tmp/others ] && refused other_chip_only $program
umount /dev

# The chips not open to the user (root:root 0600, plain Debian's default).
chgrp 0 /dev/gpiochip*
chmod 600 /dev/gpiochip*
refused no_access su -s /bin/sh guest -c "exec $program"

# A line held by another requester: gpioset holding CE (line 22, the last
# the program asks for), gpiomon watching DIN (line 18, the first).
hold() { # LINE COMMAND...
  line=$1; shift
  "$@" >/dev/null 2>&1 &
  holder=$!
  tries=0
  until grep -q "gpio-$((base + line)) (.*|$1" /sys/kernel/debug/gpio; do
    tries=$((tries + 1))
    [ $tries -lt 500 ] || { echo "pi-test: $* did not take line $line"; break; }
    usleep 20000
  done
}
if grep -q 'v1\.' /tmp/tools; then
  hold 22 gpioset --mode=signal "$header" 22=1
else
  hold 22 gpioset -c "$header" 22=1
fi
cp /sys/kernel/debug/gpio /tmp/held_by_gpioset.txt
emit held_by_gpioset.lines /tmp/held_by_gpioset.txt
refused held_by_gpioset $program
kill $holder; wait $holder
if grep -q 'v1\.' /tmp/tools; then
  hold 18 gpiomon "$header" 18
else
  hold 18 gpiomon -c "$header" 18
fi
cp /sys/kernel/debug/gpio /tmp/held_by_gpiomon.txt
emit held_by_gpiomon.lines /tmp/held_by_gpiomon.txt
refused held_by_gpiomon $program
kill $holder; wait $holder

# ---- What a frame costs (make bench-pi), under -icount ------------------------
if [ -x /opt/pcd8544/pi_cost_gpiod ]; then
  echo 65536 >$tracing/buffer_size_kb
  for kind in null gpiod; do
    PCD8544_COST_TRACEFS=$tracing /opt/pcd8544/pi_cost_$kind >/tmp/cost-$kind.txt 2>&1
    emit cost-$kind /tmp/cost-$kind.txt
  done
fi

guest_done
