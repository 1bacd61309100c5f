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
 * and wiringPi's two SPI calls, which only the driver's SPI link
 * (LCDInitSPI) uses:
 *
 *   wiringPiSPISetup   open SPI channel 0 or 1 (chip-enable CE0 or CE1) in
 *                      mode 0, most significant bit first, at speed Hz;
 *                      returns a file descriptor (>= 0), or -1 with one
 *                      clear line on standard error
 *   wiringPiSPIDataRW  one full-duplex transfer of len bytes: data is sent
 *                      and OVERWRITTEN with the bytes read back (the panel
 *                      sends none: zeros); chip-enable is low for the whole
 *                      transfer; returns len, or -1
 *
 * A backend may leave the SPI calls out: the driver references them weakly,
 * so a program that never calls LCDInitSPI links without them. A backend
 * that provides them must define them in the same object file as
 * wiringPiSetup, so that a static archive brings them in with it.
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

int wiringPiSPISetup(int channel, int speed);
int wiringPiSPIDataRW(int channel, unsigned char *data, int len);

#ifdef __cplusplus
}
#endif

#endif /* PCD8544_GPIO_H */
