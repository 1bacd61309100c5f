// Text colour and size: light-on-dark cells, cells scaled to 2-4 times their
// size, and where the cursor puts them; all as pictures and cell origins.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using Position = std::pair<int, int>;  // column, row
using Extent = std::array<uint8_t, 4>;

// GoogleTest builds a new fixture for each test, so a size or colour set in one test reaches the
// next only through the driver's own state, which SetUp() sets again.
class TextStyle : public DriverTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, so that as_after_init() has the last word on the text state:
    // size 1, dark ink, cursor at (0, 0).
    DriverTest::SetUp();
    as_after_init();
  }
  // Reads the driver's state at the moment of the call, so it must follow the drawing it is meant
  // to judge.
  static Position cursor() { return {text_state().cursor_x, text_state().cursor_y}; }
  // The top-left corners of the cells drawn, from their extent reports.
  static std::vector<Position> origins(const ExtentReports &e) {
    // A report is {left, top, right, bottom}, so r[0] and r[1] are the cell's corner. The order of
    // drawing is kept, and a refused cell leaves no entry because it makes no report.
    std::vector<Position> out;
    for (const auto &r : e.reports()) out.emplace_back(r[0], r[1]);
    return out;
  }
};

TEST_F(TextStyle, ColourZeroDrawsLightInkOnADarkCell) {
  LCDsetTextColor(0);
  // The recorder has to exist before the draw it is to see.
  PixelWrites writes;
  LCDdrawchar(0, 0, 'A');
  // '#' is a pixel written dark, '.' one written light and a blank one never written. Ink and
  // background swap over the whole 6 x 8 cell, so the spacing column 5 and the bottom row come out
  // dark too. The blank column 6 and row 8 show that the cell stops there.
  EXPECT_EQ(writes.picture(0, 0, 7, 9), picture({
                                            "##.### ",
                                            "#.#.## ",
                                            ".###.# ",
                                            ".###.# ",
                                            ".....# ",
                                            ".###.# ",
                                            ".###.# ",
                                            "###### ",
                                            "       ",
                                        }));
  // Any other colour is dark ink again, as LCDInit() leaves it.
  LCDsetTextColor(7);
  // The colour is kept as 0 or 1, not as given: 7 is stored as 1.
  EXPECT_EQ(text_state().textcolor, 1);
  LCDdrawchar(0, 0, 'A');
  EXPECT_EQ(buffer_picture(0, 0, 6, 2), picture({"..#...", ".#.#.."}));
}

TEST_F(TextStyle, SizeTwoMakesEveryPixelOfTheCellATwoByTwoBlock) {
  LCDsetTextSize(2);
  PixelWrites writes;
  ExtentReports extents;
  LCDdrawchar(1, 1, 'A');
  // The view starts one pixel before the cell and ends one after it, so the blank border shows
  // that nothing outside columns 1-12 and rows 1-16 was written.
  EXPECT_EQ(writes.picture(0, 0, 14, 18), picture({
                                              "              ",
                                              " ....##...... ",
                                              " ....##...... ",
                                              " ..##..##.... ",
                                              " ..##..##.... ",
                                              " ##......##.. ",
                                              " ##......##.. ",
                                              " ##......##.. ",
                                              " ##......##.. ",
                                              " ##########.. ",
                                              " ##########.. ",
                                              " ##......##.. ",
                                              " ##......##.. ",
                                              " ##......##.. ",
                                              " ##......##.. ",
                                              " ............ ",
                                              " ............ ",
                                              "              ",
                                          }));
  // The picture shows all 192 pixels of the cell written, so a count of exactly 192 also means
  // that none was written twice.
  EXPECT_EQ(writes.writes().size(), 12u * 16u);
  // The right edge is the last column, 1 + 12 - 1 = 12, but the bottom is one past the last row, 1
  // + 16 = 17.
  EXPECT_EQ(extents.reports(), (std::vector<Extent>{{1, 1, 12, 17}}));
}

TEST_F(TextStyle, ScaledCellsAreRefusedWhereTheyWouldCrossTheRightEdge) {
  struct Case {
    // The value is 84 - 6 * size: at size 3 a cell is 18 columns wide and 84 - 18 = 66.
    uint8_t size, last_x;  // the last column at which a whole cell fits
  };
  for (const Case c : {Case{1, 78}, Case{2, 72}, Case{3, 66}, Case{4, 60}}) {
    SCOPED_TRACE(testing::Message() << "size " << int(c.size));
    LCDsetTextSize(c.size);
    // A new recorder for each size, as the four draws below must add up to a single report.
    ExtentReports extents;
    LCDdrawchar(c.last_x, 0, 'W');
    LCDdrawchar(uint8_t(c.last_x + 1), 0, 'W');
    // The sum must not be taken in 8 bits: at size 2 the last column would be 250 + 11 = 261,
    // which wraps to 5 and would look as if it fitted.
    LCDdrawchar(250, 0, 'W');
    // Row 48 is the first one below the panel, so the cell has no visible row at any size.
    LCDdrawchar(0, 48, 'W');
    // Only the first draw reports. Its right edge is column 83 at every size, for example 60 + 24
    // - 1 at size 4.
    EXPECT_EQ(extents.reports(), (std::vector<Extent>{{c.last_x, 0, 83, uint8_t(8 * c.size)}}));
  }
}

