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

// ---- Drawing (canvas.cpp) ----------------------------------------------------

// How one call writes its pixels: set or clear them (normal mode, by the
// colour), or flip them (XOR mode).
enum pixel_op : uint8_t { PIXEL_SET, PIXEL_CLEAR, PIXEL_FLIP };

// What one drawing call draws with: the drawing state as the call began
// (target, clip window, quarter turns) and what to do to each pixel. A
// shape takes it once, with pen_begin(), and draws through it: pixel by
// pixel with a plotter made from it (below), runs with pen_row() and
// pen_column(). The clip window lies inside the turned panel, so its two
// tests also refuse every pixel off the panel.
struct __attribute__((visibility("hidden"))) pen {
  uint8_t *target;          // the draw target, or the XOR layer (see pen_begin)
  uint8_t left, columns_1;  // clip window: columns left .. left + columns_1
  uint8_t top, rows_1;      // rows top .. top + rows_1
  uint8_t turns;            // quarter turns clockwise, 0-3
  pixel_op op;
  uint8_t color;  // as the caller gave it, for the probe
};

#pragma GCC visibility push(hidden)

// The pen of a call with this colour. A call that may write a pixel more
// than once (overlapping: an outline's corners, a disc's spans) gets, in
// XOR mode, a layer of its own to set its pixels in, which pen_end() then
// flips into the target, each pixel once.
pen pen_begin(uint8_t color, bool overlapping);
void pen_end(const pen &p);

// The byte-wise equivalent of the pixel writer for a run of pixels: the
// columns left..right of row y, or the rows top..bottom of column x, each
// coordinate reduced modulo 256 as the pixel writer takes it, under the same
// clip window, turn and operation, a byte per column or per bank at a time.
void pen_row(const pen &p, int y, int left, int right);
void pen_column(const pen &p, int x, int top, int bottom);

// Whether drawing is in XOR mode (text cells then flip their ink only).
bool pcd8544_drawing_xor(void);
// The buffer that drawing goes to (LCDsetDrawTarget()).
uint8_t *pcd8544_draw_target(void);

#ifdef PCD8544_PROBE
void pcd8544_probe_reset_canvas(void);
#endif

#pragma GCC visibility pop

static inline void panel_byte(pixel_op op, uint8_t &byte, uint8_t mask) {
  if (op == PIXEL_SET)
    byte |= mask;
  else if (op == PIXEL_CLEAR)
    byte &= static_cast<uint8_t>(~mask);
  else
    byte ^= mask;
}

// The pixel writer with its turn and operation known at compile time (Turns
// -1 and Op -1: both read from the pen at run time). The one pixel writer of
// all drawing: (x, y) in the turned coordinates, each reduced modulo 256, so
// a shape that runs off the left or top edge wraps to large values and is
// refused outside the clip window (and so off the panel) like one that runs
// off the right or bottom edge; then turned into the frame buffer's layout
// and written. A plotter holds the pen's values itself: a shape passes it
// by value into its walk, where the frame buffer's byte stores cannot make
// the compiler load them again.
template <int Turns, int Op>
struct __attribute__((visibility("hidden"))) plotter {
  uint8_t *target;
  uint8_t left, columns_1, top, rows_1, turns;
  pixel_op op;
  uint8_t color;

  explicit plotter(const pen &p)
      : target(p.target),
        left(p.left),
        columns_1(p.columns_1),
        top(p.top),
        rows_1(p.rows_1),
        turns(p.turns),
        op(p.op),
        color(p.color) {}

  void operator()(int x_wide, int y_wide) const {
    const auto x = static_cast<uint8_t>(x_wide), y = static_cast<uint8_t>(y_wide);
#ifdef PCD8544_PROBE
    if (pcd8544_probe_on_setpixel) pcd8544_probe_on_setpixel(x, y, color);
#endif
    if (static_cast<uint8_t>(x - left) > columns_1 || static_cast<uint8_t>(y - top) > rows_1)
      return;
    const int t = Turns >= 0 ? Turns : turns;
    unsigned px = x, py = y;
    if (t == 1) {
      px = LCDWIDTH - 1 - y;
      py = x;
    } else if (t == 2) {
      px = LCDWIDTH - 1 - x;
      py = LCDHEIGHT - 1 - y;
    } else if (t == 3) {
      px = y;
      py = LCDHEIGHT - 1 - x;
    }
    panel_byte(Op >= 0 ? static_cast<pixel_op>(Op) : op, target[px + (py / 8) * LCDWIDTH],
               static_cast<uint8_t>(1u << (py % 8)));
  }
};

// Runs walk(plot) with the plotter that fits the pen: the unturned panel
// with each operation built in, where nearly all drawing happens, and one
// that reads the turn and the operation for every pixel.
template <typename Walk>
static inline void with_plotter(const pen &p, Walk &&walk) {
  if (p.turns != 0)
    walk(plotter<-1, -1>(p));
  else if (p.op == PIXEL_SET)
    walk(plotter<0, PIXEL_SET>(p));
  else if (p.op == PIXEL_CLEAR)
    walk(plotter<0, PIXEL_CLEAR>(p));
  else
    walk(plotter<0, PIXEL_FLIP>(p));
}

static inline void pen_plot(const pen &p, uint8_t x, uint8_t y) {
  const plotter<-1, -1> plot(p);
  plot(x, y);
}

// The pixel writer for one pixel of its own: text and bitmaps.
static inline void my_setpixel(uint8_t x, uint8_t y, uint8_t color) {
  pen_plot(pen_begin(color, false), x, y);
}

#endif  // PCD8544_PRIVATE_H
