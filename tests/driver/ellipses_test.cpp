// Ellipses: pictures of small ones, every pair of radii 0-255 against the
// midpoint decisions evaluated directly in 64 bits, equal radii against the
// circle, the fill against the outline, clipping and wrapping.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver_fixture.h"
#include "pixel_sets.h"

namespace pcd8544::test {
namespace {

using Extent = std::array<uint8_t, 4>;
using Draw = void (*)(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t);
struct Shape {
  const char *name;
  Draw draw;
};
const Shape kShapes[] = {{"outline", &LCDdrawellipse}, {"fill", &LCDfillellipse}};

struct Point {
  int x, y;
};

// 4 F(x / 2, y / 2) for F(x, y) = b^2 x^2 + a^2 y^2 - a^2 b^2: F at any
// point of the half-pixel grid, as an integer, evaluated whole.
int64_t f4(int64_t a, int64_t b, int64_t x2, int64_t y2) {
  return b * b * x2 * x2 + a * a * y2 * y2 - 4 * a * a * b * b;
}

// The quadrant from (0, b) to (a, 0), each decision taken from F itself at
// its midpoint: while b^2 x < a^2 y, F(x + 1, y - 1/2) < 0 keeps the row;
// then F(x + 1/2, y - 1) > 0 keeps the column; ties step diagonally; a walk
// that reaches row 0 short of a runs along it to a.
std::vector<Point> quadrant(int a, int b) {
  std::vector<Point> out;
  int64_t x = 0, y = b;
  const int64_t a2 = int64_t{a} * a, b2 = int64_t{b} * b;
  while (b2 * x < a2 * y) {
    out.push_back({int(x), int(y)});
    if (f4(a, b, 2 * x + 2, 2 * y - 1) >= 0) y--;
    x++;
  }
  while (true) {
    out.push_back({int(x), int(y)});
    if (y == 0) break;
    if (f4(a, b, 2 * x + 1, 2 * y - 2) <= 0) x++;
    y--;
  }
  while (x < a) out.push_back({int(++x), 0});
  return out;
}

// The frame buffer of the outline alone around (x0, y0): each quadrant point
// and its mirror images, reduced modulo 256, those on the panel dark.
std::array<uint8_t, LCDWIDTH * LCDBANKS> outline_buffer(int x0, int y0, int a, int b) {
  std::array<uint8_t, LCDWIDTH * LCDBANKS> out{};
  for (const auto &p : quadrant(a, b))
    for (int sx : {1, -1})
      for (int sy : {1, -1}) {
        const int x = (x0 + sx * p.x) & 0xFF, y = (y0 + sy * p.y) & 0xFF;
        if (x < LCDWIDTH && y < LCDHEIGHT) out[x + y / 8 * LCDWIDTH] |= 1u << y % 8;
      }
  return out;
}

// The whole panel after one call on a clear frame buffer.
template <typename Draw>
std::string panel_after(Draw &&draw) {
  fill_buffer(0);
  draw();
  return buffer_picture();
}

class EllipseTest : public DriverTest {};

TEST_F(EllipseTest, SmallEllipses) {
  const struct {
    uint8_t x0, y0, rx, ry;
    std::string outline, fill;  // seen from (0, 0), 15 x 9
  } cases[] = {
      {7, 4, 6, 3,
       picture({"...............", "....#######....", "..##.......##..", ".#...........#.",
                ".#...........#.", ".#...........#.", "..##.......##..", "....#######....",
                "..............."}),
       picture({"...............", "....#######....", "..###########..", ".#############.",
                ".#############.", ".#############.", "..###########..", "....#######....",
                "..............."})},
      {7, 4, 6, 1,
       picture({"...............", "...............", "...............", "..###########..",
                ".#...........#.", "..###########..", "...............", "...............",
                "..............."}),
       picture({"...............", "...............", "...............", "..###########..",
                ".#############.", "..###########..", "...............", "...............",
                "..............."})},
      // Zero radii: a point, a horizontal and a vertical line.
      {7, 4, 0, 0,
       picture({"...............", "...............", "...............", "...............",
                ".......#.......", "...............", "...............", "...............",
                "..............."}),
       picture({"...............", "...............", "...............", "...............",
                ".......#.......", "...............", "...............", "...............",
                "..............."})},
      {7, 4, 3, 0,
       picture({"...............", "...............", "...............", "...............",
                "....#######....", "...............", "...............", "...............",
                "..............."}),
       picture({"...............", "...............", "...............", "...............",
                "....#######....", "...............", "...............", "...............",
                "..............."})},
      {7, 4, 0, 3,
       picture({"...............", ".......#.......", ".......#.......", ".......#.......",
                ".......#.......", ".......#.......", ".......#.......", ".......#.......",
                "..............."}),
       picture({"...............", ".......#.......", ".......#.......", ".......#.......",
                ".......#.......", ".......#.......", ".......#.......", ".......#.......",
                "..............."})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "rx " << int(c.rx) << " ry " << int(c.ry));
    EXPECT_EQ(drawn([&](uint8_t k) { LCDdrawellipse(c.x0, c.y0, c.rx, c.ry, k); }, 0, 0, 15, 9),
              c.outline);
    EXPECT_EQ(drawn([&](uint8_t k) { LCDfillellipse(c.x0, c.y0, c.rx, c.ry, k); }, 0, 0, 15, 9),
              c.fill);
  }
}

// Radii 10 and 1: the walk reaches the centre row at x = 9 and runs along
// it to the full width, 10; every column of the fill is the outline's.
TEST_F(EllipseTest, AFlatEllipseReachesItsFullWidth) {
  {
    EXPECT_EQ(
        drawn([](uint8_t k) { LCDdrawellipse(11, 2, 10, 1, k); }, 0, 0, 23, 5),
        picture({".......................", "...#################...", ".##.................##.",
                 "...#################...", "......................."}));
  }
  EXPECT_EQ(
      drawn([](uint8_t k) { LCDfillellipse(11, 2, 10, 1, k); }, 0, 0, 23, 5),
      picture({".......................", "...#################...", ".#####################.",
               "...#################...", "......................."}));
}

// Every pair of radii 0-255, around the panel's centre, so that all four
// quadrants show and the large ones wrap back onto the panel: the driver's
// 32-bit increments draw exactly the points of the decisions evaluated
// whole, in 64 bits. Each quadrant walk is also checked as a figure: from
// (0, b) to (a, 0), one step at a time (8-connected), never turning back,
// every point with the true ellipse passing through its 3 x 3
// neighbourhood.
TEST_F(EllipseTest, EveryPairOfRadiiIsTheMidpointEllipse) {
  for (int a = 0; a <= 255; a++) {
    for (int b = 0; b <= 255; b++) {
      const std::vector<Point> q = quadrant(a, b);
      ASSERT_TRUE(q.front().x == 0 && q.front().y == b && q.back().x == a && q.back().y == 0)
          << a << " x " << b;
      for (size_t i = 0; i < q.size(); i++) {
        if (i > 0) {
          const int dx = q[i].x - q[i - 1].x, dy = q[i - 1].y - q[i].y;
          ASSERT_TRUE(dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1 && dx + dy > 0)
              << a << " x " << b << " at " << i;
        }
        bool inside = false, outside = false;
        for (int nx = -1; nx <= 1; nx++)
          for (int ny = -1; ny <= 1; ny++) {
            const int64_t f = f4(a, b, 2 * (q[i].x + nx), 2 * (q[i].y + ny));
            inside |= f <= 0;
            outside |= f >= 0;
          }
        ASSERT_TRUE(inside && outside) << a << " x " << b << " at " << q[i].x << "," << q[i].y;
      }
      fill_buffer(0);
      LCDdrawellipse(41, 23, static_cast<uint8_t>(a), static_cast<uint8_t>(b), 1);
      const auto want = outline_buffer(41, 23, a, b);
      if (std::memcmp(want.data(), pcd8544_buffer, want.size()) != 0) {
        ASSERT_EQ(buffer_picture(), buffer_picture(0, 0, LCDWIDTH, LCDHEIGHT, want.data()))
            << a << " x " << b;
      }
    }
  }
}

// Equal radii: the circle's pixels, outline and fill, for every radius,
// around the panel's centre.
TEST_F(EllipseTest, EqualRadiiAreTheCircle) {
  for (int r = 0; r <= 255; r++) {
    SCOPED_TRACE("r=" + std::to_string(r));
    const auto u = static_cast<uint8_t>(r);
    ASSERT_EQ(panel_after([u] { LCDdrawellipse(41, 23, u, u, 1); }),
              panel_after([u] { LCDdrawcircle(41, 23, u, 1); }));
    ASSERT_EQ(panel_after([u] { LCDfillellipse(41, 23, u, u, 1); }),
              panel_after([u] { LCDfillcircle(41, 23, u, 1); }));
  }
}

// On the panel the fill is the outline's columns, each from its topmost to
// its bottommost pixel.
TEST_F(EllipseTest, TheFillIsTheOutlinesColumns) {
  const int across[] = {0, 1, 2, 3, 7, 20, 41};
  const int down[] = {0, 1, 2, 3, 7, 20, 23};
  for (int a : across)
    for (int b : down) {
      SCOPED_TRACE(testing::Message() << a << " x " << b);
      fill_buffer(0);
      LCDdrawellipse(41, 23, static_cast<uint8_t>(a), static_cast<uint8_t>(b), 1);
      std::set<std::pair<int, int>> columns;
      for (int x = 0; x < LCDWIDTH; x++) {
        int top = LCDHEIGHT, bottom = -1;
        for (int y = 0; y < LCDHEIGHT; y++)
          if (LCDgetPixel(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
        for (int y = top; y <= bottom; y++) columns.insert({x, y});
      }
      ASSERT_EQ(panel_after([a, b] {
                  LCDfillellipse(41, 23, static_cast<uint8_t>(a), static_cast<uint8_t>(b), 1);
                }),
                picture_of(columns));
    }
}

// An ellipse across an edge or the wrap shows exactly the part of the same
// ellipse that lies on the panel, as the same one drawn whole, moved back.
TEST_F(EllipseTest, ClippedAndWrappedAtEveryEdge) {
  const struct {
    const char *edge;
    uint8_t x0, y0, rx, ry;
    int dx, dy;  // moves the ellipse wholly onto the panel
  } cases[] = {
      {"top", 40, 2, 20, 6, 0, 20},        {"bottom", 40, 45, 20, 6, 0, -20},
      {"left", 2, 24, 12, 20, 30, 0},      {"right", 81, 24, 12, 20, -30, 0},
      {"row 250", 40, 250, 25, 10, 0, 30}, {"column 250", 250, 24, 12, 8, 40, 0},
  };
  for (const auto &c : cases) {
    for (const auto &shape : kShapes) {
      SCOPED_TRACE(std::string(shape.name) + " at the " + c.edge + " edge");
      fill_buffer(0);
      shape.draw(c.x0, c.y0, c.rx, c.ry, 1);
      std::array<uint8_t, sizeof pcd8544_buffer> clipped;
      std::copy(std::begin(pcd8544_buffer), std::end(pcd8544_buffer), clipped.begin());
      fill_buffer(0);
      shape.draw(static_cast<uint8_t>(c.x0 + c.dx), static_cast<uint8_t>(c.y0 + c.dy), c.rx, c.ry,
                 1);
      int shown = 0;
      for (int x = 0; x < LCDWIDTH; x++)
        for (int y = 0; y < LCDHEIGHT; y++) {
          const bool was = (clipped[x + y / 8 * LCDWIDTH] >> (y % 8)) & 1;
          const int wx = x + c.dx, wy = y + c.dy;
          const bool whole = wx >= 0 && wx < LCDWIDTH && wy >= 0 && wy < LCDHEIGHT &&
                             LCDgetPixel(static_cast<uint8_t>(wx), static_cast<uint8_t>(wy));
          ASSERT_EQ(was, whole) << x << "," << y;
          shown += was;
        }
      EXPECT_GT(shown, 0);
    }
  }
}

TEST_F(EllipseTest, ReportsItsBoxModulo256) {
  const struct {
    uint8_t x0, y0, rx, ry;
    Extent report;
  } cases[] = {
      {41, 23, 30, 12, {11, 11, 71, 35}},
      {2, 250, 10, 20, {248, 230, 12, 14}},
      {5, 5, 0, 0, {5, 5, 5, 5}},
  };
  for (const auto &c : cases)
    for (const auto &shape : kShapes) {
      ExtentReports reports;
      shape.draw(c.x0, c.y0, c.rx, c.ry, 1);
      EXPECT_EQ(reports.reports(), std::vector<Extent>{c.report}) << shape.name;
    }
}

}  // namespace
}  // namespace pcd8544::test
