// canvas.cpp - where drawing lands: the drawing state (quarter turns, XOR
// mode, clip window, target), the pens that carry it into each call, the
// byte-wise runs of pixels, scrolling, and the pixel calls.
//
// A drawing call takes a pen when it starts (pen_begin), hands its pixels
// to pen_plot() and its runs to pen_row() and pen_column(), and ends with
// pen_end(). The pixel writer itself is pen_plot(), inline in the private
// header; my_setpixel() is that writer with a pen of its own.
#include <string.h>

#include "pcd8544_private.h"

// ---- Drawing state ----------------------------------------------------------

static uint8_t turns;
static bool xor_mode;
// The clip window, in the turned coordinates, always inside the turned panel
// (see struct pen).
static uint8_t clip_left, clip_columns_1 = LCDWIDTH - 1, clip_top, clip_rows_1 = LCDHEIGHT - 1;
static uint8_t *draw_target = pcd8544_buffer;

// XOR mode, for a call that may write a pixel more than once: the call sets
// its pixels here and pen_end() flips each of them once in the target. All
// zero between calls.
static uint8_t xor_layer[BUFFER_BYTES];

uint8_t *pcd8544_draw_target(void) { return draw_target; }

bool pcd8544_drawing_xor(void) { return xor_mode; }

void LCDsetRotation(uint8_t quarter_turns) {
  turns = quarter_turns & 3u;
  LCDresetClipWindow();
}

uint8_t LCDwidth(void) { return turns & 1u ? LCDHEIGHT : LCDWIDTH; }

uint8_t LCDheight(void) { return turns & 1u ? LCDWIDTH : LCDHEIGHT; }

void LCDsetDrawMode(uint8_t mode) {
  if (mode == LCD_DRAW_NORMAL || mode == LCD_DRAW_XOR) xor_mode = mode == LCD_DRAW_XOR;
}

static uint8_t within(uint8_t v, uint8_t size) {
  return v < size ? v : static_cast<uint8_t>(size - 1);
}

void LCDsetClipWindow(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1) {
  x0 = within(x0, LCDwidth());
  x1 = within(x1, LCDwidth());
  y0 = within(y0, LCDheight());
  y1 = within(y1, LCDheight());
  clip_left = x0 < x1 ? x0 : x1;
  clip_columns_1 = static_cast<uint8_t>((x0 < x1 ? x1 : x0) - clip_left);
  clip_top = y0 < y1 ? y0 : y1;
  clip_rows_1 = static_cast<uint8_t>((y0 < y1 ? y1 : y0) - clip_top);
}

void LCDresetClipWindow(void) {
  clip_left = clip_top = 0;
  clip_columns_1 = static_cast<uint8_t>(LCDwidth() - 1);
  clip_rows_1 = static_cast<uint8_t>(LCDheight() - 1);
}

void LCDsetDrawTarget(uint8_t *buffer) { draw_target = buffer ? buffer : pcd8544_buffer; }

// ---- Pens -------------------------------------------------------------------

pen pen_begin(uint8_t color, bool overlapping) {
  pen p;
  p.target = draw_target;
  p.left = clip_left;
  p.columns_1 = clip_columns_1;
  p.top = clip_top;
  p.rows_1 = clip_rows_1;
  p.turns = turns;
  p.color = color;
  if (!xor_mode) {
    p.op = color ? PIXEL_SET : PIXEL_CLEAR;
  } else if (overlapping) {
    p.target = xor_layer;
    p.op = PIXEL_SET;
  } else {
    p.op = PIXEL_FLIP;
  }
  return p;
}

// The layer goes in word by word, and only its words that hold pixels are
// written: 63 loads cost less than keeping track of where a call's pixels
// lay, and most calls touch few words.
void pen_end(const pen &p) {
  if (p.target != xor_layer) return;
  for (size_t i = 0; i < BUFFER_BYTES; i += sizeof(uint64_t)) {
    uint64_t layer;
    memcpy(&layer, xor_layer + i, sizeof layer);
    if (!layer) continue;
    uint64_t under;
    memcpy(&under, draw_target + i, sizeof under);
    under ^= layer;
    memcpy(draw_target + i, &under, sizeof under);
    memset(xor_layer + i, 0, sizeof layer);
  }
}

