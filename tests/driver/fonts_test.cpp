// Fonts beside the built-in one, UTF-8 text and measuring text: the cells a
// font draws, the cursor rules of a proportional font, the code page 437
// mapping of the built-in font, the decoder's handling of malformed input,
// and measurements that match what is drawn.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using Position = std::pair<int, int>;  // column, row

class FontsTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    as_after_init();
  }
  static Position cursor() { return {text_state().cursor_x, text_state().cursor_y}; }
};

// What a drawing call left: the frame buffer and the cursor.
struct Outcome {
  std::vector<uint8_t> buffer;
  Position cursor;
  bool operator==(const Outcome &) const = default;
};

void PrintTo(const Outcome &o, std::ostream *out) {
  *out << "cursor (" << o.cursor.first << ", " << o.cursor.second << ")\n"
       << buffer_picture(0, 0, 84, 48, o.buffer.data());
}

Outcome outcome() {
  return {std::vector<uint8_t>(pcd8544_buffer, pcd8544_buffer + sizeof pcd8544_buffer),
          {pcd8544_probe_get_text_state().cursor_x, pcd8544_probe_get_text_state().cursor_y}};
}

// Starts over from the state LCDInit() leaves, with the given font.
void restart(const pcd8544_font *font) {
  pcd8544_probe_reset();
  pcd8544_probe_set_text_state({0, 0, 1, 1});
  LCDsetFont(font);
}

// The string as LCDdrawstringUTF8() draws it, in a buffer of its exact size
// so that AddressSanitizer sees any read past the terminator.
Outcome draw_utf8(const pcd8544_font *font, const std::string &s, uint8_t x = 0, uint8_t y = 0) {
  restart(font);
  std::vector<char> exact(s.begin(), s.end());
  exact.push_back('\0');
  LCDdrawstringUTF8(x, y, exact.data());
  return outcome();
}

// The same bytes written one by one in UTF-8 mode.
Outcome write_utf8(const pcd8544_font *font, const std::string &s, uint8_t x = 0, uint8_t y = 0) {
  restart(font);
  LCDsetUTF8(1);
  LCDsetCursor(x, y);
  for (char c : s) LCDwrite(static_cast<uint8_t>(c));
  return outcome();
}

// The given built-in codes (or, with a font, Latin-1 code points) written
// byte for byte with UTF-8 mode off.
Outcome write_codes(const pcd8544_font *font, const std::vector<int> &codes, uint8_t x = 0,
                    uint8_t y = 0) {
  restart(font);
  LCDsetCursor(x, y);
  for (int c : codes) LCDwrite(static_cast<uint8_t>(c));
  return outcome();
}

constexpr int kBuiltinReplacement = 253;  // the small filled square

// ---- The built-in font: code page 437 ---------------------------------------

TEST_F(FontsTest, AsciiDrawsAsLcdDrawstringDoes) {
  for (const std::string s : {"Hello, world", "two\nlines\r\n", "the 14 cells fill a line; wrap",
                              "\x01\x02\x7f", "~{|}"}) {
    restart(nullptr);
    LCDdrawstring(3, 5, s.c_str());
    const Outcome bytes = outcome();
    EXPECT_EQ(draw_utf8(nullptr, s, 3, 5), bytes) << s;
    EXPECT_EQ(write_utf8(nullptr, s, 3, 5), bytes) << s;
  }
}

