/*
 * gpio.h - the four GPIO calls the driver and the status program use.
 *
 * These are the signatures of the wiringPi library's API, declared here so
 * that every backend implements the same contract:
 *
 *   wiringPiSetup  prepare GPIO access in the library's own pin numbering;
 *                  returns -1 on failure (and says why on standard error)
 *   pinMode        make a pin an output (mode 1)
 *   digitalWrite   drive a pin low (0) or high (1); the level holds until the
 *                  next write to that pin, and writes take effect in order
 *   delay          sleep a number of milliseconds
 *
 * Backends: gpio/emulated.cpp (a PCD8544 model in place of the panel),
 * gpio/gpiod.cpp (the kernel's GPIO character device), or the system's own
 * libwiringPi.
 */
#ifndef PCD8544_GPIO_H
#define PCD8544_GPIO_H

#ifdef __cplusplus
extern "C" {
#endif

enum { GPIO_INPUT = 0, GPIO_OUTPUT = 1 };
enum { GPIO_LOW = 0, GPIO_HIGH = 1 };

int wiringPiSetup(void);
void pinMode(int pin, int mode);
void digitalWrite(int pin, int value);
void delay(unsigned int howLong);

#ifdef __cplusplus
}
#endif

#endif /* PCD8544_GPIO_H */
