// soak_fake.cpp - the link-time neighbours of the status program for a long
// run on the emulated panel. The program's code is unchanged; it links the
// emulated backend (PCD8544_EMU_NO_SLEEP=1, so cycles follow each other at
// once) with two calls wrapped:
//
//   - sysinfo() (-Wl,--wrap=sysinfo) returns a scripted load or fails;
//   - delay() (-Wl,--wrap=delay) lets the backend show the frame, then checks
//     the cycle that just ended and puts the thermal file (the build's
//     relative path, in the working directory the runner gives) in the next
//     cycle's state: a reading, missing, empty, over-long, a directory, a
//     FIFO, with sysinfo failing now and then.
//
// Checked every cycle: standard output holds exactly the lines the
// program's rules give for that cycle's readings (it is written into a fixed
// buffer here); the panel received one whole frame, without faults, equal to
// the frame buffer. After the warm-up: no heap allocation in any cycle, and,
// looked at every 1000 cycles and at the end, no more open descriptors than
// after the warm-up and a resident set that stays flat.
//
// SOAK_CYCLES sets the number of cycles (default 100000). The figures go to
// standard error at the end, with a FAIL line for each check that failed;
// the status is then 1. Wrong output or a wrong frame stops the run at once,
// naming the cycle.
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "PCD8544.h"
#include "emulated_panel.h"
#include "heap_count.h"

#ifndef PCD8544_THERMAL_PATH
#error "the soak build sets the thermal file's path"
#endif

extern "C" {
int __real_sysinfo(struct sysinfo *info);
void __real_delay(unsigned int ms);
}

namespace {

// Cycles before the counts start: every kind of reading has come by then.
constexpr uint64_t kWarmUp = 200;
constexpr uint64_t kCheckEvery = 1000;
// What "flat" allows: page-granular noise, not growth.
constexpr long kRssSlackKiB = 256;

// Guards the allocation counter: only the program, the driver and the
// backend are counted, never this fake.
using FakeScope = heap_count::Pause;
uint64_t allocations_total = 0, cycles_allocating = 0;

enum Thermal : uint8_t { kText, kMissing, kEmpty, kOverLong, kDirectory, kFifo };

struct Reading {
  bool sysinfo_fails = false;
  unsigned long load = 0;
  Thermal thermal = kText;
  char text[48] = {};
  size_t text_len = 0;
};

uint64_t cycles_wanted = 100000;
uint64_t kinds_seen[6] = {};  // cycles of each kind of thermal reading
uint64_t sysinfo_failures = 0;
uint64_t cycle = 0;  // the cycle now running, from 0
Reading reading;     // its readings
uint64_t rng = 0x8544;

// The program's standard output, written into a fixed buffer.
char out_buffer[1 << 16];
FILE *out = nullptr;

// The reference: the last text read, the last good load.
char last_text[33] = {};

uint64_t bytes_before = 0;
int fds_at_warm_up = 0;
long rss_at_warm_up = 0, rss_max = 0;

[[noreturn]] void fail(const char *what, const char *detail = "") {
  fprintf(stderr, "soak: cycle %llu: %s%s\n", static_cast<unsigned long long>(cycle + 1), what,
          detail);
  _exit(1);
}

uint64_t next_random() {
  rng ^= rng << 13;
  rng ^= rng >> 7;
  rng ^= rng << 17;
  return rng;
}

// The next cycle's readings: mostly good ones, every failure now and then.
Reading make_reading() {
  Reading r;
  const uint64_t x = next_random();
  r.sysinfo_fails = x % 11 == 0;
  r.load = static_cast<unsigned long>((x >> 8) % 4000000);
  const unsigned kind = static_cast<unsigned>((x >> 40) % 16);
  r.thermal = kind < 10 ? kText : static_cast<Thermal>(kind - 9 > 5 ? 5 : kind - 9);
  if (r.thermal == kText) {
    const long milli = static_cast<long>((x >> 20) % 140000) - 20000;
    r.text_len = static_cast<size_t>(snprintf(r.text, sizeof r.text, "%ld\n", milli));
  } else if (r.thermal == kOverLong) {
    // 28 blanks and more digits than the 32 bytes the program reads.
    memset(r.text, ' ', 28);
    memcpy(r.text + 28, "4831299\n", 8);
    r.text_len = 36;
  }
  return r;
}

void write_all(const char *path, const char *data, size_t len) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, data, len) != static_cast<ssize_t>(len) || close(fd) != 0) {
    fail("cannot write the thermal file");
  }
}