TEST_F(FontsTest, CodePointsShowAsTheirCodePage437Glyphs) {
  struct Case {
    const char *utf8;
    int code;  // in the built-in font
  };
  const Case cases[] = {
      {"\u00b0", 247},                   // degree sign: code page 248, one down
      {"\u00e9", 130},                   // e acute
      {"\u00c7", 128}, {"\u00a0", 254},  // no-break space: the last code page glyph, blank
      {"\u00df", 224},                   // sharp s: code page 225
      {"\u00bb", 175},                   // last code before the shift
      {"\u2591", 176}, {"\u2592", 177},  // light and medium shade
      {"\u2502", 178},                   // box drawing light vertical: code page 179, one down
      {"\u253c", 196}, {"\u2550", 204}, {"\u2588", 218},  // full block
      {"\u2580", 222}, {"\u03b1", 223},                   // alpha: code page 224
      {"\u03a9", 233}, {"\u221e", 235}, {"\u2264", 242}, {"\u25a0", 253},
      {"\u263a", 1},   {"\u2665", 3},   {"\u25bc", 31},  {"\u2302", 127},
  };
  for (const Case &c : cases)
    EXPECT_EQ(draw_utf8(nullptr, c.utf8), write_codes(nullptr, {c.code})) << c.utf8;
}

TEST_F(FontsTest, CodePointsTheBuiltinFontLacksDrawTheSmallSquare) {
  for (const char *s : {"\u2593", "\u20ac", "\u0100", "\uffff", "\U0001F600", "\U0010FFFF"})
    EXPECT_EQ(draw_utf8(nullptr, s), write_codes(nullptr, {kBuiltinReplacement})) << s;
}

// UTF-8 of a code point below the surrogates or above them.
std::string utf8_of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// LCDfontCode() names the code that draws a code point as the UTF-8 calls
// draw it, for every code point of the Basic Multilingual Plane; -1 exactly
// where they draw the replacement glyph for want of one (and each of the
// built-in font's codes 1-254 is named for some code point).
TEST_F(FontsTest, FontCodeIsTheCodeTheUtf8CallsDrawWith) {
  const Outcome replacement = write_codes(nullptr, {kBuiltinReplacement});
  std::vector<int> named(256);
  for (uint32_t cp = 1; cp < 0x10000; cp++) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    restart(nullptr);
    const int code = LCDfontCode(cp);
    const Outcome drawn = draw_utf8(nullptr, utf8_of(cp));
    if (code < 0) {
      ASSERT_EQ(drawn, replacement) << std::hex << cp;
      continue;
    }
    ASSERT_LT(code, 255) << std::hex << cp;
    ASSERT_EQ(drawn, write_codes(nullptr, {code})) << std::hex << cp;
    named[code]++;
  }
  for (int code = 1; code < 255; code++) EXPECT_GE(named[code], 1) << code;
  for (uint32_t cp : {0x10000u, 0x1F600u, 0x10FFFFu}) EXPECT_EQ(LCDfontCode(cp), -1);

  // With a font: Latin-1, code point for code.
  restart(&pcd8544_font_small);
  EXPECT_EQ(LCDfontCode('A'), 'A');
  EXPECT_EQ(LCDfontCode(0xE9), 0xE9);
  EXPECT_EQ(LCDfontCode(0xFF), 0xFF);
  EXPECT_EQ(LCDfontCode(0x100), -1);
  EXPECT_EQ(LCDfontCode(0x20AC), -1);
}

TEST_F(FontsTest, Utf8ModeIsReadBack) {
  EXPECT_EQ(LCDgetUTF8(), 0);
  LCDsetUTF8(7);
  EXPECT_EQ(LCDgetUTF8(), 1);
  LCDsetUTF8(0);
  EXPECT_EQ(LCDgetUTF8(), 0);
}

// ---- The decoder -------------------------------------------------------------

