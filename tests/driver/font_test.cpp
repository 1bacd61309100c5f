// The font as the panel shows it: every glyph is read back from the frame
// buffer after LCDdrawchar() has drawn its cell at (0, 0), where the cell's
// six columns are exactly the bytes 0-5 of bank 0.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using Cell = std::array<uint8_t, 6>;

class FontTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    as_after_init();
  }

  // The six column bytes of the cell of code c, drawn over `under`.
  static Cell cell_of(int c, uint8_t under = 0x00) {
    fill_buffer(under);
    LCDdrawchar(0, 0, static_cast<uint8_t>(c));
    Cell cell;
    for (size_t i = 0; i < cell.size(); i++) cell[i] = pcd8544_buffer[i];
    return cell;
  }

  // Lowest and highest row with ink in any of the glyph's columns.
  static std::pair<int, int> ink_rows(int c) {
    uint8_t rows = 0;
    for (uint8_t column : cell_of(c)) rows |= column;
    int top = 0, bottom = 7;
    while (top < 8 && !(rows >> top & 1)) top++;
    while (bottom >= 0 && !(rows >> bottom & 1)) bottom--;
    return {top, bottom};
  }
};

TEST_F(FontTest, TellingGlyphsHaveTheirExactColumns) {
  struct Case {
    int code;
    Cell cell;  // the five glyph columns and the background column
  };
  const Case cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},    // blank
      {1, {0x3E, 0x5B, 0x4F, 0x5B, 0x3E, 0x00}},    // a face
      {32, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},   // space
      {33, {0x00, 0x00, 0x5F, 0x00, 0x00, 0x00}},   // '!'
      {48, {0x3E, 0x51, 0x49, 0x45, 0x3E, 0x00}},   // '0'
      {65, {0x7C, 0x12, 0x11, 0x12, 0x7C, 0x00}},   // 'A'
      {103, {0x18, 0xA4, 0xA4, 0x9C, 0x78, 0x00}},  // 'g'
      {126, {0x02, 0x01, 0x02, 0x04, 0x02, 0x00}},  // '~'
      {176, {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00}},  // light shade
      {178, {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00}},  // single vertical line
      {218, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},  // full block
      {253, {0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x00}},  // small filled square
      {254, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // blank
  };
  for (const auto &c : cases) EXPECT_EQ(cell_of(c.code), c.cell) << "code " << c.code;
}

TEST_F(FontTest, BlankCodesDrawNoInk) {
  // 255 has no glyph in the table; its cell is blank as well.
  for (int code : {0, 32, 254, 255}) EXPECT_EQ(cell_of(code), Cell{}) << "code " << code;
}

TEST_F(FontTest, EveryOtherCodeHasAPictureOfItsOwn) {
  // Catches an empty or a copied entry in font.txt.
  std::vector<Cell> seen(256);
  for (int code = 0; code < 256; code++) seen[static_cast<size_t>(code)] = cell_of(code);
  for (int a = 0; a < 256; a++) {
    if (a == 0 || a == 32 || a >= 254) continue;
    EXPECT_NE(seen[static_cast<size_t>(a)], Cell{}) << "code " << a << " is blank";
    for (int b = a + 1; b < 254; b++)
      EXPECT_NE(seen[static_cast<size_t>(a)], seen[static_cast<size_t>(b)])
          << "codes " << a << " and " << b << " look the same";
  }
}

TEST_F(FontTest, SixthColumnIsAlwaysBackground) {
  for (int code = 0; code < 256; code++) {
    const Cell cell = cell_of(code, 0xFF);
    EXPECT_EQ(cell[5], 0x00) << "code " << code;
    EXPECT_EQ(pcd8544_buffer[6], 0xFF) << "code " << code << " wrote past its cell";
  }
}

TEST_F(FontTest, OnlyDescendersOfAsciiReachRowSeven) {
  const std::string descenders = ",gpqy";
  for (int code = 32; code <= 126; code++) {
    const bool descends = descenders.find(static_cast<char>(code)) != std::string::npos;
    EXPECT_EQ(ink_rows(code).second == 7, descends) << "'" << static_cast<char>(code) << "'";
  }
}

TEST_F(FontTest, LettersAndDigitsShareBaselineAndHeights) {
  struct Group {
    std::string chars;
    int top, bottom;  // first and last row with ink
  } groups[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0, 6},
      {"bdfhkl", 0, 6},         // ascenders reach the capitals' height
      {"acemnorsuvwxz", 2, 6},  // x-height from row 2
      {"gpqy", 2, 7},           // descenders below the baseline
  };
  for (const auto &g : groups)
    for (char c : g.chars)
      EXPECT_EQ(ink_rows(static_cast<unsigned char>(c)), std::make_pair(g.top, g.bottom))
          << "'" << c << "'";
}

}  // namespace
}  // namespace pcd8544::test
