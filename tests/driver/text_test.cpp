// Character cells and the text cursor: what LCDdrawchar() writes and
// reports, and where LCDwrite() and the string operations put each character.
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

// Its glyph is dark in columns 0-4 over all eight rows, unlike a letter such as 'A' with its light
// bottom row, so a picture shows exactly which rows of the cell arrived.
constexpr uint8_t kFullBlock = 218;

// The origins of the cells drawn, in order, from the pixel writes. A drawn
// cell is 48 writes: the glyph's columns 0-4 top to bottom, then column 5,
// each coordinate in 8 bits; anything else fails the test.
std::vector<Position> cells_drawn(const PixelWrites &w) {
  // This holds for size 1 only, since a larger cell has more than 48 writes. A cell clipped at the
  // bottom still counts as whole, because its rows below the panel go to the pixel writer as well.
  const auto &all = w.writes();
  // The check does not end the function, so the loop below stops at the last full group of 48 and
  // never reads past the end.
  EXPECT_EQ(all.size() % 48, 0u) << "a partial cell was written";
  std::vector<Position> cells;
  for (size_t first = 0; first + 48 <= all.size(); first += 48) {
    // The first write of a group is taken as the cell's origin, and the other 47 are checked
    // against it.
    const uint8_t x = all[first].x, y = all[first].y;
    for (size_t k = 0; k < 48; k++) {
      // k / 8 is the column and k % 8 the row: write 8 is the top of column 1, and write 47 is
      // column 5, row 7.
      EXPECT_EQ(all[first + k].x, static_cast<uint8_t>(x + k / 8)) << "write " << first + k;
      EXPECT_EQ(all[first + k].y, static_cast<uint8_t>(y + k % 8)) << "write " << first + k;
    }
    cells.emplace_back(x, y);
  }
  return cells;
}

class TextTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // Gives text size 1 and dark ink, on which the 48-write cells and the 6-column steps in these
    // tests depend.
    as_after_init();
  }
  static Position cursor() { return {text_state().cursor_x, text_state().cursor_y}; }
};

// ---- The cell -------------------------------------------------------------

TEST_F(TextTest, CellWritesGlyphAndBackgroundAndNothingElse) {
  PixelWrites writes;
  ExtentReports extents;
  LCDdrawchar(0, 0, 'A');
  // The view is one column and one row larger than the cell; the blanks there are pixels that were
  // not written.
  EXPECT_EQ(writes.picture(0, 0, 7, 9), picture({
                                            "..#... ",
                                            ".#.#.. ",
                                            "#...#. ",
                                            "#...#. ",
                                            "#####. ",
                                            "#...#. ",
                                            "#...#. ",
                                            "...... ",
                                            "       ",
                                        }));
  // The right edge, 5, is the cell's last column, while the bottom, 8, is one past its last row.
  EXPECT_EQ(extents.reports(), (std::vector<Extent>{{0, 0, 5, 8}}));
  EXPECT_EQ(cursor(), Position(0, 0)) << "drawing a cell moved the cursor";
}

TEST_F(TextTest, CellIsOpaqueOverADarkBuffer) {
  fill_buffer(0xFF);
  // Rows 9-15 lie in bank 1 and row 16 in bank 2, so the glyph's columns have to be split between
  // two bytes of the buffer.
  LCDdrawchar(10, 9, 'A');  // across the boundary of banks 1 and 2
  EXPECT_EQ(buffer_picture(9, 8, 8, 10), picture({
                                             "########",
                                             "#..#...#",
                                             "#.#.#..#",
                                             "##...#.#",
                                             "##...#.#",
                                             "######.#",
                                             "##...#.#",
                                             "##...#.#",
                                             "#......#",
                                             "########",
                                         }));
  // Only the cell's 48 pixels were cleared or kept.
  int light = 0;
  // Goes over the whole buffer, so a pixel cleared far from the cell, outside the picture above,
  // is counted too.
  for (uint8_t byte : pcd8544_buffer)
    for (int bit = 0; bit < 8; bit++) light += !(byte >> bit & 1);
  // The 'A' has 1 + 2 + 2 + 2 + 5 + 2 + 2 = 16 dark pixels, which leaves 32 light ones in the
  // cell.
  EXPECT_EQ(light, 48 - 16);
}