// Each malformed piece is one replacement (R); what follows it is read again.
TEST_F(FontsTest, MalformedInputDrawsOneReplacementPerFault) {
  constexpr int R = kBuiltinReplacement;
  struct Case {
    std::string bytes;
    std::vector<int> codes;
    bool open_at_end = false;
  };
  const std::vector<Case> cases = {
      {"\x80", {R}},  // a stray continuation byte
      {"a\xbf\xbf"
       "b",
       {'a', R, R, 'b'}},   // each one by itself
      {"\xc3", {R}, true},  // cut short by the end
      {"\xc3"
       "A",
       {R, 'A'}},  // cut short by ASCII, which is kept
      {"\xe2\x82"
       "\xc3\xa9",
       {R, 130}},                                 // cut short by a new sequence, which is kept
      {"\xf0\x9f\x98", {R}, true},                // three of four bytes
      {"\xc0\xaf", {R}},                          // overlong '/'
      {"\xc1\xbf", {R}},                          // overlong U+007F
      {"\xe0\x80\xaf", {R}},                      // overlong, three bytes
      {"\xe0\x9f\xbf", {R}},                      // U+07FF in three bytes
      {"\xf0\x8f\xbf\xbf", {R}},                  // U+FFFF in four bytes
      {"\xed\xa0\x80", {R}},                      // surrogate U+D800
      {"\xed\xbf\xbf", {R}},                      // surrogate U+DFFF
      {"\xf4\x90\x80\x80", {R}},                  // U+110000
      {"\xf7\xbf\xbf\xbf", {R}},                  // past U+10FFFF by lead byte F7
      {"\xf8\x88\x80\x80\x80", {R, R, R, R, R}},  // no five-byte forms
      {"\xfe\xff", {R, R}},
      {"\xc2\xb0"
       "C",
       {247, 'C'}},           // and a good one
      {"\xed\x9f\xbf", {R}},  // U+D7FF: valid, not in the font
      {"\xc2\x0a"
       "x",
       {R, '\n', 'x'}},  // a newline that cuts a sequence still moves
  };
  for (const Case &c : cases) {
    const Outcome expected = write_codes(nullptr, c.codes);
    EXPECT_EQ(draw_utf8(nullptr, c.bytes), expected) << testing::PrintToString(c.bytes);
    // LCDwrite() cannot know where a text ends: a sequence still open there
    // is not drawn until the next byte.
    if (!c.open_at_end) {
      EXPECT_EQ(write_utf8(nullptr, c.bytes), expected) << testing::PrintToString(c.bytes);
    }
  }
}

TEST_F(FontsTest, NothingPastTheTerminatorIsRead) {
  // The sequence is cut by the 0; the bytes after it must not complete it.
  const char bytes[] = {'\xe2', '\0', '\x82', '\xac'};
  restart(nullptr);
  LCDdrawstringUTF8(0, 0, bytes);
  {
    const Outcome drawn = outcome();
    EXPECT_EQ(drawn, write_codes(nullptr, {kBuiltinReplacement}));
  }
  EXPECT_EQ(cursor(), Position(6, 0));
}

TEST_F(FontsTest, Utf8ModeGathersASequenceAcrossWrites) {
  LCDsetUTF8(1);
  {
    PixelWrites writes;
    LCDwrite(0xc2);
    EXPECT_TRUE(writes.writes().empty()) << "half a sequence drew something";
  }
  EXPECT_EQ(cursor(), Position(0, 0)) << "half a sequence moved the cursor";
  LCDwrite(0xb0);
  {
    const Outcome drawn = outcome();
    EXPECT_EQ(drawn, write_codes(nullptr, {247}));
  }
}

TEST_F(FontsTest, SwitchingTheModeDropsAnOpenSequence) {
  LCDsetUTF8(1);
  LCDwrite(0xc3);
  LCDsetUTF8(1);
  LCDwrite('A');
  {
    const Outcome drawn = outcome();
    EXPECT_EQ(drawn, write_codes(nullptr, {'A'})) << "the dropped lead byte drew something";
  }

  restart(nullptr);
  LCDsetUTF8(1);
  LCDwrite(0xc3);
  LCDsetUTF8(0);
  LCDwrite(0xa9);  // byte for byte again: code 169
  {
    const Outcome drawn = outcome();
    EXPECT_EQ(drawn, write_codes(nullptr, {169}));
  }
}

TEST_F(FontsTest, LcdDrawstringFollowsTheMode) {
  LCDsetUTF8(1);
  LCDdrawstring(0, 0, "\xc3\xa9");
  {
    const Outcome drawn = outcome();
    EXPECT_EQ(drawn, write_codes(nullptr, {130}));
  }
  restart(nullptr);
  LCDdrawstring(0, 0, "\xc3\xa9");  // mode off: two codes, as always
  {
    const Outcome drawn = outcome();
    EXPECT_EQ(drawn, write_codes(nullptr, {0xc3, 0xa9}));
  }
}

