// null_gpio.cpp - GPIO calls that do nothing but count, so a benchmark
// measures the driver's own cost per frame: bit-banging and busy-waits.
#include <cstdint>

#include "gpio.h"

uint64_t bench_pin_writes;

extern "C" {
int wiringPiSetup(void) { return 0; }
void pinMode(int, int) {}
void digitalWrite(int, int) { bench_pin_writes++; }
void delay(unsigned int) {}
}
