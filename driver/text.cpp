// text.cpp - text: the built-in 5 x 8 font (code page 437), the cursor and
// its rules, the fonts made from BDF sources, UTF-8 text, and measuring.
#include "pcd8544_private.h"

// Text state. textsize scales the cell and the cursor's movement (0, the
// value before LCDInit(), draws 6 x 8 cells but leaves the cursor in place);
// textcolor is the ink colour, the cell's background gets its logical
// negation.
static uint8_t cursor_x, cursor_y, textsize, textcolor;

// The font of the text calls (NULL: the built-in one), and LCDwrite()'s
// UTF-8 mode with the sequence it is gathering.
static const pcd8544_font *current_font;
static bool utf8_mode;
struct utf8_decoder {
  uint32_t code_point;  // the bits gathered so far
  uint8_t missing;      // continuation bytes still to come; 0: none open
  uint8_t length;       // the open sequence's length, 2-4
};
static utf8_decoder write_decoder;

// ---- Text state -------------------------------------------------------------

void pcd8544_text_start(void) {
  cursor_y = cursor_x = 0;
  textsize = 1;
  textcolor = 1;
}

void pcd8544_text_home(void) { cursor_y = cursor_x = 0; }

// ---- Text -----------------------------------------------------------------

// The font: 255 glyphs of 5 column bytes for the codes 0-254, generated from
// the pictures in fonts/font.txt. Byte i of a glyph is its column i; bit j is row j
// of the cell, bit 0 on top, the same banded layout as the frame buffer.
#include "fonts/font.inc"

#define FONT_GLYPHS 255
#define GLYPH_COLUMNS 5
// A character cell: the glyph's 5 columns and one column of background that
// keeps neighbouring characters apart, 8 rows, one bank high.
#define CELL_WIDTH 6
#define CELL_HEIGHT 8

#define MAX_TEXT_SIZE 4

// How many pixels one pixel of the cell takes each way. Text size 0, which
// only a program that never called LCDInit() has, draws 6 x 8 cells.
static uint8_t cell_scale(void) { return textsize > 1 ? textsize : 1; }

// With a font set, its cells are drawn instead (see Fonts and UTF-8 text).
static void draw_font_cell(uint8_t x, uint8_t y, const pcd8544_glyph &g);
static const pcd8544_glyph &font_glyph(uint32_t cp);

// The cell is written column by column, top to bottom, each pixel of the
// 6 x 8 cell as a scale x scale block; at scale 1 that is the glyph's five
// columns, then the background column.
void LCDdrawchar(uint8_t x, uint8_t y, uint8_t c) {
  if (current_font) {
    draw_font_cell(x, y, font_glyph(c));
    return;
  }
  const uint8_t scale = cell_scale();
  if (y >= LCDheight()) return;
  // In int, not in 8 bits: a cell at column 251 must not wrap round to 0.
  if (x + CELL_WIDTH * scale - 1 >= LCDwidth()) return;

  const pen ink = pen_begin(textcolor, false);
  const pen ground = pen_begin(!textcolor, false);
  // In XOR mode only the ink is flipped; the cell's background stays.
  const bool ground_too = !pcd8544_drawing_xor();
  for (uint8_t i = 0; i < CELL_WIDTH; i++) {
    // Code 255 has no glyph: its cell is drawn blank, like the no-break space
    // that code page 437 puts there, and nothing past the table is read. The
    // sixth column is background.
    const uint8_t column = i < GLYPH_COLUMNS && c < FONT_GLYPHS ? font[c * GLYPH_COLUMNS + i] : 0;
    for (uint8_t a = 0; a < scale; a++) {
      const uint8_t px = static_cast<uint8_t>(x + i * scale + a);
      for (uint8_t j = 0; j < CELL_HEIGHT; j++) {
        const bool is_ink = (column >> j) & 1u;
        if (!is_ink && !ground_too) continue;
        for (uint8_t b = 0; b < scale; b++)
          pen_plot(is_ink ? ink : ground, px, static_cast<uint8_t>(y + j * scale + b));
      }
    }
  }

  updateBoundingBox(x, y, static_cast<uint8_t>(x + CELL_WIDTH * scale - 1),
                    static_cast<uint8_t>(y + CELL_HEIGHT * scale));
}

// LCDwrite() by mode: UTF-8 decoded, a font's code point, or the built-in
// font's byte as it always was.
static void write_builtin(uint8_t c);
static void write_code_point(uint32_t cp);
static uint8_t utf8_decode(utf8_decoder &d, uint32_t out[2], uint8_t b);

