/* A program that brings its own four GPIO calls: they count what the driver
 * does, and the program prints the counts. It links the driver alone. */
#include <stdio.h>

#include "PCD8544.h"
#include "pcd8544_gpio.h"

static int modes, writes;

int wiringPiSetup(void) { return 0; }
void pinMode(int pin, int mode) {
  (void)pin;
  (void)mode;
  modes++;
}
void digitalWrite(int pin, int value) {
  (void)pin;
  (void)value;
  writes++;
}
void delay(unsigned int ms) { (void)ms; }

int main(void) {
  if (wiringPiSetup() == -1) return 1;
  LCDInit(0, 1, 2, 3, 4, 45);
  LCDclear();
  for (uint8_t x = 0; x < LCDWIDTH; x++) LCDsetPixel(x, 10, 1);
  LCDdisplay();
  printf("pinMode %d digitalWrite %d\n", modes, writes);
  return 0;
}