// ---- Font cells --------------------------------------------------------------

TEST_F(FontsTest, SmallFontCellsAreFourByFixAndOpaque) {
  LCDsetFont(&pcd8544_font_small);
  PixelWrites writes;
  ExtentReports extents;
  LCDdrawstringUTF8(1, 1, "Ab\u00b0");
  EXPECT_EQ(writes.picture(0, 0, 14, 8), picture({
                                             "              ",
                                             " .#..#....#.. ",
                                             " #.#.##..#.#. ",
                                             " ###.#.#..#.. ",
                                             " #.#.#.#..... ",
                                             " #.#.##...... ",
                                             " ............ ",
                                             "              ",
                                         }));
  EXPECT_EQ(writes.writes().size(), 3u * 24u) << "each cell writes its 4 x 6 pixels once";
  EXPECT_EQ(extents.reports().size(), 3u);
  EXPECT_EQ(cursor(), Position(13, 1));
}

TEST_F(FontsTest, CellWritesGoColumnByColumnTopToBottom) {
  LCDsetFont(&pcd8544_font_small);
  PixelWrites writes;
  LCDdrawchar(10, 20, 'x');
  ASSERT_EQ(writes.writes().size(), 24u);
  for (size_t k = 0; k < 24; k++) {
    EXPECT_EQ(writes.writes()[k].x, 10 + k / 6) << k;
    EXPECT_EQ(writes.writes()[k].y, 20 + k % 6) << k;
  }
}

// A cell that would cross the right edge, or that starts below the panel,
// is not drawn at all; one that crosses the bottom edge loses the rows below.
TEST_F(FontsTest, FontCellsAtTheEdges) {
  struct Case {
    int x, y;
    size_t writes;  // pixels handed to the pixel writer
  };
  const Case cases[] = {
      {80, 0, 24}, {81, 0, 0},  {200, 0, 0}, {252, 0, 0},  // 252 + 4 would wrap to 0
      {0, 42, 24}, {0, 43, 20}, {0, 47, 4},  {0, 48, 0},  {0, 250, 0},
  };
  for (const Case &c : cases) {
    restart(&pcd8544_font_small);
    PixelWrites writes;
    ExtentReports extents;
    LCDdrawchar(static_cast<uint8_t>(c.x), static_cast<uint8_t>(c.y), 'x');
    EXPECT_EQ(writes.writes().size(), c.writes) << c.x << ", " << c.y;
    EXPECT_EQ(extents.reports().size(), c.writes ? 1u : 0u) << c.x << ", " << c.y;
    for (const auto &w : writes.writes()) EXPECT_LT(w.y, 48) << c.x << ", " << c.y;
  }
  restart(&pcd8544_font_small);
  LCDdrawstringUTF8(0, 45, "\u2593");  // the dark shade, 3 of its 6 rows on the panel
  EXPECT_EQ(buffer_picture(0, 44, 5, 4), picture({".....", "#.##.", "###..", "#.##."}));
}

TEST_F(FontsTest, TextColourZeroDrawsLightInkOnADarkCell) {
  fill_buffer(0x00);
  LCDsetFont(&pcd8544_font_small);
  LCDsetTextColor(0);
  LCDdrawchar(0, 0, 'T');
  EXPECT_EQ(buffer_picture(0, 0, 5, 7), picture({
                                            "...#.",
                                            "#.##.",
                                            "#.##.",
                                            "#.##.",
                                            "#.##.",
                                            "####.",
                                            ".....",
                                        }));
}