void LCDwrite(uint8_t c) {
  if (utf8_mode) {
    uint32_t cps[2];
    const uint8_t n = utf8_decode(write_decoder, cps, c);
    for (uint8_t i = 0; i < n; i++) write_code_point(cps[i]);
  } else if (current_font) {
    write_code_point(c);
  } else {
    write_builtin(c);
  }
}

// The cursor is not held to the panel: it wraps in 8 bits, and a character
// met while it is off the panel is dropped by LCDdrawchar() but still moves
// it on. Only the line wrap and the return to row 0 bring it back.
static void write_builtin(uint8_t c) {
  if (c == '\n') {
    cursor_y = static_cast<uint8_t>(cursor_y + CELL_HEIGHT * textsize);
    cursor_x = 0;
  } else if (c == '\r') {
    // Carriage return: the newline that follows it already returns to column 0.
  } else {
    LCDdrawchar(cursor_x, cursor_y, c);
    cursor_x = static_cast<uint8_t>(cursor_x + CELL_WIDTH * textsize);
    // Past the last column at which a whole cell fits (78 at size 1).
    const uint8_t scale = cell_scale();
    if (cursor_x > LCDwidth() - CELL_WIDTH * scale) {
      cursor_x = 0;
      cursor_y = static_cast<uint8_t>(cursor_y + CELL_HEIGHT * scale);
    }
    if (cursor_y >= LCDheight()) cursor_y = 0;
  }
}

void LCDdrawstring(uint8_t x, uint8_t y, const char *s) {
  cursor_x = x;
  cursor_y = y;
  for (; *s; s++) LCDwrite(static_cast<uint8_t>(*s));
}

// On AVR this read its string from program memory; here all memory is one.
void LCDdrawstring_P(uint8_t x, uint8_t y, const char *s) { LCDdrawstring(x, y, s); }

void LCDsetCursor(uint8_t x, uint8_t y) {
  cursor_x = x;
  cursor_y = y;
}

void LCDsetTextColor(uint8_t color) { textcolor = color ? 1 : 0; }

void LCDsetTextSize(uint8_t size) {
  textsize = size < 1 ? 1 : size > MAX_TEXT_SIZE ? MAX_TEXT_SIZE : size;
}

// ---- Fonts and UTF-8 text -------------------------------------------------

// The shipped fonts, generated by tools/bdfgen from the BDF sources beside
// them in driver/fonts/.
#include "fonts/digits.inc"
#include "fonts/small.inc"
#include "fonts/text.inc"

#define REPLACEMENT_CHARACTER 0xFFFDu
#define MAX_CODE_POINT 0x10FFFFu
// The built-in font's replacement glyph: the small filled square (U+25A0),
// which code page 437 puts at 254 and the font, shifted by one, at 253.
#define BUILTIN_REPLACEMENT 253

// Code page 437's characters 128-255, by code. The font holds their glyphs
// at the same codes up to 177 and one code lower from 179 on; 178, the dark
// shade, it leaves out.
static const uint16_t cp437_upper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176 shades, boxes
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216 blocks
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224 Greek
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240 maths
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

// The symbols code page 437 shows at codes 1-31 (code 0 is blank).
static const uint16_t cp437_symbols[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24
};
#define CP437_HOUSE 0x2302  // code 127
#define CP437_DARK_SHADE 178

// The built-in font's code for a code point: ASCII as it stands, then the
// code page's characters, searched; -1 for what the font cannot show.
static int16_t builtin_code_or_none(uint32_t cp) {
  if (cp < 0x80) return static_cast<int16_t>(cp);
  if (cp == CP437_HOUSE) return 127;
  if (cp > 0xFFFF) return -1;
  for (uint8_t i = 1; i < 32; i++)
    if (cp437_symbols[i] == cp) return i;
  for (unsigned i = 0; i < 128; i++) {
    if (cp437_upper[i] != cp) continue;
    const unsigned code = 128 + i;
    if (code == CP437_DARK_SHADE) break;
    return static_cast<int16_t>(code < CP437_DARK_SHADE ? code : code - 1);
  }
  return -1;
}

// The same, with the replacement glyph for what the font cannot show.
static uint8_t builtin_code(uint32_t cp) {
  const int16_t code = builtin_code_or_none(cp);
  return code < 0 ? BUILTIN_REPLACEMENT : static_cast<uint8_t>(code);
}

