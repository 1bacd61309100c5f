// reference_gpio.cpp - the status program's neighbours in its reference
// build, the run the emulated Raspberry Pi's kernel trace is held against.
// The program's own code is unchanged; around it:
//
//   - the four GPIO calls write one line each to the log named by
//     PCD8544_REFERENCE_LOG, in the test recorder's words ("setup",
//     "mode 0 1", "write 3 0", "delay 1000"), and the run ends with status 0
//     at the delay() that closes frame PCD8544_REFERENCE_FRAMES;
//   - sysinfo() (wrapped with -Wl,--wrap=sysinfo) reports the 1-minute load
//     PCD8544_FIXED_LOAD (the kernel's raw figure), as the preloaded
//     fixed_sysinfo.c does in the guest;
//   - LCDInit() (wrapped too) is followed by "mark LCDInit-done", so that
//     its writes can be told from the first frame's.
//
// The thermal file is the build's relative path, in the working directory.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/sysinfo.h>

#include <string>

#include "gpio.h"

extern "C" int __real_sysinfo(struct sysinfo *info);
extern "C" void __real_LCDInit(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t);

namespace {

[[noreturn]] void die(const std::string &why) {
  fprintf(stderr, "pcd8544_rpi_reference: %s\n", why.c_str());
  exit(99);
}

unsigned long number_from(const char *name) {
  const char *text = getenv(name);
  if (text == nullptr || *text == '\0') die(std::string(name) + " is not set");
  char *end = nullptr;
  const unsigned long value = strtoul(text, &end, 10);
  if (*end != '\0') die(std::string(name) + " is not a number: " + text);
  return value;
}

FILE *log_file() {
  static FILE *file = [] {
    const char *path = getenv("PCD8544_REFERENCE_LOG");
    if (path == nullptr) die("PCD8544_REFERENCE_LOG is not set");
    FILE *f = fopen(path, "w");
    if (f == nullptr) die(std::string("cannot write ") + path);
    return f;
  }();
  return file;
}

unsigned long frames_done = 0;

}  // namespace

extern "C" {

int __wrap_sysinfo(struct sysinfo *info) {
  const int result = __real_sysinfo(info);
  if (result == 0)
    info->loads[0] = info->loads[1] = info->loads[2] = number_from("PCD8544_FIXED_LOAD");
  return result;
}

void __wrap_LCDInit(uint8_t sclk, uint8_t din, uint8_t dc, uint8_t cs, uint8_t rst,
                    uint8_t contrast) {
  __real_LCDInit(sclk, din, dc, cs, rst, contrast);
  fputs("mark LCDInit-done\n", log_file());
}

int wiringPiSetup(void) {
  fputs("setup\n", log_file());
  return 0;
}

void pinMode(int pin, int mode) { fprintf(log_file(), "mode %d %d\n", pin, mode); }

void digitalWrite(int pin, int value) { fprintf(log_file(), "write %d %d\n", pin, value); }

void delay(unsigned int ms) {
  fprintf(log_file(), "delay %u\n", ms);
  if (++frames_done < number_from("PCD8544_REFERENCE_FRAMES")) return;
  if (fclose(log_file()) != 0) die("cannot finish the log");
  fflush(stdout);
  exit(0);
}

}  // extern "C"
