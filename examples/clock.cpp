// clock - a clock in large digits: hours and minutes three times the font's
// size, the seconds twice, and a bar that fills as the minute goes by.
//
//   clock [HH:MM:SS [SECONDS]]
//
// Shows the local time once a second for a minute, or counts from the time
// given for as many seconds as given. Runs on whatever GPIO backend it is
// linked with, wired as the status program expects.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "PCD8544.h"
#include "gpio.h"

namespace {

// The status program's wiring, in the GPIO library's numbering.
constexpr uint8_t kSclk = 0, kDin = 1, kDc = 2, kCs = 3, kRst = 4;
constexpr uint8_t kContrast = 45;

// Size 3 cells are 18 columns wide, and five of them do not fit 84. A digit's
// ink is only 15 wide, so the digits stand 17 apart (each opaque cell covers
// the background column of the one before) with a colon of two squares.
constexpr uint8_t kBigTop = 2;
constexpr uint8_t kDigitX[4] = {0, 17, 44, 61};

void big_digit(uint8_t x, int digit) { LCDdrawchar(x, kBigTop, static_cast<uint8_t>('0' + digit)); }

void draw(int hours, int minutes, int seconds) {
  LCDclear();
  LCDsetTextSize(3);
  big_digit(kDigitX[0], hours / 10);
  big_digit(kDigitX[1], hours % 10);
  big_digit(kDigitX[2], minutes / 10);
  big_digit(kDigitX[3], minutes % 10);
  LCDfillrect(37, kBigTop + 5, 3, 3, 1);
  LCDfillrect(37, kBigTop + 14, 3, 3, 1);

  // Seconds at twice the size, right; the minute's progress, left.
  LCDsetTextSize(2);
  char text[12];
  std::snprintf(text, sizeof text, "%02d", seconds);
  LCDdrawstring(60, 31, text);
  LCDsetTextSize(1);
  LCDdrawrect(0, 34, 56, 10, 1);
  LCDfillrect(2, 36, static_cast<uint8_t>(seconds * 52 / 59), 6, 1);
  LCDdisplay();
}

bool parse_time(const char *text, long *seconds_of_day) {
  int h, m, s;
  char end;
  if (std::sscanf(text, "%2d:%2d:%2d%c", &h, &m, &s, &end) != 3) return false;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  *seconds_of_day = h * 3600L + m * 60L + s;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  long start = -1;  // seconds of the day to count from; -1: the real time
  long ticks = 60;
  if (argc > 1 && !parse_time(argv[1], &start)) {
    std::fprintf(stderr, "clock: %s: give the time as HH:MM:SS\n", argv[1]);
    return 2;
  }
  if (argc > 2) ticks = std::strtol(argv[2], nullptr, 10);

  if (wiringPiSetup() == -1) {
    std::puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);

  for (long tick = 0; tick < ticks; tick++) {
    long now;
    if (start >= 0) {
      now = (start + tick) % 86400;
    } else {
      const std::time_t t = std::time(nullptr);
      std::tm local{};
      localtime_r(&t, &local);
      now = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    }
    draw(static_cast<int>(now / 3600), static_cast<int>(now / 60 % 60), static_cast<int>(now % 60));
    delay(1000);
  }
  return 0;
}