TEST_F(FontsTest, TextSizeScalesAFontCell) {
  LCDsetFont(&pcd8544_font_small);
  LCDsetTextSize(2);
  PixelWrites writes;
  LCDdrawchar(0, 0, 'T');
  EXPECT_EQ(writes.writes().size(), 8u * 12u);
  EXPECT_EQ(buffer_picture(0, 0, 9, 13), picture({
                                             "######...",
                                             "######...",
                                             "..##.....",
                                             "..##.....",
                                             "..##.....",
                                             "..##.....",
                                             "..##.....",
                                             "..##.....",
                                             "..##.....",
                                             "..##.....",
                                             ".........",
                                             ".........",
                                             ".........",
                                         }));
  LCDwrite('T');
  EXPECT_EQ(cursor(), Position(8, 0));
}

TEST_F(FontsTest, ProportionalTextKeepsEveryGlyphsInkInItsCell) {
  LCDsetFont(&pcd8544_font_text);
  LCDdrawstringUTF8(0, 0, "aj\u00c0");
  // 'a' widened to keep its last column, 'j' moved right to keep its
  // hook, the grave accent of A above the font's own ascent.
  EXPECT_EQ(buffer_picture(0, 0, 14, 11), picture({
                                              ".........#....",
                                              "..........#...",
                                              "......#.......",
                                              "..........#...",
                                              ".##...#...#...",
                                              "...#..#..#.#..",
                                              ".###..#..###..",
                                              ".#.#..#.#...#.",
                                              ".##.#.#.#...#.",
                                              "......#.......",
                                              ".....#........",
                                          }));
  EXPECT_EQ(cursor(), Position(13, 0));
}

TEST_F(FontsTest, LatinOneCodesReachTheFontByteForByte) {
  for (const pcd8544_font *font : {&pcd8544_font_small, &pcd8544_font_text}) {
    EXPECT_EQ(write_codes(font, {0xb0, 'C', 0xe9}), draw_utf8(font, "\u00b0C\u00e9"));
    restart(font);
    LCDdrawchar(5, 5, 0xb5);
    // LCDdrawchar() leaves the cursor where it was: only the pixels compare.
    const std::vector<uint8_t> drawn = outcome().buffer;
    EXPECT_EQ(drawn, draw_utf8(font, "\u00b5", 5, 5).buffer);
  }
}

TEST_F(FontsTest, MissingAndMalformedDrawTheFontsReplacementGlyph) {
  const std::string small_replacement = "\uFFFD";  // the small font has U+FFFD
  for (const char *s : {"\u4e2d", "\xc3", "\xc0\x80", "\xed\xa0\x80", "\x80"})
    EXPECT_EQ(draw_utf8(&pcd8544_font_small, s), draw_utf8(&pcd8544_font_small, small_replacement))
        << testing::PrintToString(std::string(s));
  // The digits have no U+FFFD: theirs is '?'.
  EXPECT_EQ(draw_utf8(&pcd8544_font_digits, "x"), draw_utf8(&pcd8544_font_digits, "?"));
  EXPECT_EQ(pcd8544_font_text.glyphs[pcd8544_font_text.replacement].advance,
            pcd8544_font_text.glyphs['?' - ' '].advance);
}

// ---- The cursor with a font -------------------------------------------------

