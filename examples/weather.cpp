// weather - a weather panel: a title centred in the proportional font on a
// dark bar, the temperature in large digits, and a footer of two readings in
// the small font, one at each edge. Three readings, two seconds each.
//
// The text is UTF-8 ("°C" as it is typed), drawn with LCDdrawstringUTF8(),
// and placed with LCDtextWidth(). Runs on whatever GPIO backend it is linked
// with, wired as the status program expects.
#include <stdint.h>
#include <stdio.h>

#include "PCD8544.h"
#include "gpio.h"

namespace {

// The status program's wiring (GPIO library numbering) and contrast.
constexpr uint8_t kSclk = 0, kDin = 1, kDc = 2, kCs = 3, kRst = 4;
constexpr uint8_t kContrast = 45;
constexpr unsigned kShowMs = 2000;

struct Reading {
  const char *place;
  int temperature;  // degrees Celsius
  int humidity;     // percent
  int wind;         // km/h
};

// x for text w columns wide: centred, or against the right edge.
uint8_t centred(const char *s) { return static_cast<uint8_t>((LCDWIDTH - LCDtextWidth(s)) / 2); }
uint8_t right_aligned(const char *s) { return static_cast<uint8_t>(LCDWIDTH - LCDtextWidth(s)); }

void draw(const Reading &r) {
  LCDclear();

  // Title: light letters on a dark bar as high as the font's line.
  LCDsetFont(&pcd8544_font_text);
  LCDfillrect(0, 0, LCDWIDTH, static_cast<uint8_t>(LCDtextHeight(r.place)), 1);
  LCDsetTextColor(0);
  LCDdrawstringUTF8(centred(r.place), 0, r.place);
  LCDsetTextColor(1);

  // The temperature in the large digits, centred below it.
  char temperature[16];
  snprintf(temperature, sizeof temperature, "%d°C", r.temperature);
  LCDsetFont(&pcd8544_font_digits);
  LCDdrawstringUTF8(centred(temperature), 13, temperature);

  // Footer: humidity at the left edge, wind at the right, in the small font.
  char humidity[16], wind[16];
  snprintf(humidity, sizeof humidity, "Hum %d%%", r.humidity);
  snprintf(wind, sizeof wind, "Wind %d km/h", r.wind);
  LCDsetFont(&pcd8544_font_small);
  LCDdrawline(0, 40, LCDWIDTH - 1, 40, 1);
  LCDdrawstringUTF8(0, 42, humidity);
  LCDdrawstringUTF8(right_aligned(wind), 42, wind);

  LCDsetFont(nullptr);
  LCDdisplay();
}

}  // namespace

int main(void) {
  if (wiringPiSetup() == -1) {
    puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);

  const Reading readings[] = {
      {"Zürich", 21, 45, 12},
      {"Tromsø", -3, 80, 30},
      {"Sevilla", 35, 20, 5},
  };
  for (const Reading &r : readings) {
    draw(r);
    delay(kShowMs);
  }
  return 0;
}