TEST_F(TextTest, CellAtColumn78FillsTheRightEdge) {
  ExtentReports extents;
  // 78 + 5 = 83 is the panel's last column, so this is the last place at which a whole cell fits.
  LCDdrawchar(78, 5, kFullBlock);
  EXPECT_EQ(buffer_picture(76, 5, 8, 8), picture({"..#####.", "..#####.", "..#####.", "..#####.",
                                                  "..#####.", "..#####.", "..#####.", "..#####."}));
  EXPECT_EQ(extents.reports(), (std::vector<Extent>{{78, 5, 83, 13}}));
}

TEST_F(TextTest, CellThatWouldCrossTheRightEdgeIsNotDrawn) {
  // x + 5 is taken without wrapping: from 251 on it would wrap to 0-4.
  for (int x : {79, 80, 83, 84, 200, 250, 251, 253, 255}) {
    PixelWrites writes;
    ExtentReports extents;
    // Row 8 is well inside the panel, so the column alone decides that the cell is refused.
    LCDdrawchar(static_cast<uint8_t>(x), 8, kFullBlock);
    EXPECT_TRUE(writes.writes().empty()) << "x " << x;
    // A refused cell must not report an extent either, or an area that did not change would be
    // marked as drawn.
    EXPECT_TRUE(extents.reports().empty()) << "x " << x;
  }
}

TEST_F(TextTest, CellStartingAtRows41To47IsClippedAtTheBottom) {
  // A cell has eight rows, so 41 is the first start that passes the bottom: 41 + 7 = 48.
  for (int y = 41; y <= 47; y++) {
    // Clears what the previous start row drew, which would otherwise show above the new cell.
    fill_buffer(0x00);
    PixelWrites writes;
    ExtentReports extents;
    LCDdrawchar(0, static_cast<uint8_t>(y), kFullBlock);

    std::string expected;
    // From row y down the block shows in columns 0-4. Column 5 is the cell's light spacing and
    // column 6 lies outside it.
    for (int row = 40; row < 48; row++) expected += row >= y ? "#####..\n" : ".......\n";
    EXPECT_EQ(buffer_picture(0, 40, 7, 8), expected) << "y " << y;
    EXPECT_EQ(writes.writes().size(), 48u) << "every pixel goes to the pixel writer, y " << y;
    // The bottom of the report is not clipped to the panel: for y 47 it is 55.
    EXPECT_EQ(extents.reports(),
              (std::vector<Extent>{{0, static_cast<uint8_t>(y), 5, static_cast<uint8_t>(y + 8)}}))
        << "y " << y;
  }
}

TEST_F(TextTest, SmallGAtRow44ShowsItsTopFourRows) {
  ExtentReports extents;
  LCDdrawchar(0, 44, 'g');
  // The glyph's first two rows are empty, so of the four rows on the panel, 44-47, only the last
  // two have ink.
  EXPECT_EQ(buffer_picture(0, 40, 6, 8), picture({
                                             "......",
                                             "......",
                                             "......",
                                             "......",
                                             "......",
                                             "......",
                                             ".###..",
                                             "#..##.",
                                         }));
  EXPECT_EQ(extents.reports(), (std::vector<Extent>{{0, 44, 5, 52}}));
}

TEST_F(TextTest, CellStartingBelowThePanelIsNotDrawn) {
  // 48 is the first row below the panel. From 255 the cell's later rows would wrap in 8 bits to
  // 0-6, so the start row has to be tested before any is drawn.
  for (int y : {48, 100, 255}) {
    PixelWrites writes;
    ExtentReports extents;
    LCDdrawchar(0, static_cast<uint8_t>(y), 'A');
    EXPECT_TRUE(writes.writes().empty()) << "y " << y;
    EXPECT_TRUE(extents.reports().empty()) << "y " << y;
  }
}

