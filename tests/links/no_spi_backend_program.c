/* A program linked with the driver and a backend of only the four GPIO
 * calls: it must link (the SPI calls are weak references), LCDInitSPI()
 * must refuse with ENOSYS and send nothing, and the bit-banged link must
 * work as ever. It prints what it saw; the test matches the line. */
#include <errno.h>
#include <stdio.h>

#include "PCD8544.h"

static int writes;

int wiringPiSetup(void) { return 0; }
void pinMode(int pin, int mode) {
  (void)pin;
  (void)mode;
}
void digitalWrite(int pin, int value) {
  (void)pin;
  (void)value;
  writes++;
}
void delay(unsigned int ms) { (void)ms; }

int main(void) {
  errno = 0;
  const int result = LCDInitSPI(0, 2, 4, 45);
  const int refused_with = errno;
  const int writes_by_spi = writes;
  LCDInit(0, 1, 2, 3, 4, 45);
  printf("LCDInitSPI %d %s, LCDInit sent %d pin writes\n", result,
         refused_with == ENOSYS && writes_by_spi == 0 ? "ENOSYS" : "?", writes);
  return 0;
}
