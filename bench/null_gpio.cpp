// null_gpio.cpp - GPIO calls that do nothing but count, so a benchmark
// measures the driver's own cost per frame: bit-banging and busy-waits.
// wiringPi's SPI calls too, counting transfers and bytes.
#include <cstdint>

#include "gpio.h"

uint64_t bench_pin_writes;
uint64_t bench_spi_transfers, bench_spi_bytes;

extern "C" {
int wiringPiSetup(void) { return 0; }
void pinMode(int, int) {}
void digitalWrite(int, int) { bench_pin_writes++; }
void delay(unsigned int) {}
int wiringPiSPISetup(int, int) { return 3; }
int wiringPiSPIDataRW(int, unsigned char *, int len) {
  bench_spi_transfers++;
  bench_spi_bytes += static_cast<uint64_t>(len);
  return len;
}
}
