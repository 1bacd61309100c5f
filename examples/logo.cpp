// logo - shows the driver's built-in logo and leaves it on the panel.
//
// The pins and contrast are those of the status program (wiringPi 0-4,
// contrast 45). On the emulated panel, PCD8544_EMU_PNG=logo.png writes what
// the glass shows.
#include <stdio.h>

#include "PCD8544.h"
#include "gpio.h"

int main() {
  if (wiringPiSetup() == -1) {
    puts("wiringPi-Error");
    return 1;
  }
  LCDInit(0, 1, 2, 3, 4, 45);
  LCDshowLogo();
  delay(2000);
  return 0;
}
