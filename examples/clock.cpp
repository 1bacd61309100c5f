// clock - a clock in large digits: hours and minutes in the 12 x 24 digit
// font, centred, the seconds in the proportional text font below them beside
// a bar that fills as the minute goes by. Each second only the bytes that
// changed go to the panel (LCDdisplayChanged): the seconds and the bar, and
// the digits once a minute.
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

constexpr uint8_t kDigitsTop = 4;
constexpr uint8_t kBarTop = 34;

void draw(int hours, int minutes, int seconds) {
  LCDclear();
  // "12:30" in five 12-column cells, centred.
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", hours, minutes);
  LCDsetFont(&pcd8544_font_digits);
  LCDdrawstringUTF8(static_cast<uint8_t>((LCDWIDTH - LCDtextWidth(text)) / 2), kDigitsTop, text);

  // The minute's progress, left; the seconds right-aligned in the text font.
  std::snprintf(text, sizeof text, "%02d s", seconds);
  LCDsetFont(&pcd8544_font_text);
  LCDdrawstringUTF8(static_cast<uint8_t>(LCDWIDTH - LCDtextWidth(text)), kBarTop, text);
  LCDsetFont(nullptr);
  LCDdrawrect(0, kBarTop + 1, 60, 9, 1);
  LCDfillrect(2, kBarTop + 3, static_cast<uint8_t>(seconds * 56 / 59), 5, 1);
  LCDdisplayChanged();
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
