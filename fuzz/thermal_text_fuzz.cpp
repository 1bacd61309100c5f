// thermal_text_fuzz.cpp - the status program's own reading of the thermal
// file, against a plain reference.
//
// The program's source is linked as it stands, its main renamed; around it,
// as in its test build, the link supplies the neighbours: open/read/close of
// the thermal file deliver the input's readings (a text, a missing file, a
// failing read, nothing at all), sysinfo() delivers or fails, the panel calls
// do nothing but note the screen lines, and delay() ends the run after the
// input's last cycle by throwing back to here. Standard output is captured.
//
// The reference keeps the last reading that delivered any bytes (at most the
// 32 the program asks for), ends it there, and converts it with strtol(),
// held to the 32-bit range. Each cycle's console lines and both screen lines
// must be exactly what it gives.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <stdarg.h>
#include <string.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PCD8544.h"
#include "gpio.h"

#ifndef PCD8544_THERMAL_PATH
#error "the build names the thermal file"
#endif

int pcd8544_rpi_main(void);

namespace {

struct Cycle {
  enum Thermal : uint8_t { kText, kMissing, kReadFails, kEmpty } thermal = kText;
  bool sysinfo_fails = false;
  unsigned long load = 0;
  std::string text;
};

std::vector<Cycle> cycles;
size_t current = 0;
// A descriptor number nothing else uses; the fake file's "handle".
constexpr int kThermalFd = 1000;
bool thermal_open = false;
std::vector<std::string> screen;  // the strings drawn, in order

struct EndOfRun {};

[[noreturn]] void fail(const std::string &what) {
  std::fprintf(stderr, "thermal_text_fuzz: %s\n", what.c_str());
  std::abort();
}

// The reference conversion: the text ends after the delivered bytes.
int32_t reference_value(const std::string &text) {
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

std::string format(const char *fmt, double value, size_t room) {
  std::vector<char> buf(room);
  std::snprintf(buf.data(), room, fmt, value);
  return buf.data();
}

}  // namespace

extern "C" {

int __real_open(const char *path, int flags, ...);
ssize_t __real_read(int fd, void *buf, size_t count);
int __real_close(int fd);

int wiringPiSetup(void) { return 0; }
void pinMode(int, int) {}
void digitalWrite(int, int) {}
void delay(unsigned int) {
  if (thermal_open) fail("the thermal file is still open at the end of the cycle");
  if (++current == cycles.size()) throw EndOfRun{};
}

int __wrap_sysinfo(struct sysinfo *info) {
  if (cycles[current].sysinfo_fails) return -1;
  info->loads[0] = cycles[current].load;
  return 0;
}

int __wrap_open(const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = (flags & O_CREAT) ? va_arg(ap, int) : 0;
  va_end(ap);
  if (strcmp(path, PCD8544_THERMAL_PATH) != 0) return __real_open(path, flags, mode);
  if ((flags & O_ACCMODE) != O_RDONLY) fail("the thermal file opened for writing");
  if (cycles[current].thermal == Cycle::kMissing) {
    errno = ENOENT;
    return -1;
  }
  thermal_open = true;
  return kThermalFd;
}

ssize_t __wrap_read(int fd, void *buf, size_t count) {
  if (fd != kThermalFd) {
    if (fd < 0) {
      errno = EBADF;
      return -1;
    }
    return __real_read(fd, buf, count);
  }
  if (!thermal_open) fail("read of a closed thermal file");
  const Cycle &c = cycles[current];
  if (c.thermal == Cycle::kReadFails) {
    errno = EISDIR;
    return -1;
  }
  if (c.thermal == Cycle::kEmpty) return 0;
  const size_t n = c.text.size() < count ? c.text.size() : count;
  memcpy(buf, c.text.data(), n);
  return static_cast<ssize_t>(n);
}

int __wrap_close(int fd) {
  if (fd == kThermalFd) {
    thermal_open = false;
    return 0;
  }
  if (fd < 0) {
    errno = EBADF;
    return -1;
  }
  return __real_close(fd);
}

void __wrap_LCDInit(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void __wrap_LCDdisplay(void) {}
void __wrap_LCDdrawstring(uint8_t, uint8_t, const char *s) { screen.emplace_back(s); }

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  cycles.clear();
  // A first cycle with a known reading, so that what the program keeps from
  // one run to the next (the last text and load) starts the same each time.
  cycles.push_back({Cycle::kText, false, 0, "0"});
  while (in.remaining_bytes() > 0 && cycles.size() < 64) {
    Cycle c;
    c.thermal = static_cast<Cycle::Thermal>(in.ConsumeIntegralInRange<uint8_t>(0, 3));
    c.sysinfo_fails = in.ConsumeBool();
    c.load = in.ConsumeIntegral<unsigned long>();
    if (c.thermal == Cycle::kText) {
      c.text = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(1, 48));
      if (c.text.empty()) c.thermal = Cycle::kEmpty;
    }
    cycles.push_back(c);
  }

  // The reference, cycle by cycle.
  std::string expected_out =
      "Raspberry Pi PCD8544 sysinfo display\n========================================\n";
  std::vector<std::string> expected_screen;
  std::string text;  // the last reading that delivered bytes
  unsigned long load = 0;
  for (const Cycle &c : cycles) {
    if (c.sysinfo_fails)
      expected_out += "sysinfo-Error\n";
    else
      load = c.load;
    if (c.thermal == Cycle::kMissing) expected_out += "failed to open thermal_zone0/temp\n";
    if (c.thermal == Cycle::kMissing || c.thermal == Cycle::kReadFails) {
      expected_out += "failed to read temp\n";
    }
    if (c.thermal == Cycle::kText) text = c.text.substr(0, 32);
    const double t = reference_value(text) / 1000.0;
    expected_out += format("temp: %.2f\n", t, 64);
    char cpu[12];
    std::snprintf(cpu, sizeof cpu, "CPU %lu%%", load / 1000);
    expected_screen.insert(expected_screen.end(),
                           {"Hello Vintrel!", cpu, format("CPUTemp:%.2f", t, 16)});
  }

  // The program itself, its standard output captured.
  char *out = nullptr;
  size_t out_size = 0;
  FILE *const saved = stdout;
  stdout = open_memstream(&out, &out_size);
  if (!stdout) fail("open_memstream");
  current = 0;
  thermal_open = false;
  screen.clear();
  try {
    pcd8544_rpi_main();
    fail("the program returned");
  } catch (const EndOfRun &) {
  }
  fclose(stdout);
  stdout = saved;
  const std::string got(out, out_size);
  free(out);

  if (got != expected_out)
    fail("console output\n--- got\n" + got + "--- expected\n" + expected_out);
  if (screen != expected_screen) fail("screen lines differ");
  return 0;
}

}  // extern "C"