// ---- Runs of pixels ---------------------------------------------------------

// Rows top..bottom (0 <= top <= bottom <= 47) of panel column x: at most one
// masked byte per bank.
static void panel_column(const pen &p, unsigned x, unsigned top, unsigned bottom) {
  uint8_t *byte = p.target + x + (top / 8) * LCDWIDTH;
  const unsigned last_bank = bottom / 8;
  unsigned mask = 0xFFu << (top % 8);
  for (unsigned bank = top / 8; bank <= last_bank; bank++, byte += LCDWIDTH) {
    if (bank == last_bank) mask &= 0xFFu >> (7 - bottom % 8);
    panel_byte(p.op, *byte, static_cast<uint8_t>(mask));
    mask = 0xFFu;
  }
}

// Columns left..right (0 <= left <= right <= 83) of panel row y: a byte per
// column with the row's mask, the operation chosen once for the run.
template <pixel_op Op>
static void row_bytes(uint8_t *byte, unsigned count, uint8_t mask) {
  for (unsigned i = 0; i < count; i++) panel_byte(Op, byte[i], mask);
}

static void panel_row(const pen &p, unsigned y, unsigned left, unsigned right) {
  uint8_t *byte = p.target + (y / 8) * LCDWIDTH + left;
  const auto mask = static_cast<uint8_t>(1u << (y % 8));
  const unsigned count = right - left + 1;
  if (p.op == PIXEL_SET)
    row_bytes<PIXEL_SET>(byte, count, mask);
  else if (p.op == PIXEL_CLEAR)
    row_bytes<PIXEL_CLEAR>(byte, count, mask);
  else
    row_bytes<PIXEL_FLIP>(byte, count, mask);
}

// A run of coordinates from first to last, counted in int and reduced modulo
// 256 one by one, cut to lo..hi: one piece from first's residue up, and a
// second from 0 where the run passes 255. A run of 256 or more covers every
// residue. part(from, to) gets each non-empty piece.
template <typename Part>
static inline void clipped_run(int first, int last, unsigned lo, unsigned hi, Part &&part) {
  if (first > last) return;
  if (last - first >= 255) {
    part(lo, hi);
    return;
  }
  const unsigned start = static_cast<uint8_t>(first);
  const unsigned end = start + static_cast<unsigned>(last - first);
  const unsigned below_256 = end < 255 ? end : 255;
  if (start <= hi && below_256 >= lo)
    part(start > lo ? start : lo, below_256 < hi ? below_256 : hi);
  if (end > 255 && end - 256 >= lo) part(lo, end - 256 < hi ? end - 256 : hi);
}

// A run a..b of turned columns in turned row y, or of turned rows in turned
// column x, is a run of one row or one column of the panel, by the turn.
static void turned_row(const pen &p, unsigned y, unsigned a, unsigned b) {
  switch (p.turns) {
    case 0:
      panel_row(p, y, a, b);
      break;
    case 1:
      panel_column(p, LCDWIDTH - 1 - y, a, b);
      break;
    case 2:
      panel_row(p, LCDHEIGHT - 1 - y, LCDWIDTH - 1 - b, LCDWIDTH - 1 - a);
      break;
    default:
      panel_column(p, y, LCDHEIGHT - 1 - b, LCDHEIGHT - 1 - a);
      break;
  }
}

static void turned_column(const pen &p, unsigned x, unsigned a, unsigned b) {
  switch (p.turns) {
    case 0:
      panel_column(p, x, a, b);
      break;
    case 1:
      panel_row(p, x, LCDWIDTH - 1 - b, LCDWIDTH - 1 - a);
      break;
    case 2:
      panel_column(p, LCDWIDTH - 1 - x, LCDHEIGHT - 1 - b, LCDHEIGHT - 1 - a);
      break;
    default:
      panel_row(p, LCDHEIGHT - 1 - x, a, b);
      break;
  }
}

