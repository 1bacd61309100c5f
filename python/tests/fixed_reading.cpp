// fixed_reading.cpp - a CPU load of the test's choosing for a build of the
// status program (linked with -Wl,--wrap=sysinfo), so that its screen can be
// compared with the Python example's for the same reading. The load is the
// kernel's raw 1-minute figure, from PCD8544_TEST_LOAD (0 when unset).
#include <stdlib.h>
#include <string.h>
#include <sys/sysinfo.h>

extern "C" int __wrap_sysinfo(struct sysinfo *info) {
  memset(info, 0, sizeof *info);
  const char *load = getenv("PCD8544_TEST_LOAD");
  info->loads[0] = load ? strtoul(load, nullptr, 10) : 0;
  return 0;
}
