// reference_log.cpp - the calls the reference builds of the status program
// share (reference_log.h). Each writes one line to the log named by
// PCD8544_REFERENCE_LOG, in the test recorder's words ("setup", "mode 0 1",
// "write 3 0", "delay 1000"), and the run ends with status 0 at the delay()
// that closes frame PCD8544_REFERENCE_FRAMES. sysinfo() (wrapped with
// -Wl,--wrap=sysinfo) reports the 1-minute load PCD8544_FIXED_LOAD (the
// kernel's raw figure), as the preloaded fixed_sysinfo.c does in the guest.
// A failure is reported under the program's own name, with status 99.
#include "reference_log.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/sysinfo.h>

#include <string>

#include "gpio.h"

extern "C" int __real_sysinfo(struct sysinfo *info);

namespace {

[[noreturn]] void die(const std::string &why) {
  fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
  exit(99);
}

unsigned long frames_done = 0;

}  // namespace

unsigned long reference_number(const char *name) {
  const char *text = getenv(name);
  if (text == nullptr || *text == '\0') die(std::string(name) + " is not set");
  char *end = nullptr;
  const unsigned long value = strtoul(text, &end, 10);
  if (*end != '\0') die(std::string(name) + " is not a number: " + text);
  return value;
}

FILE *reference_log() {
  static FILE *file = [] {
    const char *path = getenv("PCD8544_REFERENCE_LOG");
    if (path == nullptr) die("PCD8544_REFERENCE_LOG is not set");
    FILE *f = fopen(path, "w");
    if (f == nullptr) die(std::string("cannot write ") + path);
    return f;
  }();
  return file;
}

extern "C" {

int __wrap_sysinfo(struct sysinfo *info) {
  const int result = __real_sysinfo(info);
  if (result == 0)
    info->loads[0] = info->loads[1] = info->loads[2] = reference_number("PCD8544_FIXED_LOAD");
  return result;
}

int wiringPiSetup(void) {
  fputs("setup\n", reference_log());
  return 0;
}

void pinMode(int pin, int mode) { fprintf(reference_log(), "mode %d %d\n", pin, mode); }

void digitalWrite(int pin, int value) { fprintf(reference_log(), "write %d %d\n", pin, value); }

void delay(unsigned int ms) {
  fprintf(reference_log(), "delay %u\n", ms);
  if (++frames_done < reference_number("PCD8544_REFERENCE_FRAMES")) return;
  if (fclose(reference_log()) != 0) die("cannot finish the log");
  fflush(stdout);
  exit(0);
}

}  // extern "C"