// One byte into the decoder; the code points it completes go to out (at most
// two: a replacement for a sequence cut short and the byte that cut it).
static uint8_t utf8_decode(utf8_decoder &d, uint32_t out[2], uint8_t b) {
  uint8_t n = 0;
  if (d.missing) {
    if ((b & 0xC0) == 0x80) {
      d.code_point = (d.code_point << 6) | (b & 0x3Fu);
      if (--d.missing) return 0;
      static const uint32_t shortest[5] = {0, 0, 0x80, 0x800, 0x10000};
      const uint32_t cp = d.code_point;
      const bool valid =
          cp >= shortest[d.length] && cp <= MAX_CODE_POINT && !(cp >= 0xD800 && cp <= 0xDFFF);
      out[0] = valid ? cp : REPLACEMENT_CHARACTER;
      return 1;
    }
    // Cut short: one replacement, and the byte starts afresh.
    out[n++] = REPLACEMENT_CHARACTER;
    d.missing = 0;
  }
  if (b < 0x80) {
    out[n++] = b;
  } else if (b < 0xC0 || b >= 0xF8) {
    out[n++] = REPLACEMENT_CHARACTER;  // a stray continuation, or no UTF-8 lead
  } else {
    d.length = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    d.missing = static_cast<uint8_t>(d.length - 1);
    d.code_point = b & (0x7Fu >> d.length);
  }
  return n;
}

// Calls f for each code point of the 0-terminated UTF-8 string s; a sequence
// the terminator cuts short counts as one replacement.
template <typename F>
static void for_each_code_point(const char *s, F f) {
  utf8_decoder d{};
  uint32_t cps[2];
  for (; *s; s++) {
    const uint8_t n = utf8_decode(d, cps, static_cast<uint8_t>(*s));
    for (uint8_t i = 0; i < n; i++) f(cps[i]);
  }
  if (d.missing) f(REPLACEMENT_CHARACTER);
}

// The glyph of a code point in the current font: a binary search of its
// ranges; the replacement glyph where none holds it.
static const pcd8544_glyph &font_glyph(uint32_t cp) {
  const pcd8544_font &f = *current_font;
  unsigned lo = 0, hi = f.range_count;
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    const pcd8544_font_range &r = f.ranges[mid];
    if (cp < r.first) {
      hi = mid;
    } else if (cp - r.first >= r.count) {
      lo = mid + 1;
    } else {
      const unsigned index = r.glyph + (cp - r.first);
      if (index < f.glyph_count) return f.glyphs[index];
      break;
    }
  }
  // A font made by hand may name no glyph as its replacement: then nothing.
  static const pcd8544_glyph none = {0, 0, 0, 0, 0, 0};
  return f.replacement < f.glyph_count ? f.glyphs[f.replacement] : none;
}

static bool glyph_ink(const pcd8544_glyph &g, uint8_t column, uint8_t row) {
  if (column < g.x || row < g.y) return false;
  const unsigned bx = column - g.x, by = row - g.y;
  if (bx >= g.width || by >= g.height) return false;
  const uint8_t *rows = current_font->bitmaps + g.offset;
  const unsigned stride = (g.width + 7u) / 8u;
  return (rows[by * stride + bx / 8] >> (7 - bx % 8)) & 1u;
}

// A font glyph's cell, the built-in cell's rules with the font's sizes: the
// columns left to right, each top to bottom, every pixel ink or background,
// each a scale x scale block; rows below the panel are left out.
static void draw_font_cell(uint8_t x, uint8_t y, const pcd8544_glyph &g) {
  const uint8_t scale = cell_scale();
  const int width = g.advance * scale, height = current_font->line_height * scale;
  const int bottom_edge = LCDheight();
  if (y >= bottom_edge || x + width > LCDwidth() || width == 0) return;
  const pen ink = pen_begin(textcolor, false);
  const pen ground = pen_begin(!textcolor, false);
  const bool ground_too = !pcd8544_drawing_xor();
  for (uint8_t i = 0; i < g.advance; i++) {
    for (uint8_t a = 0; a < scale; a++) {
      const uint8_t px = static_cast<uint8_t>(x + i * scale + a);
      for (uint8_t j = 0; j < current_font->line_height; j++) {
        const bool is_ink = glyph_ink(g, i, j);
        if (!is_ink && !ground_too) continue;
        for (uint8_t b = 0; b < scale; b++) {
          const int py = y + j * scale + b;
          if (py < bottom_edge) pen_plot(is_ink ? ink : ground, px, static_cast<uint8_t>(py));
        }
      }
    }
  }
  updateBoundingBox(x, y, static_cast<uint8_t>(x + width - 1),
                    static_cast<uint8_t>(y + height - 1));
}

