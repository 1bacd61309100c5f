// cost.cpp - what the status program's cycle costs on a Pi, measured inside
// the program itself, run on an emulated board under qemu's
// -icount shift=0,sleep=off, where CLOCK_MONOTONIC counts guest
// instructions (one a nanosecond), the kernel's included.
//
// Linked around the program's own code (app/pcd8544_rpi.cpp) with
// -Wl,--wrap=LCDdisplay,--wrap=delay and one GPIO backend: the gpiod one
// (every pin write an ioctl through the pin controller's driver) or
// bench/null_gpio.cpp (pin writes do nothing: what is left of a frame is
// the mandated busy-wait and the driver's bit-banging). delay() returns at
// once; each cycle from one delay() to the next is timed, and LCDdisplay()
// within it. After PCD8544_COST_CYCLES cycles (default 4, the first not
// counted: it follows LCDInit) it prints, one "name value" a line:
//   cycle_ns, frame_ns        the means over the counted cycles
//   frame_user_ms, frame_system_ms  getrusage's split of the frames
//                             (tick-sampled: a guide, not a count)
//   null_syscall_ns           one getppid(), over a loop of 2000
//   clock_read_ns             one clock_gettime(CLOCK_MONOTONIC)
//   frame_syscalls            system calls during one more frame, counted
//                             with tracefs's raw_syscalls:sys_enter event
//                             (when PCD8544_COST_TRACEFS names tracefs)
// and exits with status 0.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>

extern "C" void __real_LCDdisplay(void);

namespace {

uint64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

double cpu_ms(const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

unsigned long cycles_wanted() {
  const char *text = getenv("PCD8544_COST_CYCLES");
  const unsigned long n = text != nullptr ? strtoul(text, nullptr, 10) : 0;
  return n >= 2 ? n : 4;
}

bool write_file(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = fputs(text.c_str(), f) >= 0;
  return fclose(f) == 0 && ok;
}

// The system calls this process makes in `work`, by tracefs; -1 where
// tracefs or the event is missing. The calls that switch tracing off are
// counted in an empty bracket and taken away.
template <typename Work>
long count_syscalls(const std::string &tracefs, Work work) {
  const std::string event = tracefs + "/events/raw_syscalls/sys_enter/";
  auto bracket = [&](auto inner) -> long {
    if (!write_file(tracefs + "/tracing_on", "0") || !write_file(tracefs + "/trace", "") ||
        !write_file(event + "filter", "common_pid == " + std::to_string(getpid())) ||
        !write_file(event + "enable", "1"))
      return -1;
    write_file(tracefs + "/tracing_on", "1");
    inner();
    write_file(tracefs + "/tracing_on", "0");
    write_file(event + "enable", "0");
    std::ifstream trace(tracefs + "/trace");
    long count = 0;
    for (std::string line; std::getline(trace, line);)
      if (line.find(" sys_enter: ") != std::string::npos) count++;
    return count;
  };
  const long empty = bracket([] {});
  const long full = bracket(work);
  return empty < 0 || full < 0 ? -1 : full - empty;
}

unsigned long cycles_done = 0;
uint64_t cycle_start = 0, cycle_total = 0, frame_total = 0, frame_in_cycle = 0;
double user_ms = 0, system_ms = 0;

[[noreturn]] void report() {
  const unsigned long counted = cycles_done - 1;
  printf("cycle_ns %llu\n", static_cast<unsigned long long>(cycle_total / counted));
  printf("frame_ns %llu\n", static_cast<unsigned long long>(frame_total / counted));
  printf("frame_user_ms %.1f\nframe_system_ms %.1f\n", user_ms / counted, system_ms / counted);

  constexpr int kCalls = 2000;
  uint64_t t0 = now_ns();
  for (int i = 0; i < kCalls; i++) syscall(SYS_getppid);
  const uint64_t calls = now_ns() - t0;
  t0 = now_ns();
  for (int i = 0; i < kCalls; i++) now_ns();
  const uint64_t reads = now_ns() - t0;
  printf("null_syscall_ns %llu\n", static_cast<unsigned long long>(calls / kCalls));
  printf("clock_read_ns %llu\n", static_cast<unsigned long long>(reads / kCalls));

  const char *tracefs = getenv("PCD8544_COST_TRACEFS");
  if (tracefs != nullptr && *tracefs != '\0')
    printf("frame_syscalls %ld\n", count_syscalls(tracefs, [] { __real_LCDdisplay(); }));
  fflush(stdout);
  exit(0);
}

}  // namespace

extern "C" {

void __wrap_LCDdisplay(void) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const uint64_t t0 = now_ns();
  __real_LCDdisplay();
  frame_in_cycle = now_ns() - t0;
  getrusage(RUSAGE_SELF, &after);
  if (cycles_done >= 1) {
    user_ms += cpu_ms(after.ru_utime) - cpu_ms(before.ru_utime);
    system_ms += cpu_ms(after.ru_stime) - cpu_ms(before.ru_stime);
  }
}

void __wrap_delay(unsigned int) {
  const uint64_t t = now_ns();
  if (cycles_done >= 1) {
    cycle_total += t - cycle_start;
    frame_total += frame_in_cycle;
  }
  if (++cycles_done == cycles_wanted()) report();
  cycle_start = now_ns();
}

}  // extern "C"
