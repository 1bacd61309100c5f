// demo.cpp - a walk through everything the driver can do, one screen every
// 1.5 s, twelve in all: the logo, text and the cursor, the font, lines,
// rectangles, circles, bitmaps, pixels read back, and the contrast.
//
// Runs once through on whatever GPIO backend it is linked with: the emulated
// panel in a terminal, or a real panel wired as the status program expects.
#include <array>
#include <cstdio>
#include <string_view>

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

// A bitmap drawn as rows of '#', packed into the banded layout that
// LCDdrawbitmap() reads: per bank of 8 rows one byte per column, bit 0 on top.
// (tools/img2bitmap does the same for PBM and PNG files.)
template <int W, int H>
struct Bitmap {
  static constexpr uint8_t width = W, height = H;
  std::array<uint8_t, W *((H + 7) / 8)> bytes{};

  explicit constexpr Bitmap(const std::array<std::string_view, H> &rows) {
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        if (rows[y][x] == '#') bytes[x + (y / 8) * W] |= static_cast<uint8_t>(1u << (y % 8));
  }
  void draw(uint8_t x, uint8_t y, uint8_t color = 1) const {
    LCDdrawbitmap(x, y, bytes.data(), width, height, color);
  }
};

constexpr Bitmap<9, 8> kHeart({
    ".##...##.",
    "####.####",
    "#########",
    "#########",
    ".#######.",
    "..#####..",
    "...###...",
    "....#....",
});

constexpr Bitmap<16, 10> kBattery({
    "................",
    "##############..",
    "#............###",
    "#.##.##.##...#.#",
    "#.##.##.##...#.#",
    "#.##.##.##...#.#",
    "#.##.##.##...#.#",
    "#............###",
    "##############..",
    "................",
});

constexpr Bitmap<7, 12> kThermometer({
    "..###..",
    ".#...#.",
    ".#.#.#.",
    ".#.#.#.",
    ".#.#.#.",
    ".#.#.#.",
    ".#.#.#.",
    "#..#..#",
    "#.###.#",
    "#.###.#",
    "#.....#",
    ".#####.",
});

void logo() {
  LCDshowLogo();  // copies the logo and sends it at once
  delay(1500);
}

void title() {
  LCDclear();
  LCDdrawstring(0, 0, "PCD8544 driver");
  LCDdrawline(0, 9, 83, 9, 1);
  LCDdrawstring(0, 12, "84 x 48 pixels");
  LCDdrawstring(0, 20, "6 x 8 cells:");
  LCDdrawstring(0, 28, "14 columns,");
  LCDdrawstring(0, 36, "6 lines");
  show();
}

// The text cursor: placed, moved by each character, wrapped at the right
// edge, sent to column 0 by a newline.
void cursor() {
  LCDclear();
  LCDdrawstring(0, 0, "Text runs on and wraps at the edge.");
  LCDdrawstring(0, 24, "A newline\ngoes down.");
  LCDsetCursor(54, 40);
  for (const char c : std::string_view("here")) LCDwrite(static_cast<uint8_t>(c));
  show();
}

// The first 84 printable codes of the font, 32-115, filling the panel.
void font() {
  LCDclear();
  LCDsetCursor(0, 0);
  for (int code = 32; code < 32 + 84; code++) LCDwrite(static_cast<uint8_t>(code));
  show();
}

void lines() {
  LCDclear();
  for (uint8_t x = 0; x < LCDWIDTH; x += 7) LCDdrawline(x, 0, LCDWIDTH - 1 - x, LCDHEIGHT - 1, 1);
  for (uint8_t y = 0; y < LCDHEIGHT; y += 6) LCDdrawline(0, y, LCDWIDTH - 1, LCDHEIGHT - 1 - y, 1);
  show();
}

void rectangles() {
  LCDclear();
  LCDdrawstring(0, 0, "Rectangles");
  LCDdrawrect(2, 12, 30, 34, 1);
  LCDdrawrect(6, 16, 22, 26, 1);
  LCDfillrect(10, 20, 14, 18, 1);
  LCDfillrect(40, 12, 42, 34, 1);
  LCDfillrect(46, 18, 30, 22, 0);  // colour 0 clears
  LCDfillrect(52, 24, 18, 10, 1);
  show();
}

void circles() {
  LCDclear();
  for (uint8_t r = 2; r <= 22; r += 4) LCDdrawcircle(22, 23, r, 1);
  LCDfillcircle(62, 23, 20, 1);
  LCDfillcircle(62, 23, 12, 0);
  LCDfillcircle(62, 23, 5, 1);
  show();
}

// Bitmaps are transparent where they have no ink; with colour 0 their ink
// erases. Off the panel they are clipped.
void bitmaps() {
  LCDclear();
  LCDdrawstring(0, 0, "Bitmaps");
  kBattery.draw(2, 12);
  kThermometer.draw(24, 10);
  for (uint8_t i = 0; i < 4; i++) kHeart.draw(36 + 12 * i, 12);
  LCDfillrect(0, 26, LCDWIDTH, 22, 1);
  for (uint8_t i = 0; i < 8; i++) kHeart.draw(2 + 11 * i, 32 + (i % 2) * 6, 0);
  show();
}

// Every pixel read back and written inverted.
void pixels() {
  LCDclear();
  LCDdrawstring(6, 8, "LCDgetPixel");
  LCDdrawstring(12, 24, "inverts");
  LCDdrawcircle(70, 30, 10, 1);
  for (uint8_t y = 0; y < LCDHEIGHT; y++)
    for (uint8_t x = 0; x < LCDWIDTH; x++) LCDsetPixel(x, y, !LCDgetPixel(x, y));
  show();
}

// The operating voltage, low and high; goodbye() puts it back.
void contrast() {
  for (const uint8_t value : std::array<uint8_t, 2>{35, 60}) {
    LCDclear();
    char label[16];
    std::snprintf(label, sizeof label, "Contrast %d", value);
    LCDdrawstring(0, 0, label);
    LCDdrawrect(0, 12, LCDWIDTH, 12, 1);
    LCDfillrect(2, 14, static_cast<uint8_t>(value * 80 / 127), 8, 1);
    kHeart.draw(37, 32);
    LCDsetContrast(value);
    show();
  }
}

void goodbye() {
  LCDsetContrast(kContrast);
  LCDshowLogo();
  LCDdrawstring(62, 38, "Bye");
  show();
}

}  // namespace

int main() {
  if (wiringPiSetup() == -1) {
    std::puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);

  logo();
  title();
  cursor();
  font();
  lines();
  rectangles();
  circles();
  bitmaps();
  pixels();
  contrast();
  goodbye();
  return 0;
}
