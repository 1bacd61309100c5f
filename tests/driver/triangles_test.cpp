// Triangles: small ones as pictures, the outline and the fill against
// oracles of their own (the closed-form line for the edges, a span per row
// and the half-plane test for the inside), degenerate vertices, and vertices
// off the panel.
#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver_fixture.h"
#include "line_oracle.h"
#include "pixel_sets.h"

namespace pcd8544::test {
namespace {

using Extent = std::array<uint8_t, 4>;
using Pixels = std::set<std::pair<int, int>>;

struct Triangle {
  int x0, y0, x1, y1, x2, y2;
};

// The outline: the three closed-form lines, 0 to 1, 1 to 2, 2 to 0.
Pixels outline_oracle(const Triangle &t) {
  Pixels out;
  for (const auto &p : true_line(t.x0, t.y0, t.x1, t.y1)) out.insert({p.x, p.y});
  for (const auto &p : true_line(t.x1, t.y1, t.x2, t.y2)) out.insert({p.x, p.y});
  for (const auto &p : true_line(t.x2, t.y2, t.x0, t.y0)) out.insert({p.x, p.y});
  return out;
}

// The fill: each row from its leftmost to its rightmost outline pixel.
Pixels fill_oracle(const Triangle &t) {
  std::array<int, 256> left, right;
  left.fill(256);
  right.fill(-1);
  for (const auto &[x, y] : outline_oracle(t)) {
    left[y] = std::min(left[y], x);
    right[y] = std::max(right[y], x);
  }
  Pixels out;
  for (int y = 0; y < 256; y++)
    for (int x = left[y]; x <= right[y]; x++) out.insert({x, y});
  return out;
}

// Twice the signed area of (a, b, p): which side of the line a-b p lies on.
long side(int ax, int ay, int bx, int by, int px, int py) {
  return static_cast<long>(bx - ax) * (py - ay) - static_cast<long>(by - ay) * (px - ax);
}

class TriangleTest : public DriverTest {};

TEST_F(TriangleTest, SmallTriangles) {
  const struct {
    const char *name;
    Triangle t;
    std::string outline, fill;  // seen from (0, 0), 11 x 9
  } cases[] = {
      {"scalene",
       {1, 1, 9, 3, 3, 7},
       picture({"...........", ".###.......", ".#..####...", "..#.....##.", "..#....##..",
                "..#...#....", "...###.....", "...#.......", "..........."}),
       picture({"...........", ".###.......", ".#######...", "..########.", "..#######..",
                "..#####....", "...###.....", "...#.......", "..........."})},
      // Collinear: the two short edges and the long one are the same pixels.
      {"collinear",
       {1, 1, 5, 3, 9, 5},
       picture({"...........", ".##........", "...##......", ".....##....", ".......##..",
                ".........#.", "...........", "...........", "..........."}),
       picture({"...........", ".##........", "...##......", ".....##....", ".......##..",
                ".........#.", "...........", "...........", "..........."})},
      {"one point",
       {4, 4, 4, 4, 4, 4},
       picture({"...........", "...........", "...........", "...........", "....#......",
                "...........", "...........", "...........", "..........."}),
       picture({"...........", "...........", "...........", "...........", "....#......",
                "...........", "...........", "...........", "..........."})},
      {"two equal vertices",
       {1, 7, 8, 2, 8, 2},
       picture({"...........", "...........", "........#..", "......##...", ".....#.....",
                "....#......", "..##.......", ".#.........", "..........."}),
       picture({"...........", "...........", "........#..", "......##...", ".....#.....",
                "....#......", "..##.......", ".#.........", "..........."})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Triangle &t = c.t;
    EXPECT_EQ(drawn([&](uint8_t k) { LCDdrawtriangle(t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, k); }, 0,
                    0, 11, 9),
              c.outline);
    EXPECT_EQ(drawn([&](uint8_t k) { LCDfilltriangle(t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, k); }, 0,
                    0, 11, 9),
              c.fill);
  }
}

// Random triangles, most of them on or near the panel, some reaching far
// off it, some degenerate: the outline is exactly the three closed-form
// lines; the fill is each row's span, covers the outline, holds every pixel
// whose centre lies inside the triangle, and is each of its pixels once (XOR
// mode flips it exactly as the plain fill sets it).
TEST_F(TriangleTest, OutlineAndFillMatchTheirOracles) {
  std::mt19937 random(16);
  std::uniform_int_distribution<int> near(0, 100), any(0, 255), pick(0, 9);
  for (int n = 0; n < 3000; n++) {
    auto coordinate = [&] { return pick(random) == 0 ? any(random) : near(random); };
    Triangle t{coordinate(), coordinate(), coordinate(), coordinate(), coordinate(), coordinate()};
    if (n % 10 == 1) t.x2 = t.x0, t.y2 = t.y0;                        // two vertices equal
    if (n % 10 == 2) t.x2 = 2 * t.x1 - t.x0, t.y2 = 2 * t.y1 - t.y0;  // collinear
    if (t.x2 < 0 || t.x2 > 255 || t.y2 < 0 || t.y2 > 255) t.x2 = t.x1, t.y2 = t.y1;
    SCOPED_TRACE(testing::Message() << "(" << t.x0 << "," << t.y0 << ") (" << t.x1 << "," << t.y1
                                    << ") (" << t.x2 << "," << t.y2 << ")");
    fill_buffer(0);
    LCDdrawtriangle(t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, 1);
    ASSERT_EQ(buffer_picture(), picture_of(outline_oracle(t)));

    const Pixels fill = fill_oracle(t);
    fill_buffer(0);
    LCDfilltriangle(t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, 1);
    const std::string filled = buffer_picture();
    ASSERT_EQ(filled, picture_of(fill));
    LCDsetDrawMode(LCD_DRAW_XOR);
    fill_buffer(0);
    LCDfilltriangle(t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, 1);
    LCDsetDrawMode(LCD_DRAW_NORMAL);
    ASSERT_EQ(buffer_picture(), filled) << "a pixel written twice";

    for (const auto &p : outline_oracle(t))
      ASSERT_TRUE(fill.count(p)) << p.first << "," << p.second;
    for (int y = std::min({t.y0, t.y1, t.y2}); y <= std::max({t.y0, t.y1, t.y2}); y++) {
      for (int x = std::min({t.x0, t.x1, t.x2}); x <= std::max({t.x0, t.x1, t.x2}); x++) {
        const long s0 = side(t.x0, t.y0, t.x1, t.y1, x, y), s1 = side(t.x1, t.y1, t.x2, t.y2, x, y),
                   s2 = side(t.x2, t.y2, t.x0, t.y0, x, y);
        const bool inside = (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
        ASSERT_TRUE(!inside || fill.count({x, y})) << "inside but not filled: " << x << "," << y;
      }
    }
  }
}

// The report is the vertices' box, made once.
TEST_F(TriangleTest, ReportsTheVerticesBox) {
  const struct {
    Triangle t;
    Extent report;
  } cases[] = {
      {{10, 20, 30, 5, 0, 40}, {0, 5, 30, 40}},
      {{250, 47, 83, 0, 200, 255}, {83, 0, 250, 255}},
      {{7, 7, 7, 7, 7, 7}, {7, 7, 7, 7}},
  };
  for (const auto &c : cases) {
    const Triangle &t = c.t;
    ExtentReports outline;
    LCDdrawtriangle(t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, 1);
    EXPECT_EQ(outline.reports(), std::vector<Extent>{c.report});
    ExtentReports fill;
    LCDfilltriangle(t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, 1);
    EXPECT_EQ(fill.reports(), std::vector<Extent>{c.report});
  }
}

// Edges run between the vertices as given: a vertex at column 255 or row
// 255 lies far right of or below the panel, and nothing wraps in at the left
// or top edge. Only the part on the panel shows.
TEST_F(TriangleTest, VerticesOffThePanelAreClippedNotWrapped) {
  LCDfilltriangle(70, 2, 255, 24, 70, 45, 1);
  for (int x = 0; x < LCDWIDTH; x++)
    for (int y = 0; y < LCDHEIGHT; y++) {
      const bool dark = LCDgetPixel(x, y);
      ASSERT_TRUE(x >= 70 || !dark) << x << "," << y;
      // Column 70 is the vertical edge; column 83 is inside from row 5 on.
      const bool edge_or_inside = (x == 70 || (x == 83 && y >= 5 && y <= 41)) && y >= 2 && y <= 45;
      ASSERT_TRUE(!edge_or_inside || dark) << x << "," << y;
    }
  fill_buffer(0);
  LCDdrawtriangle(10, 40, 60, 255, 80, 20, 1);
  for (int x = 0; x < LCDWIDTH; x++)
    for (int y = 0; y < 20; y++) ASSERT_FALSE(LCDgetPixel(x, y)) << x << "," << y;
  // The fill's last rows: the span from the left edge to the right one.
  fill_buffer(0);
  LCDfilltriangle(10, 40, 60, 255, 80, 20, 1);
  for (int y = 41; y < LCDHEIGHT; y++) {
    int first = 0, last = LCDWIDTH - 1;
    while (first < LCDWIDTH && !LCDgetPixel(first, y)) first++;
    while (last >= 0 && !LCDgetPixel(last, y)) last--;
    ASSERT_LE(first, last) << "row " << y;
    for (int x = first; x <= last; x++) ASSERT_TRUE(LCDgetPixel(x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace pcd8544::test
