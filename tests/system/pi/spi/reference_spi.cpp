// reference_spi.cpp - the status program's neighbours in its SPI reference
// build: the program's own code, built for the SPI link, with GPIO and SPI
// calls that write one line each to the log named by PCD8544_REFERENCE_LOG
// ("setup", "mode 2 1", "write 2 0", "spi-setup 0 4000000",
// "spi 0 21 bf 14 20 0c", "delay 1000"); the run ends with status 0 at the
// delay() that closes frame PCD8544_REFERENCE_FRAMES. sysinfo() (wrapped
// with -Wl,--wrap=sysinfo) reports the 1-minute load PCD8544_FIXED_LOAD, as
// fixed_sysinfo.c does in the guest. The thermal file is the build's
// relative path, in the working directory.
#include <stdio.h>
#include <stdlib.h>
#include <sys/sysinfo.h>

#include <cstring>
#include <string>

#include "gpio.h"

extern "C" int __real_sysinfo(struct sysinfo *info);

namespace {

[[noreturn]] void die(const std::string &why) {
  fprintf(stderr, "pcd8544_rpi_spi_reference: %s\n", why.c_str());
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

int wiringPiSetup(void) {
  fputs("setup\n", log_file());
  return 0;
}

void pinMode(int pin, int mode) { fprintf(log_file(), "mode %d %d\n", pin, mode); }

void digitalWrite(int pin, int value) { fprintf(log_file(), "write %d %d\n", pin, value); }

int wiringPiSPISetup(int channel, int speed) {
  fprintf(log_file(), "spi-setup %d %d\n", channel, speed);
  return 3;
}

int wiringPiSPIDataRW(int channel, unsigned char *data, int len) {
  fprintf(log_file(), "spi %d", channel);
  for (int i = 0; i < len; i++) fprintf(log_file(), " %02x", data[i]);
  fputc('\n', log_file());
  memset(data, 0, static_cast<size_t>(len));  // full duplex: the panel sends nothing back
  return len;
}

void delay(unsigned int ms) {
  fprintf(log_file(), "delay %u\n", ms);
  if (++frames_done < number_from("PCD8544_REFERENCE_FRAMES")) return;
  if (fclose(log_file()) != 0) die("cannot finish the log");
  fflush(stdout);
  exit(0);
}

}  // extern "C"
