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

extern "C" void __real_delay(unsigned int ms);

namespace {

bool counting = false;
long allocations = 0;
long long bytes = 0;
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
  counting = false;
  if (report_fd < 0) return;
#if defined(__SANITIZE_ADDRESS__)
  allocations = -1;
#endif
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
    counting = true;
  }
  __real_delay(ms);
}

// glibc lets a program replace malloc; these forward to glibc's own.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);

void *malloc(size_t n) {
  if (counting) allocations++, bytes += n;
  return __libc_malloc(n);
}
void *calloc(size_t n, size_t m) {
  if (counting) allocations++, bytes += n * m;
  return __libc_calloc(n, m);
}
void *realloc(void *p, size_t n) {
  if (counting) allocations++, bytes += n;
  return __libc_realloc(p, n);
}
int posix_memalign(void **out, size_t alignment, size_t n) {
  if (counting) allocations++, bytes += n;
  *out = __libc_memalign(alignment, n);
  return *out ? 0 : 12;
}
void *aligned_alloc(size_t alignment, size_t n) {
  if (counting) allocations++, bytes += n;
  return __libc_memalign(alignment, n);
}
void free(void *p) { __libc_free(p); }
}
#endif
