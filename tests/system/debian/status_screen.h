// status_screen.h - the status program's screen, drawn by the driver for
// given readings, as the reference the kernel's trace is compared with.
#ifndef PCD8544_SYSTEM_DEBIAN_STATUS_SCREEN_H
#define PCD8544_SYSTEM_DEBIAN_STATUS_SCREEN_H

#include "PCD8544.h"

namespace system_debian {

inline constexpr int kContrast = 45;

// wiringPi pins 0-4, in LCDInit's order: SCLK, DIN, D/C, SCE, RES (their
// header lines: tracefs_events.h).
inline void start_panel() {
  LCDInit(0, 1, 2, 3, 4, kContrast);
  LCDclear();
}

// One frame of the status screen: greeting, rule, CPU line, temperature.
inline void draw_status(const char *cpu_line, const char *temp_line) {
  LCDclear();
  LCDdrawstring(0, 1, "Hello Vintrel!");
  LCDdrawline(0, 10, 83, 10, 1);
  LCDdrawstring(0, 21, cpu_line);
  LCDdrawstring(0, 30, temp_line);
  LCDdisplay();
}

}  // namespace system_debian

#endif