TEST_F(TextStyle, ALargeCellNearTheBottomIsClipped) {
  LCDsetTextSize(4);
  // On a dark buffer the light background of the cell shows up; on a clear one a cell that was
  // never drawn would look the same.
  fill_buffer(0xFF);
  LCDdrawchar(0, 40, '-');  // rows 40-47 are the cell's rows 0-7 of 32
  // The minus sign's bar is in the glyph's row 3, which lies below the panel:
  // only light background shows, and nothing wraps round to the top.
  EXPECT_EQ(buffer_picture(0, 38, 26, 10), picture({
                                               "##########################",
                                               "##########################",
                                               "........................##",
                                               "........................##",
                                               "........................##",
                                               "........................##",
                                               "........................##",
                                               "........................##",
                                               "........................##",
                                               "........................##",
                                           }));
  // Row 48 of the cell's background would land here if rows wrapped by the panel's height, and
  // would clear the first 24 columns.
  EXPECT_EQ(buffer_picture(0, 0, 26, 1), picture({"##########################"}));
}

TEST_F(TextStyle, TheCursorMovesByTheScaledCell) {
  // The fields cells and end are the expected origins, in drawing order, and the expected cursor
  // after the last character.
  struct Case {
    uint8_t size;
    Position start;
    const char *text;
    std::vector<Position> cells;
    Position end;
  };
  // A cell counts as drawn when its top row is on the panel, even if it is clipped: in the last
  // case the '4' at row 32 would reach row 63.
  const Case cases[] = {
      // Seven cells of 12 columns fill a line; the eighth starts the next
      // line 16 rows down.
      {2,
       {0, 0},
       "ABCDEFGH",
       {{0, 0}, {12, 0}, {24, 0}, {36, 0}, {48, 0}, {60, 0}, {72, 0}, {0, 16}},
       {12, 16}},
      // A newline goes down by the cell's height and back to column 0.
      {3, {30, 0}, "A\nB", {{30, 0}, {0, 24}}, {18, 24}},
      // Four cells of 18 columns; the wrap past row 47 goes back to row 0.
      {3, {0, 24}, "ABCDE", {{0, 24}, {18, 24}, {36, 24}, {54, 24}, {0, 0}}, {18, 0}},
      // Three cells of 24 columns at size 4; a carriage return does nothing.
      {4, {0, 0}, "12\r34", {{0, 0}, {24, 0}, {48, 0}, {0, 32}}, {24, 32}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << int(c.size) << ": " << c.text);
    LCDsetTextSize(c.size);
    ExtentReports extents;
    // The string operation places the cursor itself, so no case depends on where the one before
    // left it.
    LCDdrawstring(uint8_t(c.start.first), uint8_t(c.start.second), c.text);
    EXPECT_EQ(origins(extents), c.cells);
    EXPECT_EQ(cursor(), c.end);
  }
}

TEST_F(TextStyle, SizeIsHeldToOneToFour) {
  // Values out of range go to the nearest limit: 0 becomes 1, while 5 and 255 become 4. The pairs
  // hold ints so that a failure prints the given size as a number, not as a character.
  for (auto [given, kept] : {std::pair<int, int>{0, 1}, {1, 1}, {3, 3}, {4, 4}, {5, 4}, {255, 4}}) {
    LCDsetTextSize(uint8_t(given));
    EXPECT_EQ(text_state().textsize, kept) << given;
  }
}

TEST_F(TextStyle, BackToSizeOneAndColourOneTextIsAsBefore) {
  LCDsetTextSize(3);
  LCDsetTextColor(0);
  LCDdrawstring(0, 0, "Big");
  LCDsetTextSize(1);
  LCDsetTextColor(1);
  // Removes the large light-on-dark text, so that the picture at the end shows the second string
  // alone.
  LCDclear();
  // Made after the first string and the clear, so the count below covers just the 16 letters.
  PixelWrites writes;
  LCDdrawstring(5, 3, "ABCDEFGHIJKLMNOP");
  // The 16 letters land where they always have: 13 on the first line, then
  // three from column 0, 8 rows down.
  EXPECT_EQ(writes.writes().size(), 16u * 48u);
  // The 13th letter is at column 5 + 12 * 6 = 77. The next would start at 83, past 78, so the line
  // wraps to (0, 11), and three more letters end at column 18.
  EXPECT_EQ(cursor(), Position(18, 11));
  EXPECT_EQ(buffer_picture(5, 3, 6, 8), picture({
                                            "..#...",
                                            ".#.#..",
                                            "#...#.",
                                            "#...#.",
                                            "#####.",
                                            "#...#.",
                                            "#...#.",
                                            "......",
                                        }));
}

TEST_F(TextStyle, LightOnDarkLargeTextForAHighlight) {
  LCDsetTextSize(2);
  LCDsetTextColor(0);
  LCDdrawstring(0, 0, "-");
  // The bar is the glyph's row 3, columns 0-4, so at size 2 it takes rows 6-7 and columns 0-9. The
  // spacing columns 10-11 stay dark beside it, and column 12 is outside the cell.
  EXPECT_EQ(buffer_picture(0, 0, 13, 16), picture({
                                              "############.",
                                              "############.",
                                              "############.",
                                              "############.",
                                              "############.",
                                              "############.",
                                              "..........##.",
                                              "..........##.",
                                              "############.",
                                              "############.",
                                              "############.",
                                              "############.",
                                              "############.",
                                              "############.",
                                              "############.",
                                              "############.",
                                          }));
  EXPECT_EQ(cursor(), Position(12, 0));
}

}  // namespace
}  // namespace pcd8544::test
