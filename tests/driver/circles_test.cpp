// Circles and discs: small radii as pictures, clipping at every edge, the
// disc against the outline, and large radii traced as true circles.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "pixel_sets.h"

namespace pcd8544::test {
namespace {

using Extent = std::array<uint8_t, 4>;
using Draw = void (*)(uint8_t, uint8_t, uint8_t, uint8_t);
using Buffer = std::array<uint8_t, LCDWIDTH * LCDBANKS>;

struct Shape {
  const char *name;
  Draw draw;
};
const Shape kShapes[] = {{"outline", &LCDdrawcircle}, {"disc", &LCDfillcircle}};

Buffer snapshot() {
  Buffer b;
  std::memcpy(b.data(), pcd8544_buffer, b.size());
  return b;
}

bool dark(const Buffer &b, int x, int y) {
  if (x < 0 || x >= LCDWIDTH || y < 0 || y >= LCDHEIGHT) return false;
  return (b[x + (y / 8) * LCDWIDTH] >> (y % 8)) & 1;
}

// The dark pixels' bounding box on the panel: left, top, right, bottom.
std::array<int, 4> dark_box() {
  std::array<int, 4> box = {LCDWIDTH, LCDHEIGHT, -1, -1};
  for (int x = 0; x < LCDWIDTH; x++) {
    for (int y = 0; y < LCDHEIGHT; y++) {
      if (!LCDgetPixel(x, y)) continue;
      box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
  }
  return box;
}

class CircleTest : public DriverTest {};

TEST_F(CircleTest, SmallRadii) {
  const struct {
    uint8_t r;
    std::string outline, disc;  // around (10, 10), seen from (7, 7)
  } cases[] = {
      {0, picture({"       ", "       ", "       ", "   #   ", "       ", "       ", "       "}),
       picture({"       ", "       ", "       ", "   #   ", "       ", "       ", "       "})},
      // The outline leaves the centre untouched.
      {1, picture({"       ", "       ", "   #   ", "  # #  ", "   #   ", "       ", "       "}),
       picture({"       ", "       ", "   #   ", "  ###  ", "   #   ", "       ", "       "})},
      {2, picture({"       ", "  ###  ", " #   # ", " #   # ", " #   # ", "  ###  ", "       "}),
       picture({"       ", "  ###  ", " ##### ", " ##### ", " ##### ", "  ###  ", "       "})},
  };
  for (const auto &c : cases) {
    for (const auto &shape : kShapes) {
      PixelWrites writes;
      shape.draw(10, 10, c.r, 1);
      EXPECT_EQ(writes.picture(7, 7, 7, 7), shape.draw == &LCDdrawcircle ? c.outline : c.disc)
          << shape.name << " r=" << int(c.r);
    }
  }
}

// The disc's spans: the centre column top to bottom, then per step the two
// pairs of mirrored columns, row by row from the top, right column first.
TEST_F(CircleTest, DiscSpanOrder) {
  PixelWrites writes;
  LCDfillcircle(10, 10, 1, 1);
  const std::vector<PixelWrites::Write> expected = {
      {10, 9, 1},  {10, 10, 1}, {10, 11, 1},  // centre span
      {11, 10, 1}, {9, 10, 1},                // x0 +- 1, row y0
      {10, 9, 1},  {10, 9, 1},  {10, 10, 1}, {10, 10, 1}, {10, 11, 1}, {10, 11, 1},  // x0 +- 0
  };
  EXPECT_EQ(writes.writes(), expected);
}

TEST_F(CircleTest, ReportsItsSquareModulo256) {
  const struct {
    uint8_t x0, y0, r;
    Extent report;
  } cases[] = {
      {41, 23, 23, {18, 0, 64, 46}},   {2, 24, 10, {248, 14, 12, 34}},
      {40, 250, 10, {30, 240, 50, 4}}, {41, 223, 200, {97, 23, 241, 167}},
      {5, 5, 0, {5, 5, 5, 5}},
  };
  for (const auto &c : cases) {
    for (const auto &shape : kShapes) {
      ExtentReports reports;
      shape.draw(c.x0, c.y0, c.r, 1);
      EXPECT_EQ(reports.reports(), std::vector<Extent>{c.report})
          << shape.name << " (" << int(c.x0) << "," << int(c.y0) << ") r=" << int(c.r);
    }
  }
}

TEST_F(CircleTest, CentredRadius23ReachesRowsZeroTo46) {
  for (const auto &shape : kShapes) {
    fill_buffer(0);
    shape.draw(41, 23, 23, 1);
    EXPECT_EQ(dark_box(), (std::array<int, 4>{18, 0, 64, 46})) << shape.name;
  }
}

// A circle crossing an edge shows exactly the part of the same circle that
// lies on the panel, clipped there, with nothing wrapped in at the opposite
// edge: the same as the circle drawn whole elsewhere, moved back.
TEST_F(CircleTest, ClippedAtEveryEdge) {
  const struct {
    const char *edge;
    uint8_t x0, y0, r;
    int dx, dy;  // moves the circle wholly onto the panel
  } cases[] = {
      {"top", 40, 3, 6, 0, 20},
      {"bottom", 40, 44, 6, 0, -20},
      {"left", 2, 24, 10, 30, 0},
      {"right", 80, 24, 10, -30, 0},
      {"centre row 250", 40, 250, 10, 0, 30},
      {"top left", 0, 0, 8, 20, 20},
      {"bottom right", 83, 47, 8, -20, -20},
  };
  for (const auto &c : cases) {
    for (const auto &shape : kShapes) {
      SCOPED_TRACE(std::string(shape.name) + " at the " + c.edge + " edge");
      fill_buffer(0);
      shape.draw(c.x0, c.y0, c.r, 1);
      const Buffer clipped = snapshot();
      fill_buffer(0);
      shape.draw(static_cast<uint8_t>(c.x0 + c.dx), static_cast<uint8_t>(c.y0 + c.dy), c.r, 1);
      const Buffer whole = snapshot();
      int shown = 0;
      for (int x = 0; x < LCDWIDTH; x++) {
        for (int y = 0; y < LCDHEIGHT; y++) {
          ASSERT_EQ(dark(clipped, x, y), dark(whole, x + c.dx, y + c.dy)) << x << "," << y;
          shown += dark(clipped, x, y);
        }
      }
      EXPECT_GT(shown, 0);
    }
  }
}

TEST_F(CircleTest, WhatShowsAtTheEdges) {
  // Radius 6 around (40, 3): the disc's upper rows are cut off at row 0.
  LCDfillcircle(40, 3, 6, 1);
  EXPECT_EQ(buffer_picture(32, 0, 17, 11), picture({
                                               "...###########...",
                                               "..#############..",
                                               "..#############..",
                                               "..#############..",
                                               "..#############..",
                                               "..#############..",
                                               "...###########...",
                                               "....#########....",
                                               ".....#######.....",
                                               "......#####......",
                                               ".................",
                                           }));
  EXPECT_EQ(dark_box(), (std::array<int, 4>{34, 0, 46, 9}));

  fill_buffer(0);
  LCDfillcircle(40, 44, 6, 1);
  EXPECT_EQ(dark_box(), (std::array<int, 4>{34, 38, 46, 47}));

  fill_buffer(0);
  LCDdrawcircle(2, 24, 10, 1);
  EXPECT_EQ(dark_box(), (std::array<int, 4>{0, 14, 12, 34}));

  // Centre row 250 lies six rows above the panel: rows 0 to 4 show.
  fill_buffer(0);
  LCDdrawcircle(40, 250, 10, 1);
  EXPECT_EQ(buffer_picture(30, 0, 21, 6), picture({
                                              "..#...............#..",
                                              "...#.............#...",
                                              "....#...........#....",
                                              ".....##.......##.....",
                                              ".......#######.......",
                                              ".....................",
                                          }));
  fill_buffer(0);
  LCDfillcircle(40, 250, 10, 1);
  EXPECT_EQ(dark_box(), (std::array<int, 4>{32, 0, 48, 4}));
}

// Around (128, 128) every radius up to 127 stays inside 0..255, so the
// pixel writes show the whole figure unwrapped. The outline lies within
// half a pixel of the circle (r*r - r <= x*x + y*y <= r*r + r), and the
// disc fills exactly the outline's columns, each from its topmost to its
// bottommost pixel. Radii above 76 are included: the working values are wide
// enough that the figure stays a circle there too.
TEST_F(CircleTest, DiscFillsTheOutlineColumnsForEveryRadiusTo127) {
  constexpr int c = 128;
  for (int r = 0; r <= 127; r++) {
    SCOPED_TRACE("r=" + std::to_string(r));
    PixelWrites outline;
    LCDdrawcircle(c, c, static_cast<uint8_t>(r), 1);
    for (const auto &w : outline.writes()) {
      const int d2 = (w.x - c) * (w.x - c) + (w.y - c) * (w.y - c);
      ASSERT_GE(d2, r * r - r) << int(w.x) << "," << int(w.y);
      ASSERT_LE(d2, r * r + r) << int(w.x) << "," << int(w.y);
    }
    const auto outline_columns = rows_by_column(outline);
    ASSERT_EQ(outline_columns.size(), static_cast<size_t>(2 * r + 1));

    PixelWrites disc;
    LCDfillcircle(c, c, static_cast<uint8_t>(r), 1);
    const auto disc_columns = rows_by_column(disc);
    ASSERT_EQ(disc_columns.size(), outline_columns.size());
    for (const auto &[col, rows] : outline_columns) {
      ASSERT_TRUE(disc_columns.count(col)) << "column " << col;
      std::vector<int> span;
      for (int y = rows.front(); y <= rows.back(); y++) span.push_back(y);
      ASSERT_EQ(disc_columns.at(col), span) << "column " << col;
    }
  }
}

// Radius 200 around (41, 223): the top of the circle crosses the panel from
// edge to edge (no other part of it reaches the panel, even modulo 256). It
// shows as an unbroken arc, symmetric about column 41, highest at (41, 23),
// within half a pixel of the circle.
TEST_F(CircleTest, LargeRadiusIsATrueCircle) {
  constexpr int x0 = 41, y0 = 223, r = 200;
  LCDdrawcircle(x0, y0, r, 1);
  const Buffer outline = snapshot();
  std::array<int, LCDWIDTH> top{};
  for (int x = 0; x < LCDWIDTH; x++) {
    top[x] = -1;
    for (int y = LCDHEIGHT - 1; y >= 0; y--) {
      if (!dark(outline, x, y)) continue;
      const int d2 = (x - x0) * (x - x0) + (y - y0) * (y - y0);
      EXPECT_GE(d2, r * r - r) << x << "," << y;
      EXPECT_LE(d2, r * r + r) << x << "," << y;
      top[x] = y;
    }
    ASSERT_GE(top[x], 0) << "column " << x << " has no pixel of the arc";
    if (x > 0) {
      EXPECT_LE(std::abs(top[x] - top[x - 1]), 1) << "arc broken at column " << x;
    }
    if (x <= 2 * x0) {
      for (int y = 0; y < LCDHEIGHT; y++) {
        EXPECT_EQ(dark(outline, x, y), dark(outline, 2 * x0 - x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(top[x0], 23);
  // Falling away from the top on both sides.
  for (int x = 1; x <= x0; x++) EXPECT_LE(top[x], top[x - 1]) << x;
  for (int x = x0 + 1; x < LCDWIDTH; x++) EXPECT_GE(top[x], top[x - 1]) << x;

  // The disc is 401 rows tall: its spans run from the arc down past row 255
  // and, modulo 256, over every row of the panel again.
  fill_buffer(0);
  LCDfillcircle(x0, y0, r, 1);
  for (uint8_t byte : pcd8544_buffer) ASSERT_EQ(byte, 0xFF);
}

// Radius 110 around (41, 133): the disc's top crosses the panel and its
// bottom (row 243) stays short of wrapping, so every column is dark from the
// outline's arc down to the last row.
TEST_F(CircleTest, LargeDiscFillsBelowItsArc) {
  LCDdrawcircle(41, 133, 110, 1);
  const Buffer outline = snapshot();
  fill_buffer(0);
  LCDfillcircle(41, 133, 110, 1);
  for (int x = 0; x < LCDWIDTH; x++) {
    int top = 0;
    while (top < LCDHEIGHT && !dark(outline, x, top)) top++;
    ASSERT_LT(top, LCDHEIGHT) << "column " << x;
    for (int y = 0; y < LCDHEIGHT; y++)
      EXPECT_EQ(LCDgetPixel(x, y), y >= top ? 1 : 0) << x << "," << y;
  }
}

}  // namespace
}  // namespace pcd8544::test
