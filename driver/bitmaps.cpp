// bitmaps.cpp - bitmaps in the frame buffer's banded layout, and the
// built-in logo.
#include <string.h>

#include "pcd8544_private.h"

// A bitmap uses the frame buffer's banded layout with its own width: bank
// after bank of w column bytes, bit 0 the top row of its bank. Rows go in the
// outer walk, so a byte is read once for each of its bank's rows; clear bits
// cost only their test and leave the frame buffer as it is. The walk counts in
// unsigned int: the byte index of a wide bitmap passes 255 long before its end.
void LCDdrawbitmap(uint8_t x, uint8_t y, const uint8_t *bitmap, uint8_t w, uint8_t h,
                   uint8_t color) {
  with_plotter(pen_begin(color, false), [=](auto plot) {
    for (unsigned j = 0; j < h; j++) {
      const uint8_t mask = static_cast<uint8_t>(1u << (j % 8));
      for (unsigned i = 0; i < w; i++) {
        if (bitmap[i + (j / 8) * w] & mask) plot(static_cast<int>(x + i), static_cast<int>(y + j));
      }
    }
  });
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + h));
}

// The logo is kept in the frame buffer's own layout, so showing it is a plain
// copy and one transfer. It is not drawing: the frame buffer itself takes
// it, whatever the rotation, mode, clip window and draw target.
#include "pi_logo.inc"

void LCDshowLogo(void) {
  memcpy(pcd8544_buffer, pi_logo, BUFFER_BYTES);
  LCDdisplay();
}
