// Lines and rectangles: the pixels each one writes, in what order, what it
// reports, and how it behaves off the panel and past 255.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "line_oracle.h"

namespace pcd8544::test {
namespace {

using Extent = std::array<uint8_t, 4>;

std::string to_string(const std::vector<Point> &points) {
  std::string out;
  // Appended piece by piece: GCC 12 at -O3 misreports "literal" + string
  // under -Wrestrict.
  for (const auto &p : points) {
    out += '(';
    out += std::to_string(p.x);
    out += ',';
    out += std::to_string(p.y);
    out += ')';
  }
  return out;
}

std::vector<Point> points_of(const PixelWrites &writes) {
  std::vector<Point> out;
  for (const auto &w : writes.writes()) out.push_back({w.x, w.y});
  return out;
}

std::vector<Point> line_points(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1) {
  PixelWrites writes;
  LCDdrawline(x0, y0, x1, y1, 1);
  return points_of(writes);
}

int dark_pixel_count() {
  int n = 0;
  for (uint8_t byte : pcd8544_buffer) n += __builtin_popcount(byte);
  return n;
}

class LineTest : public DriverTest {};

struct LineCase {
  uint8_t x0, y0, x1, y1;
  std::vector<Point> pixels;  // in the order written
};

TEST_F(LineTest, DrawsTheExpectedPixelsInWalkOrderFromEitherEnd) {
  const std::vector<LineCase> cases = {
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
      {7, 7, 7, 7, {{7, 7}}},
      // Rising to the right: the row steps up.
      {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
      {2, 9, 6, 9, {{2, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}}},
      {9, 2, 9, 5, {{9, 2}, {9, 3}, {9, 4}, {9, 5}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("line " + to_string({{c.x0, c.y0}, {c.x1, c.y1}}));
    EXPECT_EQ(to_string(line_points(c.x0, c.y0, c.x1, c.y1)), to_string(c.pixels));
    EXPECT_EQ(to_string(line_points(c.x1, c.y1, c.x0, c.y0)), to_string(c.pixels));
  }
}

TEST_F(LineTest, StatusRuleSetsOneBitAcrossBankOne) {
  LCDdrawline(0, 10, 83, 10, 1);
  for (int i = 0; i < LCDWIDTH * LCDBANKS; i++) {
    EXPECT_EQ(pcd8544_buffer[i], (i >= 84 && i <= 167) ? 0x04 : 0x00) << "byte " << i;
  }
}

TEST_F(LineTest, ShallowLinePicture) {
  LCDdrawline(1, 1, 10, 4, 1);
  EXPECT_EQ(buffer_picture(0, 0, 12, 6), picture({
                                             "............",
                                             ".##.........",
                                             "...###......",
                                             "......###...",
                                             ".........##.",
                                             "............",
                                         }));
}

// Random lines with both ends on the panel: every one is the Bresenham line
// (both ends, one pixel per step of the longer axis, nearest the true line),
// and is written the same from either end.
TEST_F(LineTest, RandomPanelLinesAreBresenhamLines) {
  std::mt19937 rng(5110);
  std::uniform_int_distribution<int> col(0, LCDWIDTH - 1), row(0, LCDHEIGHT - 1);
  for (int n = 0; n < 2000; n++) {
    const auto x0 = static_cast<uint8_t>(col(rng)), x1 = static_cast<uint8_t>(col(rng));
    const auto y0 = static_cast<uint8_t>(row(rng)), y1 = static_cast<uint8_t>(row(rng));
    const auto forward = line_points(x0, y0, x1, y1);
    const auto expected = true_line(x0, y0, x1, y1);
    ASSERT_EQ(to_string(forward), to_string(expected))
        << "line " << int(x0) << "," << int(y0) << " - " << int(x1) << "," << int(y1);
    ASSERT_EQ(forward.size(),
              static_cast<size_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1));
    ASSERT_NE(std::find(forward.begin(), forward.end(), Point{x0, y0}), forward.end());
    ASSERT_NE(std::find(forward.begin(), forward.end(), Point{x1, y1}), forward.end());
    ASSERT_EQ(to_string(line_points(x1, y1, x0, y0)), to_string(forward));
  }
}

// A run above 128 is only possible with an end off the panel. The working
// values are wide enough that these are still the true Bresenham lines.
TEST_F(LineTest, LongRunsOffThePanelAreStillTrueLines) {
  std::mt19937 rng(84048);
  std::uniform_int_distribution<int> any(0, 255);
  int long_runs = 0;
  while (long_runs < 500) {
    const auto x0 = static_cast<uint8_t>(any(rng)), x1 = static_cast<uint8_t>(any(rng));
    const auto y0 = static_cast<uint8_t>(any(rng)), y1 = static_cast<uint8_t>(any(rng));
    if (std::max(std::abs(x1 - x0), std::abs(y1 - y0)) <= 128) continue;
    long_runs++;
    ASSERT_EQ(to_string(line_points(x0, y0, x1, y1)), to_string(true_line(x0, y0, x1, y1)))
        << "line " << int(x0) << "," << int(y0) << " - " << int(x1) << "," << int(y1);
  }
}

// (0, 0) - (200, 150): an 8-bit error term would overflow on the third step
// and bend this line. On the panel it must keep the slope 3/4.
TEST_F(LineTest, LongLineIsStraightOnThePanel) {
  LCDdrawline(0, 0, 200, 150, 1);
  for (int x = 0; x < LCDWIDTH; x++) {
    for (int y = 0; y < LCDHEIGHT; y++) {
      const int nearest = (3 * x + 1) / 4;  // the row nearest 3x/4, a tie to the row above
      EXPECT_EQ(LCDgetPixel(x, y), y == nearest ? 1 : 0) << x << "," << y;
    }
  }
}

TEST_F(LineTest, EndpointsAreUnsignedAndTheWalkEndsPast255) {
  {
    PixelWrites writes;
    LCDdrawline(250, 20, 10, 20, 1);
    ASSERT_EQ(writes.writes().size(), 241u);
    EXPECT_EQ(writes.writes().front(), (PixelWrites::Write{10, 20, 1}));
    EXPECT_EQ(writes.writes().back(), (PixelWrites::Write{250, 20, 1}));
  }
  for (int x = 0; x < LCDWIDTH; x++) EXPECT_EQ(LCDgetPixel(x, 20), x >= 10 ? 1 : 0) << x;
  EXPECT_EQ(dark_pixel_count(), 74);

  fill_buffer(0);
  const struct {
    uint8_t x0, y0, x1, y1;
    size_t visits;
  } off_panel[] = {
      {200, 5, 255, 5, 56},     // ends after column 255
      {5, 255, 5, 200, 56},     // steep, the same along rows
      {255, 255, 255, 255, 1},  // a point at the far corner
      {0, 255, 255, 255, 256},  // every column, in a row below the panel
  };
  for (const auto &c : off_panel) {
    PixelWrites writes;
    LCDdrawline(c.x0, c.y0, c.x1, c.y1, 1);
    EXPECT_EQ(writes.writes().size(), c.visits) << int(c.x0) << "," << int(c.y0);
  }
  EXPECT_EQ(dark_pixel_count(), 0);

  // A diagonal across the whole 8-bit plane shows on the panel from the
  // corner down to the last row.
  LCDdrawline(0, 0, 255, 255, 1);
  EXPECT_EQ(dark_pixel_count(), LCDHEIGHT);
  for (int i = 0; i < LCDHEIGHT; i++) EXPECT_EQ(LCDgetPixel(i, i), 1) << i;
}

TEST_F(LineTest, ReportsTheEndpointsAfterTheExchanges) {
  const struct {
    uint8_t x0, y0, x1, y1;
    Extent report;
  } cases[] = {
      {0, 0, 4, 1, {0, 0, 4, 1}}, {4, 1, 0, 0, {0, 0, 4, 1}},
      {0, 0, 1, 4, {0, 0, 4, 1}}, {1, 4, 0, 0, {0, 0, 4, 1}},  // steep: axes exchanged
      {3, 9, 5, 2, {2, 5, 9, 3}}, {250, 20, 10, 20, {10, 20, 250, 20}},
      {0, 3, 3, 0, {0, 3, 3, 0}}, {6, 6, 6, 6, {6, 6, 6, 6}},
  };
  for (const auto &c : cases) {
    ExtentReports reports;
    LCDdrawline(c.x0, c.y0, c.x1, c.y1, 1);
    EXPECT_EQ(reports.reports(), std::vector<Extent>{c.report})
        << int(c.x0) << "," << int(c.y0) << " - " << int(c.x1) << "," << int(c.y1);
  }
}

// ---- Rectangles -----------------------------------------------------------

class RectTest : public DriverTest {};

TEST_F(RectTest, OutlineOfThePanelIsItsBorder) {
  LCDdrawrect(0, 0, 84, 48, 1);
  std::vector<std::string> rows(48, "#" + std::string(82, '.') + "#");
  rows.front() = rows.back() = std::string(84, '#');
  std::string expected;
  for (const auto &r : rows) expected += r + '\n';
  EXPECT_EQ(buffer_picture(), expected);
}

TEST_F(RectTest, FillOfThePanelSetsAndClearsEveryByte) {
  LCDfillrect(0, 0, 84, 48, 1);
  for (uint8_t byte : pcd8544_buffer) ASSERT_EQ(byte, 0xFF);
  LCDfillrect(0, 0, 84, 48, 0);
  for (uint8_t byte : pcd8544_buffer) ASSERT_EQ(byte, 0x00);
}

TEST_F(RectTest, SmallRectangles) {
  LCDdrawrect(1, 1, 5, 4, 1);
  LCDfillrect(8, 1, 3, 4, 1);
  EXPECT_EQ(buffer_picture(0, 0, 12, 6), picture({
                                             "............",
                                             ".#####..###.",
                                             ".#...#..###.",
                                             ".#...#..###.",
                                             ".#####..###.",
                                             "............",
                                         }));
}

TEST_F(RectTest, PastColumn255TheyWrapToTheLeftEdge) {
  LCDfillrect(250, 0, 10, 2, 1);
  EXPECT_EQ(buffer_picture(0, 0, 6, 3), picture({
                                            "####..",
                                            "####..",
                                            "......",
                                        }));
  EXPECT_EQ(dark_pixel_count(), 8);

  fill_buffer(0);
  LCDdrawrect(250, 0, 10, 5, 1);
  EXPECT_EQ(buffer_picture(0, 0, 6, 6), picture({
                                            "####..",
                                            "...#..",
                                            "...#..",
                                            "...#..",
                                            "####..",
                                            "......",
                                        }));
  EXPECT_EQ(dark_pixel_count(), 11);

  // The same past row 255, at the top edge.
  fill_buffer(0);
  LCDdrawrect(2, 253, 4, 6, 1);
  LCDfillrect(8, 254, 2, 4, 1);
  EXPECT_EQ(buffer_picture(0, 0, 11, 4), picture({
                                             "..#..#..##.",
                                             "..#..#..##.",
                                             "..####.....",
                                             "...........",
                                         }));
  EXPECT_EQ(dark_pixel_count(), 12);
}

TEST_F(RectTest, ZeroSizesDrawNothingButReport) {
  const struct {
    uint8_t x, y, w, h;
  } cases[] = {{5, 6, 0, 4}, {5, 6, 4, 0}, {5, 6, 0, 0}, {0, 0, 0, 48}, {250, 250, 0, 255}};
  for (const auto &c : cases) {
    for (auto draw : {&LCDdrawrect, &LCDfillrect}) {
      PixelWrites writes;
      ExtentReports reports;
      draw(c.x, c.y, c.w, c.h, 1);
      EXPECT_TRUE(writes.writes().empty()) << int(c.w) << "x" << int(c.h);
      const Extent report = {c.x, c.y, static_cast<uint8_t>(c.x + c.w),
                             static_cast<uint8_t>(c.y + c.h)};
      EXPECT_EQ(reports.reports(), std::vector<Extent>{report});
    }
  }
}

// With a side of 1 or 2 there is no inside: outline and fill are the same
// pixels. A side of 1 is a line, 1 x 1 a single pixel.
TEST_F(RectTest, ThinRectanglesOutlineEqualsFill) {
  const struct {
    uint8_t w, h;
    std::string pic;
  } cases[] = {
      {1, 3, picture({"...", ".#.", ".#.", ".#.", "..."})},
      {3, 1, picture({".....", ".###.", "....."})},
      {1, 1, picture({"...", ".#.", "..."})},
      {2, 2, picture({"....", ".##.", ".##.", "...."})},
  };
  for (const auto &c : cases) {
    for (auto draw : {&LCDdrawrect, &LCDfillrect}) {
      fill_buffer(0);
      draw(1, 1, c.w, c.h, 1);
      EXPECT_EQ(buffer_picture(0, 0, c.w + 2, c.h + 2), c.pic) << int(c.w) << "x" << int(c.h);
      EXPECT_EQ(dark_pixel_count(), c.w * c.h);
    }
  }
}

// The walks: the fill goes column by column; the outline draws the top and
// bottom edges column by column, then the sides row by row (corners twice).
TEST_F(RectTest, WalkOrderAndReport) {
  {
    PixelWrites writes;
    ExtentReports reports;
    LCDfillrect(1, 2, 2, 3, 1);
    EXPECT_EQ(to_string(points_of(writes)), "(1,2)(1,3)(1,4)(2,2)(2,3)(2,4)");
    EXPECT_EQ(reports.reports(), (std::vector<Extent>{{1, 2, 3, 5}}));
  }
  {
    PixelWrites writes;
    ExtentReports reports;
    LCDdrawrect(1, 2, 3, 2, 1);
    EXPECT_EQ(to_string(points_of(writes)), "(1,2)(1,3)(2,2)(2,3)(3,2)(3,3)(1,2)(3,2)(1,3)(3,3)");
    EXPECT_EQ(reports.reports(), (std::vector<Extent>{{1, 2, 4, 4}}));
  }
  ExtentReports reports;
  LCDfillrect(250, 0, 10, 2, 1);
  LCDdrawrect(0, 0, 84, 48, 1);
  LCDdrawrect(200, 200, 100, 100, 1);
  EXPECT_EQ(reports.reports(),
            (std::vector<Extent>{{250, 0, 4, 2}, {0, 0, 84, 48}, {200, 200, 44, 44}}));
}

}  // namespace
}  // namespace pcd8544::test
