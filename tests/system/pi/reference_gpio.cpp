// reference_gpio.cpp - the status program's neighbours in its reference
// build, the run the emulated Raspberry Pi's kernel trace is held against.
// The program's own code is unchanged; around it the GPIO calls and
// sysinfo() of reference_log.cpp, and LCDInit() (wrapped with
// -Wl,--wrap=LCDInit) is followed by "mark LCDInit-done", so that its
// writes can be told from the first frame's.
//
// The thermal file is the build's relative path, in the working directory.
#include <stdint.h>
#include <stdio.h>

#include "reference_log.h"

extern "C" void __real_LCDInit(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t);

extern "C" void __wrap_LCDInit(uint8_t sclk, uint8_t din, uint8_t dc, uint8_t cs, uint8_t rst,
                               uint8_t contrast) {
  __real_LCDInit(sclk, din, dc, cs, rst, contrast);
  fputs("mark LCDInit-done\n", reference_log());
}
