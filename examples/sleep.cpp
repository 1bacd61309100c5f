// sleep - a screen that counts down, puts the panel into power-down and
// wakes it again. Asleep, the glass is blank and the controller draws almost
// nothing; it keeps its display memory, so on waking the last picture comes
// back with no transfer, at the contrast and in the display mode it had.
// A frame sent while asleep goes to the memory and shows on waking.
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

void moon() {
  LCDfillcircle(64, 22, 14, 1);
  LCDfillcircle(71, 17, 12, 0);
}

void sun() {
  LCDfillcircle(64, 22, 8, 1);
  for (int i = 0; i < 8; i++) {
    static const int dx[8] = {0, 9, 13, 9, 0, -9, -13, -9};
    static const int dy[8] = {-13, -9, 0, 9, 13, 9, 0, -9};
    const int x = 64 + dx[i], y = 22 + dy[i];
    LCDdrawline(static_cast<uint8_t>(64 + dx[i] * 7 / 10),
                static_cast<uint8_t>(22 + dy[i] * 7 / 10), static_cast<uint8_t>(x),
                static_cast<uint8_t>(y), 1);
  }
}

void countdown(int n) {
  LCDclear();
  LCDdrawstring(0, 0, "Sleeping in");
  LCDsetTextSize(3);
  char digit[2] = {static_cast<char>('0' + n), 0};
  LCDdrawstring(10, 14, digit);
  LCDsetTextSize(1);
  moon();
  LCDdrawstring(0, 40, "LCDpowerDown");
  LCDdisplay();
  delay(1000);
}

}  // namespace

int main() {
  if (wiringPiSetup() == -1) {
    std::puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);

  for (int n = 3; n >= 1; n--) countdown(n);

  // Asleep: nothing on the glass.
  LCDpowerDown();
  delay(1000);

  // Awake: the countdown's last picture, straight from the display memory.
  LCDpowerUp();
  delay(1000);

  // Drawn and sent while asleep, shown the moment the panel wakes.
  LCDpowerDown();
  LCDclear();
  LCDdrawstring(0, 0, "Good morning");
  sun();
  LCDdrawstring(0, 40, "LCDpowerUp");
  LCDdisplay();
  delay(1000);
  LCDpowerUp();
  delay(1000);
  return 0;
}
