// fontsheet - every glyph of a font, on the panel or the emulator.
//
//   fontsheet [small | text | digits]
//
// Built with PCD8544_FONTSHEET_TABLE naming a table made by bdfgen (with
// --name pcd8544_font_sheet), it knows that font too, by the name the table
// gives it (as example_fontsheet_ttf does, for docs/fonts.md).
//
// Without an argument, the built-in font: four screens of up to 70 glyphs,
// 14 to a line: a header line naming the codes on the screen, then five lines
// of cells drawn edge to edge, so that box-drawing pieces and blocks join as
// they would in use. With the name of a shipped font, its glyphs in code
// point order, as many lines of cells as fit below the header, which names
// the code points on the screen. Each screen stays for two seconds; the last
// one stays on the panel.
//
// On the emulator, all the screens as one picture:
//   PCD8544_EMU_NO_SLEEP=1 PCD8544_EMU_SHEET=font.png:2 fontsheet
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "PCD8544.h"
#include "gpio.h"

#ifdef PCD8544_FONTSHEET_TABLE
#include PCD8544_FONTSHEET_TABLE
#endif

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

// The UTF-8 form of a code point, 0-terminated.
void utf8(uint32_t cp, char out[5]) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    out[1] = 0;
  } else if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | cp >> 6);
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out[2] = 0;
  } else if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | cp >> 12);
    out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out[3] = 0;
  } else {
    out[0] = static_cast<char>(0xF0 | cp >> 18);
    out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    out[4] = 0;
  }
}

// The glyphs of a font: lines of cells below a header in the small font, a
// screen after another, each for kShowMs.
void font_sheet(const pcd8544_font &font) {
  constexpr int kHeader = 7;  // a line of the small font and a blank row
  const int lines = (LCDHEIGHT - kHeader) / font.line_height;
  unsigned range = 0, in_range = 0;
  while (range < font.range_count) {
    LCDclear();
    const uint32_t first = font.ranges[range].first + in_range;
    uint32_t last = first;
    LCDsetFont(&font);
    int x = 0, line = 0;
    while (range < font.range_count && line < lines) {
      const uint32_t cp = font.ranges[range].first + in_range;
      const uint8_t advance = font.glyphs[font.ranges[range].glyph + in_range].advance;
      if (x + advance > LCDWIDTH) {
        x = 0;
        if (++line == lines) break;
      }
      char text[5];
      utf8(cp, text);
      LCDdrawstringUTF8(static_cast<uint8_t>(x),
                        static_cast<uint8_t>(kHeader + line * font.line_height), text);
      x += advance;
      last = cp;
      if (++in_range == font.ranges[range].count) {
        range++;
        in_range = 0;
      }
    }
    char header[32];
    snprintf(header, sizeof header, "%s U+%04X-U+%04X", font.name, static_cast<unsigned>(first),
             static_cast<unsigned>(last));
    LCDsetFont(&pcd8544_font_small);
    LCDdrawstring(0, 0, header);
    LCDsetFont(nullptr);
    LCDdisplay();
    delay(kShowMs);
  }
}

}  // namespace

int main(int argc, char **argv) {
  const pcd8544_font *font = nullptr;
  if (argc > 1) {
    for (const pcd8544_font *f : {&pcd8544_font_small, &pcd8544_font_text, &pcd8544_font_digits})
      if (strcmp(argv[1], f->name) == 0) font = f;
#ifdef PCD8544_FONTSHEET_TABLE
    if (strcmp(argv[1], pcd8544_font_sheet.name) == 0) font = &pcd8544_font_sheet;
#endif
    if (!font) {
      fprintf(stderr, "fontsheet: no font \"%s\" (small, text or digits)\n", argv[1]);
      return 2;
    }
  }
  if (wiringPiSetup() == -1) {
    puts("wiringPi-Error");
    return 1;
  }
  LCDInit(kSclk, kDin, kDc, kCs, kRst, kContrast);
  if (font) {
    font_sheet(*font);
    return 0;
  }

  for (int first = 0; first < kGlyphs; first += kPerScreen) {
    const int last = first + kPerScreen - 1 < kGlyphs ? first + kPerScreen - 1 : kGlyphs - 1;
    draw_screen(first, last);
    delay(kShowMs);
  }
  return 0;
}
