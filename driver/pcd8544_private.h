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

// ---- Controller instructions (PCD8544 datasheet, instruction set) ---------

// Function set, both sets: 0 0 1 0 0 PD V H
//   PD 1 power-down / 0 active; V 1 vertical / 0 horizontal addressing;
//   H 1 extended / 0 basic instruction set.
#define PCD8544_FUNCTIONSET 0x20
#define PCD8544_POWERDOWN 0x04
#define PCD8544_VADDRESSING 0x02
#define PCD8544_EXTENDEDINSTRUCTION 0x01

// Display control, basic set (H = 0): 0 0 0 0 1 D 0 E
//   D E = 0 0 blank, 1 0 normal, 0 1 all segments on, 1 1 inverse video.
#define PCD8544_DISPLAYCONTROL 0x08
#define PCD8544_DISPLAYBLANK 0x00
#define PCD8544_DISPLAYNORMAL 0x04
#define PCD8544_DISPLAYALLON 0x01
#define PCD8544_DISPLAYINVERTED 0x05

// Set Y address of RAM, basic set: 0 1 0 0 0 Y2 Y1 Y0 (bank 0-5).
#define PCD8544_SETYADDR 0x40
// Set X address of RAM, basic set: 1 X6..X0 (column 0-83).
#define PCD8544_SETXADDR 0x80

// Bias system, extended set (H = 1): 0 0 0 1 0 BS2 BS1 BS0.
#define PCD8544_SETBIAS 0x10
// Set Vop, extended set: 1 Vop6..Vop0, the LCD operating voltage (contrast).
#define PCD8544_SETVOP 0x80
#define PCD8544_VOP_MAX 127

// Bias 4 (BS2 BS1 BS0 = 1 0 0), the datasheet's choice for a 1:48 multiplex.
#define PCD8544_BIAS_1_48 0x04

// Clock-high time of one bit and the length of one _delay_ms() unit, in
// counter decrements. They are not calibrated: a bit takes as long as 400
// decrements take on the processor at hand, which on any Raspberry Pi is far
// longer than the controller's 100 ns minimum clock-high time (4 Mbit/s).
#define CLOCK_HIGH_DECREMENTS 400u
#define DECREMENTS_PER_DELAY_UNIT 8000u
// Reset pulse: the datasheet asks for a low pulse of at least 100 ns within
// 30 ms of power-on; 500 delay units (4,000,000 decrements) is generous.
#define RESET_PULSE_UNITS 500u

#define BUFFER_BYTES (LCDWIDTH * LCDBANKS)

// The controller's serial interface takes at most 4.0 Mbit/s.
#define SPI_SPEED_MAX_HZ 4000000u

// Partial refresh: unchanged bytes between two changed runs that are resent
// to join them into one run. Set Y and Set X cost two bytes, so a gap of up
// to two bytes costs no more than a new run, and saves its transfers.
#define BRIDGED_GAP_BYTES 2u

#pragma GCC visibility push(hidden)

// ---- Pins shared by the core and the links ---------------------------------

// D/C and RST, in the GPIO library's numbering: the low 8 bits of the
// caller's pin numbers, read as signed (128-255 are stored as -128..-1).
// Both links drive D/C; the core pulses RST. The bit-banged link keeps its
// own SCLK, SDIN and SCE.
extern int8_t pcd8544_dc, pcd8544_rst;

// ---- Links (link_bitbang.cpp, link_spi.cpp) --------------------------------

// The two links. The driver decides which bytes go and at which D/C level;
// a link only moves a run of them, all at one level:
//
//   bit-banged  per byte: D/C, then SCE low, 8 x (SDIN, SCLK high, wait,
//               SCLK low), SCE high: 27 pin writes
//   SPI         per run: D/C once, then one wiringPiSPIDataRW of the run
//               (the SPI controller drives SCE, SCLK and SDIN)
//
// Each link also sends a whole frame its own way, the one place where their
// streams differ: the bit-banged frame addresses every bank (its stream is
// fixed), while over SPI every address pair would cost two more transfers,
// so the frame goes as one run that horizontal addressing carries from bank
// to bank. Either leaves the address at X 0, Y 0.
//
// Nothing outside the link files knows which link is in force.
struct link_ops {
  void (*commands)(const uint8_t *bytes, size_t count);
  void (*data)(const uint8_t *bytes, size_t count);
  // The 504 bytes of display memory, bank after bank.
  void (*frame)(const uint8_t *memory);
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
// touched, computed in 8 bits and possibly off the panel. Nothing is kept:
// a transfer always sends the whole frame buffer.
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