void apply(const Reading &r) {
  const char *path = PCD8544_THERMAL_PATH;
  unlink(path);
  rmdir(path);
  switch (r.thermal) {
    case kText:
    case kOverLong:
      write_all(path, r.text, r.text_len);
      break;
    case kEmpty:
      write_all(path, "", 0);
      break;
    case kMissing:
      break;
    case kDirectory:
      if (mkdir(path, 0755) != 0) fail("mkdir failed");
      break;
    case kFifo:
      if (mkfifo(path, 0644) != 0) fail("mkfifo failed");
      break;
  }
}

// What the program must have printed in the cycle that just ended.
size_t expected_output(char *buf, size_t room) {
  size_t n = 0;
  const auto add = [&](const char *line) {
    const size_t len = strlen(line);
    if (n + len < room) std::copy(line, line + len, buf + n);
    n += len;
  };
  kinds_seen[reading.thermal]++;
  if (reading.sysinfo_fails) sysinfo_failures++;
  if (reading.sysinfo_fails) add("sysinfo-Error\n");
  if (reading.thermal == kMissing) add("failed to open thermal_zone0/temp\n");
  if (reading.thermal == kMissing || reading.thermal == kDirectory) add("failed to read temp\n");
  if (reading.thermal == kText || reading.thermal == kOverLong) {
    const size_t len = reading.text_len < 32 ? reading.text_len : 32;
    memcpy(last_text, reading.text, len);
    last_text[len] = '\0';
  }
  long value = strtol(last_text, nullptr, 10);
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  char line[64];
  snprintf(line, sizeof line, "temp: %.2f\n", static_cast<double>(value) / 1000.0);
  add(line);
  return n;
}

int open_fds() {
  DIR *dir = opendir("/proc/self/fd");
  if (!dir) fail("cannot list /proc/self/fd");
  int n = 0;
  while (readdir(dir)) n++;
  closedir(dir);
  return n - 3;  // ".", ".." and the listing's own
}

long rss_kib() {
  char text[128] = {};
  const int fd = open("/proc/self/statm", O_RDONLY);
  if (fd < 0) fail("cannot read /proc/self/statm");
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) fail("cannot read /proc/self/statm");
  long size = 0, resident = 0;
  if (sscanf(text, "%ld %ld", &size, &resident) != 2) fail("bad /proc/self/statm");
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Descriptors and the resident set are looked at now and then and judged at
// the end, so that a failing run still gives all its figures.
int fds_max = 0;
uint64_t fds_grew_at = 0, rss_grew_at = 0;  // first cycle found grown, 0 for none

void check_resources() {
  const int fds = open_fds();
  const long rss = rss_kib();
  if (rss > rss_max) rss_max = rss;
  if (fds > fds_max) fds_max = fds;
  if (fds > fds_at_warm_up && !fds_grew_at) fds_grew_at = cycle + 1;
  if (rss - rss_at_warm_up > kRssSlackKiB && !rss_grew_at) rss_grew_at = cycle + 1;
}

void check_cycle() {
  // Standard output: exactly this cycle's lines. The banner comes before
  // the first cycle's.
  fflush(out);
  const long written = ftell(out);
  static char expected[512];
  size_t n = 0;
  if (cycle == 0) {
    const char *banner =
        "Raspberry Pi PCD8544 sysinfo display\n========================================\n";
    n = strlen(banner);
    memcpy(expected, banner, n);
  }
  n += expected_output(expected + n, sizeof expected - n);
  if (written < 0 || static_cast<size_t>(written) != n || memcmp(out_buffer, expected, n) != 0) {
    out_buffer[written > 0 && static_cast<size_t>(written) < sizeof out_buffer ? written : 0] = 0;
    fprintf(stderr, "soak: expected:\n%.*s", static_cast<int>(n), expected);
    fail("standard output differs; it was:\n", out_buffer);
  }
  rewind(out);

  // The panel: one whole frame, no faults, the frame buffer on it.
  auto &emulated = pcd8544::emu::EmulatedPanel::instance();
  const auto &panel = emulated.controller();
  const uint64_t bytes = panel.counters().bytes;
  if (cycle > 0 && bytes - bytes_before != 517) fail("not one whole frame");
  bytes_before = bytes;
  if (emulated.fault_count() != 0) {
    const auto first = emulated.fault(0);
    fail("the panel recorded a fault: ", first ? first->describe().c_str() : "");
  }
  if (memcmp(panel.memory().data(), pcd8544_buffer, sizeof pcd8544_buffer) != 0) {
    fail("the panel does not show the frame buffer");
  }

  if (heap_count::counting() && heap_count::allocations() != 0) {
    allocations_total += heap_count::allocations();
    cycles_allocating++;
  }
  heap_count::reset();
  if (cycle + 1 == kWarmUp) {
    fds_at_warm_up = fds_max = open_fds();
    rss_at_warm_up = rss_max = rss_kib();
    heap_count::start();
  } else if (cycle + 1 > kWarmUp && (cycle + 1) % kCheckEvery == 0) {
    check_resources();
  }
}

