// pcd8544_private.h - what the driver's source files share, and no program
// sees: the controller's instructions, the frame's size, the pins of the
// panel's lines, the links the core drives, the one pixel writer and the
// drawing extent hook. Not installed. Every name declared here is hidden in
// the shared library (and file-local where it can be), so a program sees
// the calls of PCD8544.h and nothing else.
#ifndef PCD8544_PRIVATE_H
#define PCD8544_PRIVATE_H

#include <stddef.h>
#include <stdint.h>

#include "PCD8544.h"

#ifdef PCD8544_PROBE
#include "PCD8544_probe.h"
#endif

// The two GPIO calls the links make, with wiringPi's signatures. They are
// resolved at link time by whichever GPIO backend the program links.
extern "C" {
void pinMode(int pin, int mode);
void digitalWrite(int pin, int value);
}

// The frame buffer and the panel's display memory: 6 banks of 84 bytes.
#define BUFFER_BYTES (LCDWIDTH * LCDBANKS)

#pragma GCC visibility push(hidden)

// ---- Pins shared by the core and the links ---------------------------------

// D/C and RST, in the GPIO library's numbering: the low 8 bits of the
// caller's pin numbers, read as signed (128-255 are stored as -128..-1).
// Both links drive D/C; the core pulses RST. The bit-banged link keeps its
// own SCLK, SDIN and SCE.
extern int8_t pcd8544_dc, pcd8544_rst;

// ---- Links (link_bitbang.cpp, link_spi.cpp) --------------------------------

// A link moves bytes the core has chosen; it knows no instruction. The core
// decides which bytes go, at which D/C level and in which order, and does
// all the addressing (Set Y, Set X, the home address); a link only sends a
// run of bytes, all at one D/C level, the way its wires want them:
//
//   bit-banged  per byte: D/C, then SCE low, 8 x (SDIN, SCLK high, wait,
//               SCLK low), SCE high: 27 pin writes
//   SPI         per run: D/C once, then one wiringPiSPIDataRW of the run
//               (the SPI controller drives SCE, SCLK and SDIN)
//
// Nothing outside the link files knows which link is in force.
struct link_ops {
  // Sends bytes[0..count), 1 <= count <= longest_run, at D/C level dc
  // (0 instructions, 1 display data).
  void (*write)(int dc, const uint8_t *bytes, size_t count);
  // The longest run the link sends in one go. The core addresses every run
  // anew after this many bytes: the bit-banged link's is one bank (84), so
  // its whole frame addresses every bank and one lost byte spoils at most
  // the rest of a bank; over SPI a whole frame (504) goes as one run.
  size_t longest_run;
  // What the link spends on one write, in its own unit (the core only
  // compares costs on one link): for each write, and for each byte of it.
  // Bit-banged: 27 pin writes a byte, nothing more for a run. SPI: a
  // transfer and its D/C write a run (two system calls through the gpiod
  // backend), the bytes themselves nearly free beside them.
  unsigned cost_per_write, cost_per_byte;
};

extern const link_ops pcd8544_bitbang_link;
extern const link_ops pcd8544_spi_link;

// ---- Core (core.cpp) -------------------------------------------------------

// The link a set-up has just chosen becomes the link in force.
void pcd8544_take_link(const link_ops *chosen);
// Reset pulse, then the configuration, over the link in force.
void pcd8544_reset_and_configure(uint8_t contrast);
// A byte from outside the driver may land anywhere in the display memory:
// the driver's record of it is dropped.
void pcd8544_forget_panel_memory(void);

// ---- Text (text.cpp) -------------------------------------------------------

// The text state a fresh panel has: cursor at 0, 0, size 1, ink 1.
void pcd8544_text_start(void);
// The cursor back at 0, 0 (LCDclear()).
void pcd8544_text_home(void);

#ifdef PCD8544_PROBE
// Each file's part of pcd8544_probe_reset().
void pcd8544_probe_reset_bitbang(void);
void pcd8544_probe_reset_spi(void);
void pcd8544_probe_reset_text(void);
#endif

#pragma GCC visibility pop

// ---- Frame buffer ----------------------------------------------------------

// The drawing extent hook: every drawing operation reports the area it
// touched, computed in 8 bits and possibly off the panel; each call's report
// is described at the call. Only a test probe sees the reports. Nothing is
// kept: partial refresh finds what changed by comparing bytes, so it needs
// no record of where the drawing went.
static inline void updateBoundingBox(uint8_t xmin, uint8_t ymin, uint8_t xmax, uint8_t ymax) {
#ifdef PCD8544_PROBE
  if (pcd8544_probe_on_extent) pcd8544_probe_on_extent(xmin, ymin, xmax, ymax);
#else
  (void)xmin;
  (void)ymin;
  (void)xmax;
  (void)ymax;
#endif
}

// The one pixel writer of all drawing. Coordinates are unsigned, so anything
// that wrapped below 0 is refused with the rest of the off-panel pixels.
static inline void my_setpixel(uint8_t x, uint8_t y, uint8_t color) {
#ifdef PCD8544_PROBE
  if (pcd8544_probe_on_setpixel) pcd8544_probe_on_setpixel(x, y, color);
#endif
  if (x >= LCDWIDTH || y >= LCDHEIGHT) return;
  const uint8_t mask = static_cast<uint8_t>(1u << (y % 8));
  uint8_t &byte = pcd8544_buffer[x + (y / 8) * LCDWIDTH];
  if (color)
    byte |= mask;
  else
    byte &= static_cast<uint8_t>(~mask);
}

#endif  // PCD8544_PRIVATE_H