TEST_F(FontsTest, CursorRulesOfAFont) {
  struct Case {
    const pcd8544_font *font;
    uint8_t size;
    Position start;
    std::string text;
    Position end;
  };
  const std::string line21(21, 'x');  // 21 small cells are 84 columns
  const Case cases[] = {
      {&pcd8544_font_small, 1, {0, 0}, "ab", {8, 0}},
      {&pcd8544_font_small, 1, {0, 0}, line21, {84, 0}},         // rests at column 84
      {&pcd8544_font_small, 1, {0, 0}, line21 + "y", {4, 6}},    // wraps before the 22nd
      {&pcd8544_font_small, 1, {0, 0}, line21 + "\ny", {4, 6}},  // no empty line between
      {&pcd8544_font_small, 1, {81, 3}, "y", {4, 9}},            // at 81 a cell does not fit
      {&pcd8544_font_small, 1, {80, 3}, "y", {84, 3}},           // at 80 it does
      {&pcd8544_font_small, 1, {200, 3}, "y", {4, 9}},           // past the panel: wraps
      {&pcd8544_font_small, 1, {5, 7}, "a\nb", {4, 13}},
      {&pcd8544_font_small, 1, {5, 7}, "a\r\rb", {13, 7}},  // 13 does nothing
      {&pcd8544_font_small, 1, {0, 42}, "a\nb", {4, 0}},    // below the panel: to the top
      {&pcd8544_font_small, 1, {0, 42}, "\n", {0, 48}},     // a newline alone stays below
      {&pcd8544_font_small, 1, {0, 250}, "\n", {0, 255}},   // held at 255, never wraps
      {&pcd8544_font_small, 2, {0, 0}, std::string(10, 'x'), {80, 0}},
      {&pcd8544_font_small, 2, {0, 0}, std::string(11, 'x'), {8, 12}},
      {&pcd8544_font_digits, 1, {0, 0}, "12:34", {60, 0}},
      {&pcd8544_font_digits, 1, {0, 0}, "1234567", {84, 0}},  // 7 x 12 = 84 fits
      {&pcd8544_font_digits, 1, {0, 0}, "12345678", {12, 24}},
      {&pcd8544_font_digits, 1, {0, 24}, "\n5", {12, 0}},
  };
  for (const Case &c : cases) {
    restart(c.font);
    LCDsetTextSize(c.size);
    LCDdrawstringUTF8(static_cast<uint8_t>(c.start.first), static_cast<uint8_t>(c.start.second),
                      c.text.c_str());
    EXPECT_EQ(cursor(), c.end) << c.font->name << " size " << int{c.size} << " from ("
                               << c.start.first << ", " << c.start.second << ") \"" << c.text
                               << "\"";
  }
}

TEST_F(FontsTest, ProportionalAdvancesFollowTheFont) {
  LCDsetFont(&pcd8544_font_text);
  std::string s;
  int x = 0;
  for (char c : std::string("Wil1 .")) {
    LCDdrawstringUTF8(0, 0, (s += c).c_str());
    x += pcd8544_font_text.glyphs[c - ' '].advance;
    EXPECT_EQ(cursor(), Position(x, 0)) << s;
  }
  EXPECT_GT(pcd8544_font_text.glyphs['W' - ' '].advance,
            pcd8544_font_text.glyphs['i' - ' '].advance);
}

TEST_F(FontsTest, NullFontIsTheBuiltinFontAgain) {
  restart(nullptr);
  LCDdrawstring(0, 0, "Same\npixels");
  const Outcome builtin = outcome();
  restart(&pcd8544_font_text);
  LCDdrawstring(0, 0, "Other");
  LCDclear();
  LCDsetFont(nullptr);
  LCDdrawstring(0, 0, "Same\npixels");
  EXPECT_EQ(outcome(), builtin);
}

// ---- Measuring ----------------------------------------------------------------

TEST_F(FontsTest, MeasuredSizes) {
  struct Case {
    const pcd8544_font *font;
    uint8_t size;
    const char *text;
    int width, height;
  };
  const Case cases[] = {
      {nullptr, 1, "", 0, 8},
      {nullptr, 1, "abc", 18, 8},
      {nullptr, 2, "ab\ncde", 36, 32},
      {nullptr, 1, "\u00b0C", 12, 8},  // two code points, not three bytes
      {nullptr, 1, "\xc3", 6, 8},      // one replacement
      {nullptr, 1, "a\r\n", 6, 16},    // 13 is nothing; the newline makes a line
      {&pcd8544_font_small, 1, "Hello", 20, 6},
      {&pcd8544_font_small, 3, "Hi\n\n", 24, 54},
      {&pcd8544_font_digits, 1, "12:34", 60, 24},
      {&pcd8544_font_text, 1, "\n\n", 0, 33},
  };
  for (const Case &c : cases) {
    restart(c.font);
    LCDsetTextSize(c.size);
    EXPECT_EQ(LCDtextWidth(c.text), c.width) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(LCDtextHeight(c.text), c.height) << testing::PrintToString(std::string(c.text));
  }
  restart(&pcd8544_font_small);
  EXPECT_EQ(LCDtextWidth(std::string(20000, 'x').c_str()), 65535) << "saturates";
  EXPECT_EQ(LCDtextHeight(std::string(20000, '\n').c_str()), 65535) << "saturates";
  EXPECT_EQ(cursor(), Position(0, 0)) << "measuring moved the cursor";
}

