// ticker - a news line scrolling along the bottom of the panel under a
// still screen: the clip window holds the bottom eight rows, LCDscroll()
// moves what is in it three columns left each frame, and each time a whole
// cell has come free at the right edge the next character is drawn there.
// Nothing above the strip moves or is drawn again.
//
// Runs once through on whatever GPIO backend it is linked with, wired as the
// status program expects.
#include <cstdio>
#include <cstring>

#include "PCD8544.h"
#include "gpio.h"

namespace {

constexpr uint8_t kSclk = 0, kDin = 1, kDc = 2, kCs = 3, kRst = 4;
constexpr uint8_t kContrast = 45;

constexpr const char kNews[] = "Pi 5 panel online - 21 C - all systems normal - ";
constexpr uint8_t kStrip = 40;  // the strip's top row
constexpr int8_t kStep = 3;     // columns per frame
constexpr int kCell = 6;        // the built-in font's cell width
constexpr int kFrames = 11;

}  // namespace

int main() {
  if (wiringPiSetup() == -1) {
    std::puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);
  LCDclear();
  LCDdrawstring(0, 0, "Station");
  LCDdrawstring(0, 10, "12:34");
  LCDdrawcircle(68, 17, 12, 1);
  LCDdrawline(68, 17, 68, 8, 1);
  LCDdrawline(68, 17, 75, 17, 1);
  LCDdrawhline(0, kStrip - 2, LCDWIDTH, 1);

  // The strip starts full: as many characters as fit.
  size_t next = 0;
  for (int x = 0; x + kCell <= LCDWIDTH; x += kCell)
    LCDdrawchar(static_cast<uint8_t>(x), kStrip, static_cast<uint8_t>(kNews[next++]));
  LCDdisplay();
  delay(250);

  LCDsetClipWindow(0, kStrip, LCDWIDTH - 1, LCDHEIGHT - 1);
  int free_columns = LCDWIDTH % kCell;  // at the right edge, after the last cell
  for (int frame = 0; frame < kFrames; frame++) {
    LCDscroll(-kStep, 0);
    free_columns += kStep;
    if (free_columns >= kCell) {
      free_columns -= kCell;
      LCDdrawchar(static_cast<uint8_t>(LCDWIDTH - kCell - free_columns), kStrip,
                  static_cast<uint8_t>(kNews[next]));
      next = (next + 1) % std::strlen(kNews);
    }
    LCDdisplayChanged();
    delay(250);
  }
  LCDresetClipWindow();
  return 0;
}
