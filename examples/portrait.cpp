// portrait - the panel held upright: the picture turned a quarter, 48 columns
// by 84 rows, with a battery gauge filling and emptying, its level as text
// centred under it.
//
// Runs once through on whatever GPIO backend it is linked with, wired as the
// status program expects.
#include <cstdio>
#include <initializer_list>

#include "PCD8544.h"
#include "gpio.h"

namespace {

constexpr uint8_t kSclk = 0, kDin = 1, kDc = 2, kCs = 3, kRst = 4;
constexpr uint8_t kContrast = 45;

// Centred across the turned panel, whatever its width.
void centred(uint8_t y, const char *s) {
  LCDdrawstring(static_cast<uint8_t>((LCDwidth() - LCDtextWidth(s)) / 2), y, s);
}

void draw_gauge(int percent) {
  LCDclear();
  centred(1, "Battery");
  LCDdrawhline(0, 10, LCDwidth(), 1);
  // The case and its terminal, then the charge from the bottom up.
  LCDfillrect(18, 15, 12, 4, 1);
  LCDdrawroundrect(10, 18, 28, 50, 4, 1);
  const int inside = 44;
  const int level = inside * percent / 100;
  LCDfillrect(13, static_cast<uint8_t>(21 + inside - level), 22, static_cast<uint8_t>(level), 1);
  char text[8];
  std::snprintf(text, sizeof text, "%d%%", percent);
  centred(73, text);
}

}  // namespace

int main() {
  if (wiringPiSetup() == -1) {
    std::puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);
  LCDsetRotation(1);
  for (int percent : {15, 50, 85, 100}) {
    draw_gauge(percent);
    LCDdisplay();
    delay(1000);
  }
  return 0;
}
