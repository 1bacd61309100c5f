// fontsheet - every glyph of the driver's font, on the panel or the emulator.
//
// Four screens of up to 70 glyphs, 14 to a line: a header line naming the
// codes on the screen, then five lines of cells drawn edge to edge, so that
// box-drawing pieces and blocks join as they would in use. Each screen stays
// for two seconds; the last one stays on the panel.
//
// On the emulator, all four screens as one picture:
//   PCD8544_EMU_NO_SLEEP=1 PCD8544_EMU_SHEET=font.png:2 fontsheet
#include <stdint.h>
#include <stdio.h>

#include "PCD8544.h"
#include "gpio.h"

namespace {

// The status program's wiring (GPIO library numbering) and contrast.
constexpr uint8_t kSclk = 0, kDin = 1, kDc = 2, kCs = 3, kRst = 4;
constexpr uint8_t kContrast = 45;

constexpr int kGlyphs = 255;  // codes 0-254; 255 has no glyph
constexpr int kPerLine = 14;  // 6-column cells across 84 columns
constexpr int kLines = 5;     // below the header line
constexpr int kPerScreen = kPerLine * kLines;
constexpr unsigned kShowMs = 2000;

void draw_screen(int first, int last) {
  LCDclear();
  char header[16];
  snprintf(header, sizeof header, "Codes %d-%d", first, last);
  LCDdrawstring(0, 0, header);
  // Cells are drawn one by one rather than written: through the cursor,
  // codes 10 and 13 would move it instead of showing their glyphs.
  for (int code = first; code <= last; code++) {
    const int n = code - first;
    LCDdrawchar(static_cast<uint8_t>(n % kPerLine * 6), static_cast<uint8_t>(8 + n / kPerLine * 8),
                static_cast<uint8_t>(code));
  }
  LCDdisplay();
}

}  // namespace

int main(void) {
  if (wiringPiSetup() == -1) {
    puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);

  for (int first = 0; first < kGlyphs; first += kPerScreen) {
    const int last = first + kPerScreen - 1 < kGlyphs ? first + kPerScreen - 1 : kGlyphs - 1;
    draw_screen(first, last);
    delay(kShowMs);
  }
  return 0;
}
