#!/bin/sh
# What the emulated Raspberry Pi's /init scripts share (init.sh, spi/init-spi.sh;
# in the initramfs as /lib/pi-test/init-common.sh): the guest's start, its
# second serial port to the host, the users and groups, the fixed
# temperature, the program's run as pi, the cases where it must refuse to
# start, and the end. What the guest saw goes to the host one section at a
# time:
#   === NAME
#   <gzip, then base64>
#   === end
# then "=== done", and the board is reset (qemu runs with -no-reboot, so it
# ends).

# guest_start: the file systems, /etc/pi-test.conf, and the second serial
# port (the BCM2835's mini UART, whatever the kernel named it) on descriptor
# 3, held open there as the cases below hide /dev for a while.
guest_start() {
  export PATH=/bin:/sbin:/usr/bin:/usr/sbin
  /bin/busybox --install -s /bin 2>/dev/null
  mount -t proc proc /proc
  mount -t sysfs sys /sys
  mount -t devtmpfs dev /dev
  mount -t debugfs debugfs /sys/kernel/debug
  mount -t tmpfs tmp /tmp
  . /etc/pi-test.conf
  out=
  for port in /dev/ttyS1 /dev/ttyS0 /dev/ttyAMA1; do
    [ -c "$port" ] && { out=$port; break; }
  done
  # (With -no-reboot a reset ends qemu; poweroff -f may leave it spinning.)
  [ -n "$out" ] || { echo "pi-test: no second serial port"; reboot -f; }
  stty -F "$out" raw -echo 2>/dev/null
  exec 3>"$out"
}

emit() { # NAME FILE
  { echo "=== $1"; gzip -c "$2" | base64; echo "=== end"; } >&3
}

# guest_done: the host's sign that all is sent, then the reset.
guest_done() {
  echo "=== done" >&3
  sync
  reboot -f
}

# users GROUP_LINE...: root, pi (1000) and guest (1001), and the groups'
# lines after their own.
users() {
  echo 'root:x:0:0::/:/bin/sh' >/etc/passwd
  echo 'pi:x:1000:1000::/tmp:/bin/sh' >>/etc/passwd
  echo 'guest:x:1001:1001::/tmp:/bin/sh' >>/etc/passwd
  printf 'root:x:0:\npi:x:1000:\nguest:x:1001:\n' >/etc/group
  printf '%s\n' "$@" >>/etc/group
}

# fixed_temperature: a fixed reading (TEMP) over the thermal zone (the
# kernel may have none).
fixed_temperature() {
  mount -t tmpfs thermal /sys/class/thermal
  mkdir /sys/class/thermal/thermal_zone0
  echo "$TEMP" >/sys/class/thermal/thermal_zone0/temp
}

# run_program PROGRAM: PROGRAM as pi with the fixed load (LOAD), stopped by
# SIGKILL while it sleeps in delay() after frame FRAMES, so no frame is cut;
# in /tmp/run: out.txt, err.txt, lines.txt (who holds the lines), ids.txt
# and status.txt ("STATUS WCHAN").
run_program() {
  mkdir /tmp/run && cd /tmp/run || reboot -f
  # (su replaces itself with the shell, which replaces itself with the program.)
  su -s /bin/sh pi -c "LD_PRELOAD=/opt/pcd8544/fixed_sysinfo.so PCD8544_FIXED_LOAD=$LOAD exec $1" \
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
  cat /sys/kernel/debug/gpio >lines.txt
  grep -E '^(Uid|Gid|Groups):' /proc/$pid/status >ids.txt
  kill -KILL $pid
  wait $pid
  echo "$? $wchan" >status.txt
  cd /
}

# refused NAME COMMAND...: exit status, stdout and stderr, with a time limit,
# sent as NAME.status, NAME.out and NAME.err.
refused() {
  name=$1; shift
  mkdir -p "/tmp/$name"
  status=0
  timeout 60 "$@" >"/tmp/$name/out.txt" 2>"/tmp/$name/err.txt" || status=$?
  echo "$status" >"/tmp/$name/status.txt"
  for part in status out err; do emit "$name.$part" "/tmp/$name/$part.txt"; done
}