void pen_row(const pen &p, int y, int left, int right) {
  const auto row = static_cast<uint8_t>(y);
  if (static_cast<uint8_t>(row - p.top) > p.rows_1) return;
  clipped_run(left, right, p.left, p.left + p.columns_1,
              [&p, row](unsigned a, unsigned b) { turned_row(p, row, a, b); });
}

void pen_column(const pen &p, int x, int top, int bottom) {
  const auto col = static_cast<uint8_t>(x);
  if (static_cast<uint8_t>(col - p.left) > p.columns_1) return;
  clipped_run(top, bottom, p.top, p.top + p.rows_1,
              [&p, col](unsigned a, unsigned b) { turned_column(p, col, a, b); });
}

// ---- Pixels, clearing and scrolling -----------------------------------------

// The byte and bit of the turned pixel (x, y), inside the turned panel.
static size_t turned_index(unsigned x, unsigned y, uint8_t *mask) {
  unsigned px = x, py = y;
  if (turns == 1) {
    px = LCDWIDTH - 1 - y;
    py = x;
  } else if (turns == 2) {
    px = LCDWIDTH - 1 - x;
    py = LCDHEIGHT - 1 - y;
  } else if (turns == 3) {
    px = y;
    py = LCDHEIGHT - 1 - x;
  }
  *mask = static_cast<uint8_t>(1u << (py % 8));
  return px + (py / 8) * LCDWIDTH;
}

void LCDsetPixel(uint8_t x, uint8_t y, uint8_t color) {
  if (x >= LCDwidth() || y >= LCDheight()) return;
  my_setpixel(x, y, color);
  updateBoundingBox(x, y, x, y);
}

uint8_t LCDgetPixel(uint8_t x, uint8_t y) {
  if (x >= LCDwidth() || y >= LCDheight()) return 0;
  uint8_t mask;
  return (draw_target[turned_index(x, y, &mask)] & mask) ? 1 : 0;
}

void LCDclear(void) {
  memset(draw_target, 0, BUFFER_BYTES);
  updateBoundingBox(0, 0, LCDWIDTH - 1, LCDHEIGHT - 1);
  pcd8544_text_home();
}

// Pixel by pixel through a copy (the XOR layer, free between calls): the
// window's pixels come from dx columns left and dy rows up of the copy, or
// are cleared where that lies outside the window.
void LCDscroll(int8_t dx, int8_t dy) {
  uint8_t *const before = xor_layer;
  memcpy(before, draw_target, BUFFER_BYTES);
  const int left = clip_left, right = clip_left + clip_columns_1;
  const int top = clip_top, bottom = clip_top + clip_rows_1;
  for (int y = top; y <= bottom; y++) {
    for (int x = left; x <= right; x++) {
      const int sx = x - dx, sy = y - dy;
      uint8_t mask;
      bool ink = false;
      if (sx >= left && sx <= right && sy >= top && sy <= bottom) {
        ink = before[turned_index(static_cast<unsigned>(sx), static_cast<unsigned>(sy), &mask)] &
              mask;
      }
      uint8_t &byte =
          draw_target[turned_index(static_cast<unsigned>(x), static_cast<unsigned>(y), &mask)];
      byte = static_cast<uint8_t>(ink ? byte | mask : byte & ~mask);
    }
  }
  memset(xor_layer, 0, sizeof xor_layer);
  updateBoundingBox(static_cast<uint8_t>(left), static_cast<uint8_t>(top),
                    static_cast<uint8_t>(right), static_cast<uint8_t>(bottom));
}

#ifdef PCD8544_PROBE
void pcd8544_probe_reset_canvas(void) {
  turns = 0;
  xor_mode = false;
  LCDresetClipWindow();
  draw_target = pcd8544_buffer;
  memset(xor_layer, 0, sizeof xor_layer);
}
#endif
