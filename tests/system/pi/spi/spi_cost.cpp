// spi_cost.cpp - the cost of a frame and of a status cycle over each link,
// measured in the emulated Raspberry Pi under `-icount shift=0,sleep=off`,
// where guest time counts instructions (1 ns each), the kernel's included.
// Run as root in the guest by test-pi-spi.sh's cost boot; one line each:
//
//   null_syscall NS          one getppid(), the mean of a long loop
//   bitbang_frame NS CALLS   LCDdisplay() bit-banged over the gpiod backend
//   bitbang_cycle NS CALLS   one status cycle (as the program's loop body)
//   spi_frame NS CALLS       LCDdisplay() over the SPI link (spidev0.0)
//   spi_cycle NS CALLS
//   spi_changed NS CALLS     LCDdisplayChanged() after every byte changed
//
// CALLS is the number of system calls the process made meanwhile, counted by
// the kernel's raw_syscalls:sys_enter event (tracefs, filtered on this
// process) in a second run of the same work, so that the tracing costs the
// timed run nothing.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "PCD8544.h"
#include "gpio.h"

namespace {

const char *const kTracing = "/sys/kernel/tracing";

uint64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

void put(const std::string &file, const std::string &text) {
  const std::string path = std::string(kTracing) + "/" + file;
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    fprintf(stderr, "spi_cost: cannot write %s\n", path.c_str());
    exit(1);
  }
  close(fd);
}

// The system calls fn makes: sys_enter events of this process while
// tracing is on. Turning it off is one write, whose entry is recorded.
template <typename Fn>
long count_calls(Fn fn) {
  put("tracing_on", "0");
  put("trace", "");
  put("events/raw_syscalls/sys_enter/filter", "common_pid == " + std::to_string(getpid()));
  put("events/raw_syscalls/sys_enter/enable", "1");
  const int on = open((std::string(kTracing) + "/tracing_on").c_str(), O_WRONLY);
  if (write(on, "1", 1) != 1) exit(1);
  fn();
  if (write(on, "0", 1) != 1) exit(1);
  close(on);
  put("events/raw_syscalls/sys_enter/enable", "0");
  FILE *trace = fopen((std::string(kTracing) + "/trace").c_str(), "r");
  long events = 0;
  char line[512];
  while (trace != nullptr && fgets(line, sizeof line, trace) != nullptr)
    if (line[0] != '#' && strstr(line, "sys_enter") != nullptr) events++;
  if (trace != nullptr) fclose(trace);
  return events - 1;  // the write that turned tracing off
}

template <typename Fn>
uint64_t time_ns(Fn fn) {
  const uint64_t start = now_ns();
  fn();
  return now_ns() - start;
}

template <typename Fn>
void measure(FILE *out, const char *name, Fn fn) {
  fn();  // once before, so that every line is requested and every page in
  const uint64_t ns = time_ns(fn);
  const long calls = count_calls(fn);
  fprintf(out, "%s %llu %ld\n", name, static_cast<unsigned long long>(ns), calls);
  fflush(out);
}

// The status program's loop body but for its delay(): the readings, the
// screen, the frame.
void status_cycle() {
  LCDclear();
  struct sysinfo info {};
  sysinfo(&info);
  char cpu[24], temp_line[24], reading[32];
  snprintf(cpu, sizeof cpu, "CPU %lu%%", static_cast<unsigned long>(info.loads[0]) / 1000);
  const int fd = open("/sys/class/thermal/thermal_zone0/temp", O_RDONLY | O_NONBLOCK);
  const ssize_t got = read(fd, reading, sizeof reading - 1);
  reading[got > 0 ? got : 0] = '\0';
  const double temperature = atoi(reading) / 1000.0;
  printf("temp: %.2f\n", temperature);
  fflush(stdout);
  snprintf(temp_line, sizeof temp_line, "CPUTemp:%.2f", temperature);
  close(fd);
  LCDdrawstring(0, 1, "Hello Vintrel!");
  LCDdrawline(0, 10, 83, 10, 1);
  LCDdrawstring(0, 21, cpu);
  LCDdrawstring(0, 30, temp_line);
  LCDdisplay();
}

}  // namespace

int main() {
  // The cycles print their temperature lines; they go nowhere.
  if (freopen("/dev/null", "w", stdout) == nullptr) return 1;
  FILE *out = fdopen(dup(3), "w");  // the results: descriptor 3
  if (out == nullptr) return 1;

  const long loops = 20000;
  const uint64_t null_ns = time_ns([&] {
    for (long i = 0; i < loops; i++) getppid();
  });

  fprintf(out, "null_syscall %llu\n", static_cast<unsigned long long>(null_ns / loops));
  if (wiringPiSetup() != 0) return 1;
  LCDInit(0, 1, 2, 3, 4, 45);
  LCDclear();
  LCDdrawstring(0, 1, "Hello Vintrel!");
  measure(out, "bitbang_frame", [] { LCDdisplay(); });
  measure(out, "bitbang_cycle", status_cycle);
  if (LCDInitSPI(0, 2, 4, 45) != 0) return 1;
  measure(out, "spi_frame", [] { LCDdisplay(); });
  measure(out, "spi_cycle", status_cycle);
  // Every byte changed: LCDdisplayChanged() sends the frame as one run.
  LCDdisplay();
  measure(out, "spi_changed", [] {
    for (uint8_t &b : pcd8544_buffer) b = static_cast<uint8_t>(~b);
    LCDdisplayChanged();
  });
  fclose(out);
  return 0;
}
