// spi_fake - writes what the spi-record controller would record of the
// status program built for the SPI link, for checking the decoder:
//   debian_spi_fake RECORD JOURNAL
// The set-up and three frames of the status screen with CPU 7% and 41.25
// degrees, at 4 MHz, then the record's "dropped=0" line; the journal has
// the program's greeting and "temp: 41.25". Tests change the text as the
// faults would.
#include <cstdio>

#include "PCD8544.h"
#include "gpio.h"
#include "status_screen.h"

namespace {
FILE *record = nullptr;
int dc = 0, rst = 0;
}  // namespace

extern "C" {
int wiringPiSetup(void) { return 0; }
void pinMode(int, int) {}
void digitalWrite(int pin, int value) {
  if (pin == 2) dc = value != 0 ? 1 : 0;
  if (pin == 4) rst = value != 0 ? 1 : 0;
}
void delay(unsigned int) {}
int wiringPiSPISetup(int, int) { return 0; }
int wiringPiSPIDataRW(int, unsigned char *data, int len) {
  fprintf(record, "cs=0 mode=0 bits=8 hz=4000000 dc=%d rst=%d len=%d ", dc, rst, len);
  for (int i = 0; i < len; i++) fprintf(record, "%02x", data[i]);
  fputc('\n', record);
  return len;
}
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fputs("usage: debian_spi_fake RECORD JOURNAL\n", stderr);
    return 2;
  }
  record = fopen(argv[1], "w");
  FILE *journal = fopen(argv[2], "w");
  if (record == nullptr || journal == nullptr) return 1;
  LCDsetSPISpeed(4000000);
  LCDInitSPI(0, 2, 4, system_debian::kContrast);
  LCDclear();
  fputs("Raspberry Pi PCD8544 sysinfo display\n", journal);
  for (int i = 0; i < 3; i++) {
    system_debian::draw_status("CPU 7%", "CPUTemp:41.25");
    fputs("temp: 41.25\n", journal);
  }
  fputs("dropped=0\n", record);
  return fclose(record) == 0 && fclose(journal) == 0 ? 0 : 1;
}
