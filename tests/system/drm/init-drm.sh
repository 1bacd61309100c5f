#!/bin/sh
# /init of the emulated Raspberry Pi 3's initramfs for the kernel driver's
# proof (see test-drm.sh). Loads spi-bcm2835 and the DRM modules, then
# pcd8544.ko for the panel on spi0.0 (and the broken nodes on spi0.1-3),
# and drives the panel through the kernel alone: fbcon, /dev/fb0, the
# module's unload. After each step the guest drives GPIO 5 high (gpioset):
# the host finds these marks in qemu's register log and holds the glass
# there against what the step should have shown. What the guest saw goes
# to the host over the second serial port (init-common.sh).
# shellcheck source-path=SCRIPTDIR source=../pi/init-common.sh
. /lib/pi-test/init-common.sh
guest_start
export LD_LIBRARY_PATH="$LIBDIRS"

wait_for() { # PATH: up to 5 s of guest time
  tries=0
  until [ -e "$1" ] || [ $tries -ge 250 ]; do
    tries=$((tries + 1))
    usleep 20000
  done
}
chip=
mark() {
  [ -n "$chip" ] || chip=$(gpiodetect | awk '/\[pinctrl-bcm2835\]/ { print $1 }')
  gpioset "$chip" 5=1
}

for module in $MODULES; do
  insmod "/lib/modules/$module" || echo "pi-test: insmod $module failed"
done
wait_for /sys/bus/spi/devices/spi0.0
status=0
insmod /opt/pcd8544/pcd8544.ko || status=$?
echo "$status" >/tmp/insmod.txt
emit insmod.status /tmp/insmod.txt
wait_for /dev/fb0
wait_for /sys/class/vtconsole/vtcon1/bind
sleep 1
{
  for card in /sys/class/drm/card*; do
    case ${card##*/} in *-*) ;; *) echo "${card##*/}" ;; esac
  done
  cat /proc/fb
} >/tmp/drm.txt
emit drm /tmp/drm.txt
cat /sys/kernel/debug/gpio >/tmp/gpio.txt
emit gpio-loaded /tmp/gpio.txt

# (a) fbcon: a line of text at the top of a cleared console, cursor hidden.
# (The boot with the panel turned upside down goes on to the image.)
if [ "$MODE" = proof ]; then
  printf '\033[?25l\033[H\033[2JPCD8544 ok' >/dev/tty1
  sleep 1
  mark
  # The 4 x 6 font from user space (the kernel has none that small): 21 x 8.
  status=0
  /opt/pcd8544/setfont -C /dev/tty1 /opt/pcd8544/small.psf || status=$?
  echo "$status" >/tmp/loadfont.txt
  emit setfont.status /tmp/loadfont.txt
  printf '\033[?25l\033[H\033[2J21 columns, 8 rows of\n4 x 6 text on 84 x 48' >/dev/tty1
  sleep 1
  mark
  # The cursor, shown on the next line, blinks for a second.
  printf '\n\033[?25h' >/dev/tty1
  sleep 1
  mark
fi

# (b) Off with fbcon, then the test image to /dev/fb0.
for vtcon in /sys/class/vtconsole/vtcon*; do
  grep -q 'frame buffer' "$vtcon/name" && echo 0 >"$vtcon/bind"
done
cat /opt/pcd8544/image.xrgb >/dev/fb0
sleep 1
mark

# (c) Three pixels, in one write.
dd if=/opt/pcd8544/change.xrgb of=/dev/fb0 bs="$CHANGE_BYTES" seek="$CHANGE_SEEK" count=1 \
  conv=notrunc 2>/dev/null
sleep 1
mark

# Blanked (FB_BLANK_POWERDOWN), then unblanked.
echo 4 >/sys/class/graphics/fb0/blank
sleep 1
mark
echo 0 >/sys/class/graphics/fb0/blank
sleep 1
mark

# (e) The unload: the power-down.
status=0
rmmod pcd8544 || status=$?
echo "$status" >/tmp/rmmod.txt
emit rmmod.status /tmp/rmmod.txt
sleep 1
mark

cat /sys/kernel/debug/gpio >/tmp/gpio.txt
emit gpio-unloaded /tmp/gpio.txt
dmesg >/tmp/dmesg.txt
emit dmesg /tmp/dmesg.txt
guest_done