TEST_F(TextTest, Code255DrawsABlankCell) {
  fill_buffer(0xFF);
  PixelWrites writes;
  LCDdrawchar(0, 0, 255);
  // The pixels are '.', not blanks, so the cell is really written with light pixels and not
  // skipped.
  EXPECT_EQ(writes.picture(0, 0, 6, 8), picture({"......", "......", "......", "......", "......",
                                                 "......", "......", "......"}));
}

// ---- The cursor -----------------------------------------------------------

// How a case's bytes reach the driver.
enum class Path { kWrite, kString, kStringP };

// One case serves all three paths, so bytes cannot hold code 0, which would end the string
// operations early; that code has a test of its own below.
struct CursorCase {
  const char *what;
  Position start;
  std::string bytes;
  std::vector<Position> cells;  // where characters are drawn, in order
  Position end;                 // the cursor afterwards
};

// Stands for "no cell drawn" in the table below, and has to be defined before it.
const std::vector<Position> kNone;

// The cases fit one rule. A character is drawn if its column is at most 78 and its row at most 47.
// Drawn or not, the column then grows by 6 in 8 bits; past 78 it becomes 0 and the row grows by 8,
// and a row past 47 becomes 0. So 249 gives 255 and wraps the line, but 252 gives 258, that is 2,
// and stays on its row. A newline adds 8 to the row in 8 bits without the check against 47.
const CursorCase kCursorCases[] = {
    {"14 characters fill a line, then the cursor is on the next",
     {0, 1},
     "ABCDEFGHIJKLMN",
     {{0, 1},
      {6, 1},
      {12, 1},
      {18, 1},
      {24, 1},
      {30, 1},
      {36, 1},
      {42, 1},
      {48, 1},
      {54, 1},
      {60, 1},
      {66, 1},
      {72, 1},
      {78, 1}},
     {0, 9}},
    {"line wrap after the cell at column 78", {72, 0}, "ABC", {{72, 0}, {78, 0}, {0, 8}}, {6, 8}},
    {"16 letters from (5, 3): 13 on the first line, the rest from column 0",
     {5, 3},
     "ABCDEFGHIJKLMNOP",
     {{5, 3},
      {11, 3},
      {17, 3},
      {23, 3},
      {29, 3},
      {35, 3},
      {41, 3},
      {47, 3},
      {53, 3},
      {59, 3},
      {65, 3},
      {71, 3},
      {77, 3},
      {0, 11},
      {6, 11},
      {12, 11}},
     {18, 11}},
    {"newline, carriage return",
     {5, 3},
     "Hi\nyo\r!",
     {{5, 3}, {11, 3}, {0, 11}, {6, 11}, {12, 11}},
     {18, 11}},
    {"newline to row 40 draws the next line whole", {30, 32}, "\nA", {{0, 40}}, {6, 40}},
    {"newline wraps in 8 bits and is not held to the panel", {50, 250}, "\n", kNone, {0, 2}},
    {"carriage return does nothing", {30, 20}, "\r", kNone, {30, 20}},
    {"carriage return and newline act as the newline", {30, 20}, "\r\nA", {{0, 28}}, {6, 28}},
    {"after a newline past row 47 one character is lost", {30, 40}, "\nAB", {{6, 0}}, {12, 0}},
    {"wrap from the last line goes to row 0", {78, 40}, "AB", {{78, 40}, {0, 0}}, {6, 0}},
    {"wrap to row 44 draws the next line clipped", {78, 36}, "AB", {{78, 36}, {0, 44}}, {6, 44}},
    {"a character at column 79 is lost and wraps the line", {79, 16}, "A", kNone, {0, 24}},
    {"a character at column 200 is lost and wraps the line", {200, 8}, "A", kNone, {0, 16}},
    {"a character at column 249 is lost and wraps the line", {249, 8}, "A", kNone, {0, 16}},
    {"a character at column 250 is lost, the column wraps to 0", {250, 8}, "AB", {{0, 8}}, {6, 8}},
    {"a character at column 252 is lost, the column wraps to 2", {252, 8}, "A", kNone, {2, 8}},
    {"a character at column 255 is lost, the column wraps to 5", {255, 8}, "A", kNone, {5, 8}},
    {"a character at row 100 is lost, the cursor goes to row 0", {0, 100}, "AB", {{6, 0}}, {12, 0}},
    {"placing the cursor draws nothing and checks no range", {200, 99}, "", kNone, {200, 99}},
};

