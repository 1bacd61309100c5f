/*
 * pcd8544_gpiod.h - what the gpiod backend offers beyond the four GPIO calls.
 *
 * The backend (libpcd8544_gpiod) implements wiringPiSetup, pinMode,
 * digitalWrite and delay (declared in pcd8544_gpio.h) over libgpiod and the
 * kernel's GPIO character device:
 *
 *   wiringPiSetup  opens the GPIO chip of the Raspberry Pi's 40-pin header,
 *                  found by its label (pinctrl-bcm2835 on the Pi 1-3 and Zero,
 *                  pinctrl-bcm2711 on the Pi 4, pinctrl-rp1 on the Pi 5),
 *                  whatever its chip number; -1 and one line on standard error
 *                  when there is none that can be opened
 *   pinMode        requests the pin's line (wiringPi numbering) as an output
 *                  (mode 1) or an input (mode 0) under the consumer name
 *                  "pcd8544_rpi"; when the line cannot be had (the pin
 *                  has no line on the header, the chip has too few lines,
 *                  or another program or a kernel driver holds it), one
 *                  line on standard error says why and the process ends
 *                  with exit status 1, as when wiringPiSetup fails
 *   digitalWrite   sets the level of a line that pinMode made an output
 *   delay          sleeps, resuming after signals until the time is up
 *
 * and wiringPi's SPI calls over the kernel's spidev driver:
 *
 *   wiringPiSPISetup   opens /dev/spidev0.<channel> (channel 0: CE0, 1: CE1)
 *                      and sets SPI mode 0, 8 bits a word and the speed once;
 *                      returns the file descriptor, or -1 and one line on
 *                      standard error: SPI not enabled (no such device),
 *                      permission denied (the spi group), or the device
 *                      refusing the settings
 *   wiringPiSPIDataRW  one SPI_IOC_MESSAGE transfer of len bytes, full
 *                      duplex: data is sent and overwritten with what came
 *                      back; returns len, or -1 (the first failure on a
 *                      channel is reported on standard error). spidev takes
 *                      at most its bufsiz (4096 bytes by default) at once.
 *
 * Nothing is ever printed on standard output. A user in the gpio group (and
 * for SPI the spi group) needs no root.
 */
#ifndef PCD8544_GPIOD_H
#define PCD8544_GPIOD_H

#ifdef __cplusplus
extern "C" {
#endif

/*
 * wiringPiSetup() looking in dev_dir instead of /dev for the gpiochipN device
 * files. Returns 0 once the header's chip is open (at once if it already is),
 * -1 with errno set and one line on standard error otherwise.
 */
int pcd8544_gpiod_setup(const char *dev_dir);

/*
 * wiringPiSPISetup() looking in dev_dir instead of /dev for spidev0.<channel>.
 * Opening a channel again closes it first and sets it up afresh.
 */
int pcd8544_gpiod_spi_setup(const char *dev_dir, int channel, int speed);

/*
 * Releases every line, closes the chip and the SPI channels; the backend is then as before
 * wiringPiSetup(). The kernel does the same when the process ends. Once
 * released, a line's level is no longer guaranteed (on the Pi it usually
 * stays as it was last set).
 */
void pcd8544_gpiod_release(void);

#ifdef __cplusplus
}
#endif

#endif /* PCD8544_GPIOD_H */
