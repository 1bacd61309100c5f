/* The driver on the installed gpiod backend. */
#include <stdio.h>

#include "PCD8544.h"
#include "pcd8544_gpio.h"
#include "pcd8544_gpiod.h"

int main(void) {
  if (wiringPiSetup() == -1) return 1;
  LCDInit(0, 1, 2, 3, 4, 45);
  LCDclear();
  LCDsetPixel(0, 0, 1);
  LCDdisplay();
  pcd8544_gpiod_release();
  return 0;
}