void run(Path path, const CursorCase &c) {
  const auto x = static_cast<uint8_t>(c.start.first), y = static_cast<uint8_t>(c.start.second);
  switch (path) {
    case Path::kWrite:
      // LCDwrite() takes no position, so the cursor is set first; the two string operations are
      // given theirs as arguments.
      LCDsetCursor(x, y);
      for (char byte : c.bytes) LCDwrite(static_cast<uint8_t>(byte));
      break;
    case Path::kString:
      LCDdrawstring(x, y, c.bytes.c_str());
      break;
    case Path::kStringP:
      LCDdrawstring_P(x, y, c.bytes.c_str());
      break;
  }
}

TEST_F(TextTest, CursorPlacesEveryCharacter) {
  for (Path path : {Path::kWrite, Path::kString, Path::kStringP}) {
    for (const auto &c : kCursorCases) {
      SCOPED_TRACE(std::string(c.what) + (path == Path::kWrite    ? " (LCDwrite)"
                                          : path == Path::kString ? " (LCDdrawstring)"
                                                                  : " (LCDdrawstring_P)"));
      // SetUp() runs once per test, not once per case, so the state is reset here. The reset
      // leaves text size 0, and as_after_init() must follow it to bring back size 1.
      pcd8544_probe_reset();
      as_after_init();
      PixelWrites writes;
      run(path, c);
      // These checks do not stop the loop, so every case runs on each path, and the trace names
      // the one that failed.
      EXPECT_EQ(cells_drawn(writes), c.cells);
      EXPECT_EQ(cursor(), c.end);
    }
  }
}

TEST_F(TextTest, CodeZeroThroughLCDwriteDrawsABlankCell) {
  fill_buffer(0xFF);
  PixelWrites writes;
  // Goes through LCDwrite() because a C string ends at code 0 and could not carry it.
  LCDwrite(0);
  EXPECT_EQ(cells_drawn(writes), (std::vector<Position>{{0, 0}}));
  EXPECT_EQ(buffer_picture(0, 0, 7, 8), picture({"......#", "......#", "......#", "......#",
                                                 "......#", "......#", "......#", "......#"}));
  // Code 0 counts as a character, not as a control code like the newline, so the cursor moves on
  // by a cell.
  EXPECT_EQ(cursor(), Position(6, 0));
}

// ---- Before LCDInit ---------------------------------------------------------

TEST_F(TextTest, BeforeInitTextIsLightOnDarkAndTheCursorStays) {
  // Undoes the as_after_init() of SetUp().
  pcd8544_probe_reset();  // text size 0, text colour 0, as at program start
  LCDwrite('A');
  // Size 0 still draws a cell of normal size, and colour 0 makes it light on dark.
  EXPECT_EQ(buffer_picture(0, 0, 7, 8), picture({
                                            "##.###.",
                                            "#.#.##.",
                                            ".###.#.",
                                            ".###.#.",
                                            ".....#.",
                                            ".###.#.",
                                            ".###.#.",
                                            "######.",
                                        }));
  // The step is 6 columns times the text size, which is 0 here, so a second character would be
  // drawn over the first.
  EXPECT_EQ(cursor(), Position(0, 0));

  LCDsetCursor(30, 20);
  LCDwrite('\n');
  EXPECT_EQ(cursor(), Position(0, 20)) << "a newline only returns to column 0";

  // Column 80 is already past the last one for a cell, so the line wraps although the step is 0:
  // the row goes from 20 to 28.
  LCDsetCursor(80, 20);
  LCDwrite('A');
  EXPECT_EQ(cursor(), Position(0, 28)) << "past column 78 the line still wraps by 8 rows";
}

}  // namespace
}  // namespace pcd8544::test
