// link_spi.cpp - the SPI link: the bytes go through the SPI controller by
// wiringPi's SPI calls (the controller drives SCE, SCLK and SDIN); only D/C
// and RST are GPIO pins. Its set-up and its speed.
#include <errno.h>
#include <string.h>

#include "pcd8544_private.h"

// wiringPi's SPI calls, for the SPI link only. Weak: a backend with just the
// four GPIO calls still links (they are then null, and LCDInitSPI() says
// so), and a program that never opens the SPI link never needs them.
extern "C" {
__attribute__((weak)) int wiringPiSPISetup(int channel, int speed);
__attribute__((weak)) int wiringPiSPIDataRW(int channel, unsigned char *data, int len);
}

// The controller's serial interface takes at most 4.0 Mbit/s.
#define SPI_SPEED_MAX_HZ 4000000u

// The SPI link: its channel (chip-enable) and the speed the next
// LCDInitSPI() opens it at.
static int spi_channel;
static uint32_t spi_speed_hz = SPI_SPEED_MAX_HZ;

// wiringPiSPIDataRW() is full duplex: it overwrites the buffer with what it
// read (zeros: the panel has no output). So every run is copied into this
// scratch buffer first, never sent from the caller's bytes. The longest run,
// a whole frame, fits in it.
static uint8_t spi_scratch[BUFFER_BYTES];

// D/C once for the run, then the run as one transfer.
static void spi_write(int dc, const uint8_t *bytes, size_t count) {
  digitalWrite(pcd8544_dc, dc);
  memcpy(spi_scratch, bytes, count);
  // Like a byte frame, a transfer has no result the driver could act on.
  (void)wiringPiSPIDataRW(spi_channel, spi_scratch, static_cast<int>(count));
}

// A whole frame in one run: horizontal addressing carries it from bank to
// bank, where addressing every bank would cost two more transfers a bank.
const link_ops pcd8544_spi_link = {spi_write, sizeof spi_scratch, 2, 0};

int LCDsetSPISpeed(uint32_t hz) {
  if (hz == 0 || hz > SPI_SPEED_MAX_HZ) {
    errno = EINVAL;
    return -1;
  }
  spi_speed_hz = hz;
  return 0;
}

// The SPI controller drives SCE (its chip-enable), SCLK and SDIN; only D/C
// and RST are GPIO pins here. The channel is opened first, so a failure
// leaves the pins, the link and the panel as they were.
int LCDInitSPI(uint8_t channel, uint8_t DC, uint8_t RST, uint8_t contrast) {
  if (!wiringPiSPISetup || !wiringPiSPIDataRW) {
    errno = ENOSYS;
    return -1;
  }
  if (wiringPiSPISetup(channel, static_cast<int>(spi_speed_hz)) < 0) return -1;
  spi_channel = channel;
  pcd8544_dc = static_cast<int8_t>(DC);
  pcd8544_rst = static_cast<int8_t>(RST);
  pcd8544_take_link(&pcd8544_spi_link);
  pcd8544_text_start();

  pinMode(pcd8544_dc, 1);
  pinMode(pcd8544_rst, 1);

  pcd8544_reset_and_configure(contrast);
  return 0;
}

#ifdef PCD8544_PROBE
void pcd8544_probe_reset_spi(void) {
  spi_channel = 0;
  spi_speed_hz = SPI_SPEED_MAX_HZ;
}
#endif
