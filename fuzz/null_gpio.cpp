// null_gpio.cpp - GPIO calls that do nothing, for fuzz targets that link the
// driver but never look at the pins.
#include "gpio.h"

extern "C" {
int wiringPiSetup(void) { return 0; }
void pinMode(int, int) {}
void digitalWrite(int, int) {}
void delay(unsigned int) {}
}
