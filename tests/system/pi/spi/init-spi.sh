#!/bin/sh
# /init of the emulated Raspberry Pi's initramfs for the SPI link's proof
# (see test-pi-spi.sh). Brings up the kernel's SPI controller driver and
# spidev, runs the status program built for the SPI link while qemu logs
# every register write, then the cases where it must refuse to start, and
# sends what it saw to the host over the second serial port, one section at
# a time ("=== NAME", gzip + base64, "=== end"), then "=== done".
export PATH=/bin:/sbin:/usr/bin:/usr/sbin
/bin/busybox --install -s /bin 2>/dev/null
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t debugfs debugfs /sys/kernel/debug
mount -t tmpfs tmp /tmp
. /etc/pi-test.conf
export LD_LIBRARY_PATH="$LIBDIRS"
program=/opt/pcd8544/pcd8544_rpi

out=
for port in /dev/ttyS1 /dev/ttyS0 /dev/ttyAMA1; do
  [ -c "$port" ] && { out=$port; break; }
done
[ -n "$out" ] || { echo "pi-test: no second serial port"; reboot -f; }
stty -F "$out" raw -echo 2>/dev/null
exec 3>"$out"
emit() { # NAME FILE
  { echo "=== $1"; gzip -c "$2" | base64; echo "=== end"; } >&3
}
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
# The cost boot: the measurements alone, as root (see spi_cost.cpp).
if [ "$MODE" = cost ]; then
  mount -t tracefs tracefs /sys/kernel/tracing
  echo 16384 >/sys/kernel/tracing/buffer_size_kb
  mount -t tmpfs thermal /sys/class/thermal
  mkdir /sys/class/thermal/thermal_zone0
  echo "$TEMP" >/sys/class/thermal/thermal_zone0/temp
  /opt/pcd8544/spi_cost 3>/tmp/cost.txt >/dev/null 2>/tmp/cost.err
  echo "status $?" >>/tmp/cost.txt
  cat /tmp/cost.err >>/tmp/cost.txt
  emit cost /tmp/cost.txt
  echo "=== done" >&3
  sync
  reboot -f
fi
gpiodetect >/tmp/gpiodetect.txt 2>&1
emit gpiodetect /tmp/gpiodetect.txt
gpioset --version 2>&1 | head -n 1 >/tmp/tools

# The groups as Raspberry Pi OS (or the package's rules) set them: pi in
# gpio and spi, guest in gpio only.
echo 'root:x:0:0::/:/bin/sh' >/etc/passwd
echo 'pi:x:1000:1000::/tmp:/bin/sh' >>/etc/passwd
echo 'guest:x:1001:1001::/tmp:/bin/sh' >>/etc/passwd
printf 'root:x:0:\npi:x:1000:\nguest:x:1001:\ngpio:x:997:pi,guest\nspi:x:996:pi\n' >/etc/group
chgrp 997 /dev/gpiochip*
chmod 660 /dev/gpiochip*
chgrp 996 /dev/spidev0.*
chmod 660 /dev/spidev0.*

mount -t tmpfs thermal /sys/class/thermal
mkdir /sys/class/thermal/thermal_zone0
echo "$TEMP" >/sys/class/thermal/thermal_zone0/temp

# ---- The logged run: unprivileged, in groups gpio and spi -------------------
mkdir /tmp/run && cd /tmp/run || reboot -f
su -s /bin/sh pi -c "LD_PRELOAD=/opt/pcd8544/fixed_sysinfo.so PCD8544_FIXED_LOAD=$LOAD exec $program" \
  >out.txt 2>err.txt &
pid=$!
tries=0
while :; do
  frames=$(grep -c '^temp:' out.txt)
  wchan=$(cat /proc/$pid/wchan 2>/dev/null) || break
  if [ "$frames" -ge "$FRAMES" ]; then
    case $wchan in *nanosleep*) break ;; esac
  fi
  tries=$((tries + 1))
  [ $tries -lt 6000 ] || break
  usleep 20000
done
grep -E '^(Uid|Gid|Groups):' /proc/$pid/status >ids.txt
cat /sys/kernel/debug/gpio >lines.txt
kill -KILL $pid
wait $pid
echo "$? $wchan" >status.txt
cd /
for part in status out err ids lines; do emit "run.$part" "/tmp/run/$part.txt"; done

# ---- Where the program must not start ----------------------------------------
refused() { # NAME COMMAND...
  name=$1; shift
  mkdir -p "/tmp/$name"
  status=0
  timeout 60 "$@" >"/tmp/$name/out.txt" 2>"/tmp/$name/err.txt" || status=$?
  echo "$status" >"/tmp/$name/status.txt"
  for part in status out err; do emit "$name.$part" "/tmp/$name/$part.txt"; done
}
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

echo "=== done" >&3
sync
reboot -f
