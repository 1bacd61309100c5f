/* A program on the installed emulated backend that checks its own picture
 * through pcd8544_emu.h: a line across row 10 and a dot at (83, 47). It
 * prints what it found; a PNG goes where its first argument says. */
#include <stdio.h>

#include "PCD8544.h"
#include "pcd8544_emu.h"
#include "pcd8544_gpio.h"

int main(int argc, char **argv) {
  if (wiringPiSetup() == -1) return 1;
  LCDInit(0, 1, 2, 3, 4, 45);
  LCDclear();
  LCDdrawline(0, 10, 83, 10, 1);
  LCDsetPixel(83, 47, 1);
  LCDdisplay();
  pcd8544_emu_frame();

  char art[PCD8544_EMU_ASCII_SIZE];
  if (pcd8544_emu_ascii(art, sizeof art) != 0) return 2;
  int dark = 0;
  for (const char *p = art; *p; p++) dark += *p == '#';
  int line = art[10 * 85 + 84] == '\n';
  for (int x = 0; x < 84; x++) line = line && art[10 * 85 + x] == '#';
  printf("frames %llu dark %d line %d corner %d off %d faults %llu\n",
         (unsigned long long)pcd8544_emu_frame_count(), dark, line, pcd8544_emu_pixel(83, 47),
         pcd8544_emu_pixel(84, 0), (unsigned long long)pcd8544_emu_fault_count());
  if (argc > 1 && pcd8544_emu_write_png(argv[1], 2) != 0) return 3;
  return 0;
}
