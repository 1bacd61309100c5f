// xor_menu - a menu whose highlight is a bar drawn in XOR mode over the
// items: where it lies, dark text turns light on dark. Moving it is drawing
// the same bar again where it was (which takes it away) and once where it
// goes; the items are never drawn again.
//
// Runs once through on whatever GPIO backend it is linked with, wired as the
// status program expects.
#include <cstdio>

#include "PCD8544.h"
#include "gpio.h"

namespace {

constexpr uint8_t kSclk = 0, kDin = 1, kDc = 2, kCs = 3, kRst = 4;
constexpr uint8_t kContrast = 45;

constexpr const char *kItems[] = {"Clock", "Weather", "Network", "Settings"};
constexpr int kItemCount = sizeof kItems / sizeof kItems[0];
constexpr uint8_t kFirstRow = 12, kRowPitch = 9;

// The bar and its pointer, a small triangle at the left: both in XOR mode,
// so a second call with the same item undoes the first.
void highlight(int item) {
  const auto y = static_cast<uint8_t>(kFirstRow + item * kRowPitch - 1);
  LCDsetDrawMode(LCD_DRAW_XOR);
  LCDfillroundrect(0, y, LCDWIDTH, kRowPitch, 2, 1);
  LCDfilltriangle(2, static_cast<uint8_t>(y + 2), 2, static_cast<uint8_t>(y + 6), 5,
                  static_cast<uint8_t>(y + 4), 1);
  LCDsetDrawMode(LCD_DRAW_NORMAL);
}

}  // namespace

int main() {
  if (wiringPiSetup() == -1) {
    std::puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);
  LCDclear();
  LCDdrawstring(30, 1, "Menu");
  LCDdrawhline(0, 9, LCDWIDTH, 1);
  for (int i = 0; i < kItemCount; i++)
    LCDdrawstring(10, static_cast<uint8_t>(kFirstRow + i * kRowPitch), kItems[i]);

  highlight(0);
  LCDdisplay();
  delay(1000);
  for (int item = 1; item < kItemCount; item++) {
    highlight(item - 1);
    highlight(item);
    // Only the bytes the bar changed go to the panel.
    LCDdisplayChanged();
    delay(1000);
  }
  return 0;
}
