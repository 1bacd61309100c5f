/*
 * fixed_sysinfo.c - preloaded into the status program in the emulated
 * Raspberry Pi, so that its screen does not depend on how busy the guest
 * is: sysinfo() reports the 1-minute (and 5- and 15-minute) load given in
 * PCD8544_FIXED_LOAD, the kernel's raw fixed-point figure, and everything
 * else as the kernel does.
 */
#define _GNU_SOURCE
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <unistd.h>

int sysinfo(struct sysinfo *info) {
  const long result = syscall(SYS_sysinfo, info);
  const char *load = getenv("PCD8544_FIXED_LOAD");
  if (result == 0 && load != NULL && *load != '\0')
    info->loads[0] = info->loads[1] = info->loads[2] = strtoul(load, NULL, 10);
  return (int)result;
}
