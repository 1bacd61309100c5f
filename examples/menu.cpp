// menu - a menu whose highlight is the current item in light text on a dark
// bar, moving down one item a second; then two of its items at work: the
// display in inverse video, and the picture turned for a panel mounted
// upside down.
//
// Runs once through on whatever GPIO backend it is linked with, wired as the
// status program expects.
#include <cstdio>

#include "PCD8544.h"
#include "gpio.h"

namespace {

// The status program's wiring, in the GPIO library's numbering.
constexpr uint8_t kSclk = 0, kDin = 1, kDc = 2, kCs = 3, kRst = 4;
constexpr uint8_t kContrast = 45;

constexpr const char *kItems[] = {"Contrast", "Inverse", "Upside down", "Sleep"};
constexpr int kItemCount = sizeof kItems / sizeof kItems[0];
constexpr uint8_t kFirstRow = 12, kRowPitch = 9;

void show() {
  LCDdisplay();
  delay(1000);
}

// The title in a dark band across the top; the items below it, the chosen one
// on a dark bar as wide as the panel. A text cell is opaque, so light text on
// a dark cell needs only the bar around it.
void draw_menu(int chosen) {
  LCDclear();
  LCDfillrect(0, 0, LCDWIDTH, 9, 1);
  LCDsetTextColor(0);
  LCDdrawstring(30, 1, "Menu");
  for (int i = 0; i < kItemCount; i++) {
    const uint8_t y = static_cast<uint8_t>(kFirstRow + i * kRowPitch);
    if (i == chosen) {
      LCDfillrect(0, static_cast<uint8_t>(y - 1), LCDWIDTH, kRowPitch, 1);
      LCDsetTextColor(0);
      LCDdrawstring(2, y, ">");
    } else {
      LCDsetTextColor(1);
    }
    LCDdrawstring(10, y, kItems[i]);
  }
  LCDsetTextColor(1);
}

}  // namespace

int main() {
  if (wiringPiSetup() == -1) {
    std::puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);

  for (int chosen = 0; chosen < kItemCount; chosen++) {
    draw_menu(chosen);
    show();
  }

  // "Inverse": the controller shows the same memory the other way round.
  draw_menu(1);
  show();
  LCDsetDisplayMode(LCD_DISPLAY_INVERSE);
  delay(1000);
  LCDsetDisplayMode(LCD_DISPLAY_NORMAL);

  // "Upside down": the frame is turned as it is sent.
  draw_menu(2);
  LCDsetUpsideDown(1);
  show();
  LCDsetUpsideDown(0);
  show();
  return 0;
}
