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

// The SPI link: its channel (chip-enable) and the speed the next
// LCDInitSPI() opens it at.
static int spi_channel;
static uint32_t spi_speed_hz = SPI_SPEED_MAX_HZ;

// wiringPiSPIDataRW() is full duplex: it overwrites the buffer with what it
// read (zeros: the panel has no output). So every run is copied into this
// scratch buffer first, never sent from the caller's bytes. A run of a whole
// frame fits in one transfer.
static uint8_t spi_scratch[BUFFER_BYTES];

static void spi_run(int dc_level, const uint8_t *bytes, size_t count) {
  if (count == 0) return;
  digitalWrite(pcd8544_dc, dc_level);
  while (count > 0) {
    const size_t chunk = count < sizeof spi_scratch ? count : sizeof spi_scratch;
    memcpy(spi_scratch, bytes, chunk);
    // Like a byte frame, a transfer has no result the driver could act on.
    (void)wiringPiSPIDataRW(spi_channel, spi_scratch, static_cast<int>(chunk));
    bytes += chunk;
    count -= chunk;
  }
}

static void spi_commands(const uint8_t *bytes, size_t count) { spi_run(0, bytes, count); }

static void spi_data(const uint8_t *bytes, size_t count) { spi_run(1, bytes, count); }

// Three transfers: Set Y 0 and Set X 0; the 504 bytes, after which the
// address has wrapped to X 0, Y 0; Set Y 0, as the bit-banged frame ends.
static void spi_frame(const uint8_t *memory) {
  const uint8_t start[] = {PCD8544_SETYADDR | 0, PCD8544_SETXADDR | 0};
  spi_commands(start, sizeof start);
  spi_data(memory, BUFFER_BYTES);
  spi_commands(start, 1);
}

const link_ops pcd8544_spi_link = {spi_commands, spi_data, spi_frame};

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
