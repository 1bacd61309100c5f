// reference_spi.cpp - the status program's neighbours in its SPI reference
// build: the program's own code, built for the SPI link, with the GPIO calls
// and sysinfo() of reference_log.cpp, and SPI calls that write one line each
// to the same log ("spi-setup 0 4000000", "spi 0 21 bf 14 20 0c"). The
// thermal file is the build's relative path, in the working directory.
#include <stdio.h>

#include <cstring>

#include "gpio.h"
#include "reference_log.h"

extern "C" {

int wiringPiSPISetup(int channel, int speed) {
  fprintf(reference_log(), "spi-setup %d %d\n", channel, speed);
  return 3;
}

int wiringPiSPIDataRW(int channel, unsigned char *data, int len) {
  fprintf(reference_log(), "spi %d", channel);
  for (int i = 0; i < len; i++) fprintf(reference_log(), " %02x", data[i]);
  fputc('\n', reference_log());
  memset(data, 0, static_cast<size_t>(len));  // full duplex: the panel sends nothing back
  return len;
}

}  // extern "C"