// Random strings whose lines are none empty and all fit: the pixels written
// lie exactly in the measured box from the cursor's start.
TEST_F(FontsTest, MeasurementMatchesWhatIsDrawn) {
  const std::vector<std::string> pieces = {"a",      "W",      "i",      " ",
                                           "1",      ":",      "\u00b0", "\u00e9",
                                           "\u2588", "\xc3",   "\x80",   "\xed\xa0\x80",
                                           "?",      "\u4e2d", "\r"};
  std::mt19937 random(16);
  const pcd8544_font *fonts[] = {nullptr, &pcd8544_font_small, &pcd8544_font_text,
                                 &pcd8544_font_digits};
  int checked = 0;
  for (int trial = 0; trial < 3000; trial++) {
    const pcd8544_font *font = fonts[trial % 4];
    const uint8_t size = static_cast<uint8_t>(1 + trial / 4 % 2);
    std::string s;
    const int lines = 1 + static_cast<int>(random() % 3);
    for (int line = 0; line < lines; line++) {
      if (line) s += '\n';
      const int n = 1 + static_cast<int>(random() % 8);
      s += "x";  // never an empty line
      for (int k = 0; k < n; k++) s += pieces[random() % pieces.size()];
    }
    restart(font);
    LCDsetTextSize(size);
    const int w = LCDtextWidth(s.c_str()), h = LCDtextHeight(s.c_str());
    // The built-in font's cursor wraps once a line passes column 78.
    if (w > (font ? 84 : 78) || h > 48) continue;
    PixelWrites writes;
    LCDdrawstringUTF8(0, 0, s.c_str());
    int right = -1, bottom = -1, left = 255, top = 255;
    for (const auto &px : writes.writes()) {
      right = std::max<int>(right, px.x);
      bottom = std::max<int>(bottom, px.y);
      left = std::min<int>(left, px.x);
      top = std::min<int>(top, px.y);
    }
    ASSERT_EQ(std::vector<int>({left, top, right + 1, bottom + 1}), std::vector<int>({0, 0, w, h}))
        << (font ? font->name : "built-in") << " size " << int{size} << " "
        << testing::PrintToString(s);
    checked++;
  }
  EXPECT_GT(checked, 1000);
}

// ---- The shipped fonts' tables ----------------------------------------------

TEST_F(FontsTest, ShippedFontsAreWellFormed) {
  for (const pcd8544_font *f : {&pcd8544_font_small, &pcd8544_font_text, &pcd8544_font_digits}) {
    SCOPED_TRACE(f->name);
    EXPECT_EQ(f->line_height, f->ascent + f->descent);
    EXPECT_LE(f->line_height, 48);
    EXPECT_LT(f->replacement, f->glyph_count);
    unsigned glyphs = 0;
    for (unsigned r = 0; r < f->range_count; r++) {
      EXPECT_EQ(f->ranges[r].glyph, glyphs) << "range " << r;
      glyphs += f->ranges[r].count;
      if (r) {
        EXPECT_GT(f->ranges[r].first, f->ranges[r - 1].first + f->ranges[r - 1].count);
      }
    }
    EXPECT_EQ(glyphs, f->glyph_count);
    for (unsigned i = 0; i < f->glyph_count; i++) {
      const pcd8544_glyph &g = f->glyphs[i];
      EXPECT_LE(g.x + g.width, g.advance) << "glyph " << i;
      EXPECT_LE(g.y + g.height, f->line_height) << "glyph " << i;
      EXPECT_LE(g.advance, 84) << "glyph " << i;
    }
  }
}

}  // namespace
}  // namespace pcd8544::test
