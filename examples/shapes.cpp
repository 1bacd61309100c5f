// shapes.cpp - lines, rectangles and circles, one screen after another.
//
// Runs once through six screens, 1.5 s each, on whatever GPIO backend it is
// linked with: the emulated panel in a terminal, or a real panel wired as the
// status program expects.
#include <cstdio>

#include "PCD8544.h"
#include "gpio.h"

namespace {

// The status program's wiring, in the GPIO library's numbering.
constexpr uint8_t kSclk = 0, kDin = 1, kDc = 2, kCs = 3, kRst = 4;
constexpr uint8_t kContrast = 45;

void show() {
  LCDdisplay();
  delay(1500);
}

void line_fan() {
  LCDclear();
  for (uint8_t x = 0; x < LCDWIDTH; x += 6) LCDdrawline(0, LCDHEIGHT - 1, x, 0, 1);
  for (uint8_t y = 0; y < LCDHEIGHT; y += 6) LCDdrawline(0, LCDHEIGHT - 1, LCDWIDTH - 1, y, 1);
  show();
}

void nested_rectangles() {
  LCDclear();
  for (uint8_t i = 0; i < 6; i++) {
    LCDdrawrect(4 * i, 4 * i, LCDWIDTH - 8 * i, LCDHEIGHT - 8 * i, 1);
  }
  show();
}

// Colour 0 cuts the lighter frames out of a dark panel.
void filled_rectangles() {
  LCDclear();
  LCDfillrect(0, 0, LCDWIDTH, LCDHEIGHT, 1);
  LCDfillrect(8, 6, LCDWIDTH - 16, LCDHEIGHT - 12, 0);
  LCDfillrect(16, 12, LCDWIDTH - 32, LCDHEIGHT - 24, 1);
  LCDfillrect(30, 18, LCDWIDTH - 60, LCDHEIGHT - 36, 0);
  show();
}

void concentric_circles() {
  LCDclear();
  for (uint8_t r = 3; r <= 23; r += 4) LCDdrawcircle(41, 23, r, 1);
  show();
}

// Rings cut from discs, and a disc clipped by the corner of the panel.
void discs() {
  LCDclear();
  LCDfillcircle(20, 23, 17, 1);
  LCDfillcircle(20, 23, 9, 0);
  LCDfillcircle(62, 23, 17, 1);
  LCDdrawcircle(62, 23, 12, 0);
  LCDdrawcircle(62, 23, 6, 0);
  LCDfillcircle(83, 47, 8, 1);
  show();
}

// Shapes wrap modulo 256: a rectangle that starts at column 250 or row 250,
// or a circle that reaches left of column 0 or above row 0, carries on at the
// left or top edge. A line's endpoints are plain unsigned columns: one from
// column 250 runs right of the panel, not across the left edge.
void wrapping() {
  LCDclear();
  LCDdrawrect(250, 250, 30, 20, 1);
  LCDfillcircle(41, 250, 16, 1);
  LCDdrawcircle(2, 30, 12, 1);
  LCDdrawline(250, 44, 30, 44, 1);
  LCDfillcircle(70, 30, 8, 1);
  show();
}

}  // namespace

int main() {
  if (wiringPiSetup() == -1) {
    std::puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);

  line_fan();
  nested_rectangles();
  filled_rectangles();
  concentric_circles();
  discs();
  wrapping();
  return 0;
}