// The cursor's rows for one line, held at 255 so that it never wraps round
// to the top of the panel in 8 bits.
static void font_line_feed(int height) {
  const int next = cursor_y + height;
  cursor_y = static_cast<uint8_t>(next > 255 ? 255 : next);
}

// LCDwrite() for a font: see LCDsetFont() for the rules.
static void write_font(uint32_t cp) {
  const uint8_t scale = cell_scale();
  const int height = current_font->line_height * scale;
  if (cp == '\n') {
    cursor_x = 0;
    font_line_feed(height);
    return;
  }
  if (cp == '\r') return;
  const pcd8544_glyph &g = font_glyph(cp);
  const int width = g.advance * scale;
  if (cursor_x > 0 && cursor_x + width > LCDwidth()) {
    cursor_x = 0;
    font_line_feed(height);
  }
  if (cursor_y >= LCDheight()) cursor_y = 0;
  draw_font_cell(cursor_x, cursor_y, g);
  const int next = cursor_x + width;
  cursor_x = static_cast<uint8_t>(next > 255 ? 255 : next);
}

static void write_code_point(uint32_t cp) {
  if (current_font)
    write_font(cp);
  else
    write_builtin(builtin_code(cp));
}

void LCDsetFont(const pcd8544_font *font) { current_font = font; }

void LCDsetUTF8(uint8_t on) {
  utf8_mode = on != 0;
  write_decoder = utf8_decoder{};
}

uint8_t LCDgetUTF8(void) { return utf8_mode ? 1 : 0; }

int16_t LCDfontCode(uint32_t cp) {
  if (current_font) return cp <= 0xFF ? static_cast<int16_t>(cp) : -1;
  return builtin_code_or_none(cp);
}

void LCDdrawstringUTF8(uint8_t x, uint8_t y, const char *s) {
  cursor_x = x;
  cursor_y = y;
  for_each_code_point(s, write_code_point);
}

// A cell's width and a line's height in the font and size in force.
static unsigned cell_width_of(uint32_t cp) {
  if (!current_font) return CELL_WIDTH * cell_scale();
  return font_glyph(cp).advance * cell_scale();
}

static unsigned line_height_now(void) {
  return (current_font ? current_font->line_height : CELL_HEIGHT) * cell_scale();
}

static uint16_t saturated(unsigned long v) {
  return v > 0xFFFFu ? 0xFFFFu : static_cast<uint16_t>(v);
}

uint16_t LCDtextWidth(const char *s) {
  unsigned long widest = 0, line = 0;
  for_each_code_point(s, [&](uint32_t cp) {
    if (cp == '\n') {
      line = 0;
    } else if (cp != '\r' && line < 0xFFFFu) {
      line += cell_width_of(cp);
    }
    if (line > widest) widest = line;
  });
  return saturated(widest);
}

uint16_t LCDtextHeight(const char *s) {
  unsigned long lines = 1;
  for_each_code_point(s, [&](uint32_t cp) {
    if (cp == '\n' && lines < 0xFFFFu) lines++;
  });
  return saturated(lines * line_height_now());
}

// ---- Test probe accessors -------------------------------------------------

#ifdef PCD8544_PROBE
pcd8544_text_state pcd8544_probe_get_text_state(void) {
  return {cursor_x, cursor_y, textsize, textcolor};
}

void pcd8544_probe_set_text_state(pcd8544_text_state s) {
  cursor_x = s.cursor_x;
  cursor_y = s.cursor_y;
  textsize = s.textsize;
  textcolor = s.textcolor;
}

size_t pcd8544_probe_decode_utf8(const char *s, uint32_t *out, size_t capacity) {
  size_t n = 0;
  for_each_code_point(s, [&](uint32_t cp) {
    if (n < capacity) out[n] = cp;
    n++;
  });
  return n;
}

void pcd8544_probe_reset_text(void) {
  cursor_x = cursor_y = textsize = textcolor = 0;
  current_font = nullptr;
  utf8_mode = false;
  write_decoder = utf8_decoder{};
}
#endif