void finish() {
  if (cycles_wanted > kWarmUp) check_resources();
  const int fds_end = open_fds();
  const long rss_end = rss_kib();
  fprintf(stderr,
          "soak: %llu cycles, every one's output and frame as expected\n"
          "soak: open descriptors: %d after the warm-up (cycle %llu), %d at the end, %d at most\n"
          "soak: resident set: %ld KiB after the warm-up, %ld KiB at the end, %ld KiB at most\n",
          static_cast<unsigned long long>(cycles_wanted), fds_at_warm_up,
          static_cast<unsigned long long>(kWarmUp), fds_end, fds_max, rss_at_warm_up, rss_end,
          rss_max);
  const auto n = [](uint64_t v) { return static_cast<unsigned long long>(v); };
  fprintf(stderr,
          "soak: thermal file: %llu readings, %llu missing, %llu empty, %llu over-long, %llu a "
          "directory, %llu a FIFO; sysinfo failed %llu times\n",
          n(kinds_seen[kText]), n(kinds_seen[kMissing]), n(kinds_seen[kEmpty]),
          n(kinds_seen[kOverLong]), n(kinds_seen[kDirectory]), n(kinds_seen[kFifo]),
          n(sysinfo_failures));
#if defined(__SANITIZE_ADDRESS__)
  fprintf(stderr, "soak: heap allocations: not counted (sanitizer build)\n");
#else
  fprintf(stderr, "soak: heap allocations after the warm-up: %llu, in %llu cycles\n",
          static_cast<unsigned long long>(allocations_total),
          static_cast<unsigned long long>(cycles_allocating));
#endif
  bool ok = true;
  if (cycles_wanted <= kWarmUp) {
    fprintf(stderr, "soak: too few cycles to judge: the warm-up is %llu\n",
            static_cast<unsigned long long>(kWarmUp));
  }
  if (fds_grew_at) {
    fprintf(stderr, "soak: FAIL: open descriptors grew (first seen at cycle %llu)\n",
            static_cast<unsigned long long>(fds_grew_at));
    ok = false;
  }
  if (rss_grew_at) {
    fprintf(stderr,
            "soak: FAIL: the resident set grew by more than %ld KiB (first seen at cycle %llu)\n",
            kRssSlackKiB, static_cast<unsigned long long>(rss_grew_at));
    ok = false;
  }
  if (allocations_total) {
    fprintf(stderr, "soak: FAIL: the cycle allocates\n");
    ok = false;
  }
  _exit(ok ? 0 : 1);
}

// Before main: standard output into the fixed buffer, the first readings.
__attribute__((constructor)) void start() {
  FakeScope scope;
  if (const char *n = getenv("SOAK_CYCLES")) cycles_wanted = strtoull(n, nullptr, 10);
  if (cycles_wanted == 0) cycles_wanted = 1;
  out = fmemopen(out_buffer, sizeof out_buffer, "w");
  if (!out) fail("fmemopen failed");
  setvbuf(out, nullptr, _IONBF, 0);
  stdout = out;
  reading = make_reading();
  apply(reading);
}

}  // namespace

extern "C" {

int __wrap_sysinfo(struct sysinfo *info) {
  FakeScope scope;
  if (reading.sysinfo_fails) return -1;
  memset(info, 0, sizeof *info);
  info->loads[0] = reading.load;
  return 0;
}

void __wrap_delay(unsigned int ms) {
  if (ms != 1000) {
    FakeScope scope;
    fail("delay is not 1000 ms");
  }
  __real_delay(ms);
  FakeScope scope;
  check_cycle();
  if (++cycle == cycles_wanted) finish();
  reading = make_reading();
  apply(reading);
}

}  // extern "C"
