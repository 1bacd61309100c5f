// A small program on the emulated panel, for emulated_backend_test: it says
// each step on standard output, as the status program does, and in frame n
// shows column n - 1 dark. Arguments: optionally five pins (sclk din dc cs
// rst) for LCDInit, then optionally "reserved" to send one reserved command
// (0x10 in the basic set) per frame. EMU_TEST_DELAY_MS sets what each frame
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
  const bool reserved = next < argc && strcmp(argv[next], "reserved") == 0;
  const char *delay_ms = getenv("EMU_TEST_DELAY_MS");
  const unsigned ms = delay_ms ? static_cast<unsigned>(atoi(delay_ms)) : 1000;

  puts("start");
  fflush(stdout);
  if (wiringPiSetup() == -1) {
    puts("setup failed");
    return 1;
  }
  LCDInit(pin[0], pin[1], pin[2], pin[3], pin[4], 45);
  for (int frame = 1;; frame++) {
    memset(pcd8544_buffer, 0, sizeof pcd8544_buffer);
    for (int bank = 0; bank < LCDBANKS; bank++)
      pcd8544_buffer[bank * LCDWIDTH + (frame - 1) % LCDWIDTH] = 0xFF;
    if (reserved) LCDcommand(0x10);
    LCDdisplay();
    printf("frame %d\n", frame);
    fflush(stdout);
    delay(ms);
  }
}
