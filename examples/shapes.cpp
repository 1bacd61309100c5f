// shapes.cpp - lines, rectangles, circles, triangles, rounded rectangles and
// ellipses, one screen after another.
//
// Runs once through ten screens, 1.5 s each, on whatever GPIO backend it is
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

// A ruled grid of the fast lines, every 6th column and row, with a frame.
void ruled_grid() {
  LCDclear();
  for (uint8_t x = 0; x < LCDWIDTH; x += 6) LCDdrawvline(x, 0, LCDHEIGHT, 1);
  for (uint8_t y = 0; y < LCDHEIGHT; y += 6) LCDdrawhline(0, y, LCDWIDTH, 1);
  LCDfillrect(24, 12, 36, 24, 0);
  LCDdrawhline(24, 23, 36, 1);
  LCDdrawvline(41, 12, 24, 1);
  show();
}

// Outlines and fills, a light triangle cut from a dark one, and one whose
// right vertex lies beyond the panel.
void triangles() {
  LCDclear();
  LCDdrawtriangle(2, 45, 14, 2, 26, 45, 1);
  LCDfilltriangle(30, 45, 42, 2, 54, 45, 1);
  LCDfilltriangle(36, 43, 42, 22, 48, 43, 0);
  LCDfilltriangle(60, 10, 120, 24, 60, 40, 1);
  LCDdrawtriangle(62, 1, 82, 1, 72, 7, 1);
  show();
}

// Rounded frames, a button of full radius (a stadium), and a filled card
// with a light rounded cut-out.
void rounded_rectangles() {
  LCDclear();
  LCDdrawroundrect(0, 0, LCDWIDTH, LCDHEIGHT, 8, 1);
  LCDdrawroundrect(4, 4, 36, 18, 4, 1);
  LCDfillroundrect(44, 4, 36, 18, 255, 1);
  LCDfillroundrect(4, 26, 76, 18, 6, 1);
  LCDfillroundrect(10, 30, 64, 10, 3, 0);
  show();
}

// Ellipses of every shape: concentric, flat, tall, a ring, and one that
// crosses the left edge.
void ellipses() {
  LCDclear();
  for (uint8_t r = 4; r <= 20; r += 8) LCDdrawellipse(22, 23, r + 2, r / 2 + 2, 1);
  LCDfillellipse(62, 12, 18, 8, 1);
  LCDfillellipse(62, 12, 12, 4, 0);
  LCDdrawellipse(62, 36, 20, 2, 1);
  LCDdrawellipse(62, 36, 2, 10, 1);
  LCDfillellipse(0, 44, 10, 6, 1);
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
  ruled_grid();
  triangles();
  rounded_rectangles();
  ellipses();
  return 0;
}
