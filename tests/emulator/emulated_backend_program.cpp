// A small program on the emulated panel, for emulated_backend_test: it says
// each step on standard output, as the status program does, and in frame n
// shows column n - 1 dark. Arguments: optionally five pins (sclk din dc cs
// rst) for LCDInit, then optionally "reserved" to send one reserved command
// (0x10 in the basic set) per frame, "spi" to drive the panel over the SPI
// link (channel 0, with the D/C and RST pins) instead, and "partial" to send
// each frame with LCDdisplayChanged(). EMU_TEST_DELAY_MS sets what each frame
// asks delay() for (default 1000).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PCD8544.h"
#include "gpio.h"

int main(int argc, char **argv) {
  uint8_t pin[5] = {0, 1, 2, 3, 4};
  int next = 1;
  if (argc >= 6) {
    for (int i = 0; i < 5; i++) pin[i] = static_cast<uint8_t>(atoi(argv[1 + i]));
    next = 6;
  }
  bool reserved = false, spi = false, partial = false;
  for (int i = next; i < argc; i++) {
    reserved = reserved || strcmp(argv[i], "reserved") == 0;
    spi = spi || strcmp(argv[i], "spi") == 0;
    partial = partial || strcmp(argv[i], "partial") == 0;
  }
  const char *delay_ms = getenv("EMU_TEST_DELAY_MS");
  const unsigned ms = delay_ms ? static_cast<unsigned>(atoi(delay_ms)) : 1000;

  puts("start");
  fflush(stdout);
  if (wiringPiSetup() == -1) {
    puts("setup failed");
    return 1;
  }
  if (!spi) {
    LCDInit(pin[0], pin[1], pin[2], pin[3], pin[4], 45);
  } else if (LCDInitSPI(0, pin[2], pin[4], 45) != 0) {
    puts("SPI set-up failed");
    return 1;
  }
  for (int frame = 1;; frame++) {
    memset(pcd8544_buffer, 0, sizeof pcd8544_buffer);
    for (int bank = 0; bank < LCDBANKS; bank++)
      pcd8544_buffer[bank * LCDWIDTH + (frame - 1) % LCDWIDTH] = 0xFF;
    if (reserved) LCDcommand(0x10);
    if (partial) {
      LCDdisplayChanged();
    } else {
      LCDdisplay();
    }
    printf("frame %d\n", frame);
    fflush(stdout);
    delay(ms);
  }
}
