// allocation_counter.cpp - linked into the status program on the emulated
// backend for emulated_cycle_test: counts the heap allocations of whole
// refresh cycles once the program has warmed up, and how far its memory
// grew meanwhile.
//
// delay() is wrapped (-Wl,--wrap=delay): the Nth call, N from
// PCD8544_TEST_WARM_UP (default 5), starts the count, which then runs
// until the program exits (PCD8544_EMU_EXIT_AFTER). At exit one line goes
// to the file PCD8544_TEST_REPORT names:
//   cycles C allocations A bytes B rss_warm_kb W rss_end_kb E
// (allocations -1 where the sanitizers' allocator is in place).
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include "heap_count.h"

extern "C" void __real_delay(unsigned int ms);

namespace {

unsigned long cycles = 0;
unsigned long warm_up = 5;
long rss_warm = 0;
int report_fd = -1;

long max_rss_kb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void report() {
  heap_count::stop();
  if (report_fd < 0) return;
  const long allocations =
      heap_count::available() ? static_cast<long>(heap_count::allocations()) : -1;
  const long long bytes = static_cast<long long>(heap_count::bytes());
  dprintf(report_fd, "cycles %lu allocations %ld bytes %lld rss_warm_kb %ld rss_end_kb %ld\n",
          cycles > warm_up ? cycles - warm_up : 0, allocations, bytes, rss_warm, max_rss_kb());
  close(report_fd);
  report_fd = -1;
}

}  // namespace

extern "C" void __wrap_delay(unsigned int ms) {
  if (cycles == 0) {
    // Registered after the emulator's own exit work, so it runs first.
    if (const char *n = getenv("PCD8544_TEST_WARM_UP")) warm_up = strtoul(n, nullptr, 10);
    if (const char *path = getenv("PCD8544_TEST_REPORT")) {
      report_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    atexit(report);
  }
  if (++cycles == warm_up) {
    rss_warm = max_rss_kb();
    heap_count::start();
  }
  __real_delay(ms);
}
