// Polygons: pictures of a concave one and a star, the outline against the
// closed-form lines, and the fill against a brute-force point-in-polygon
// oracle (the even-odd rule at each pixel's centre) joined with the outline.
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
using Points = std::vector<uint8_t>;  // x, y pairs

int px(const Points &p, size_t i) { return p[2 * i]; }
int py(const Points &p, size_t i) { return p[2 * i + 1]; }
size_t count(const Points &p) { return p.size() / 2; }

Pixels outline_oracle(const Points &p) {
  Pixels out;
  for (size_t i = 0; i < count(p); i++) {
    const size_t j = (i + 1) % count(p);
    for (const auto &q : true_line(px(p, i), py(p, i), px(p, j), py(p, j))) out.insert({q.x, q.y});
  }
  return out;
}

// Whether (x, y) lies on an edge, and whether a ray from it to the right
// crosses the edges an odd number of times: exact, in integers.
bool on_an_edge(const Points &p, int x, int y) {
  for (size_t i = 0; i < count(p); i++) {
    const size_t j = (i + 1) % count(p);
    const int ax = px(p, i), ay = py(p, i), bx = px(p, j), by = py(p, j);
    const long cross =
        static_cast<long>(bx - ax) * (y - ay) - static_cast<long>(by - ay) * (x - ax);
    if (cross == 0 && x >= std::min(ax, bx) && x <= std::max(ax, bx) && y >= std::min(ay, by) &&
        y <= std::max(ay, by))
      return true;
  }
  return false;
}

bool inside(const Points &p, int x, int y) {
  bool in = false;
  for (size_t i = 0; i < count(p); i++) {
    const size_t j = (i + 1) % count(p);
    const int ax = px(p, i), ay = py(p, i), bx = px(p, j), by = py(p, j);
    if ((ay > y) == (by > y)) continue;
    // x < the crossing's x, both sides multiplied by by - ay.
    const long lhs = static_cast<long>(x - ax) * (by - ay),
               rhs = static_cast<long>(y - ay) * (bx - ax);
    if (by > ay ? lhs < rhs : lhs > rhs) in = !in;
  }
  return in;
}

Pixels fill_oracle(const Points &p) {
  Pixels out = outline_oracle(p);
  for (int x = 0; x < LCDWIDTH; x++)
    for (int y = 0; y < LCDHEIGHT; y++)
      if (!on_an_edge(p, x, y) && inside(p, x, y)) out.insert({x, y});
  return out;
}

class PolygonTest : public DriverTest {};

TEST_F(PolygonTest, AConcavePolygonAndAStar) {
  const Points notch = {1, 1, 12, 1, 12, 8, 7, 4, 1, 8};
  EXPECT_EQ(drawn([&](uint8_t c) { LCDdrawpolygon(notch.data(), 5, c); }, 0, 0, 14, 10),
            picture({"..............", ".############.", ".#..........#.", ".#..........#.",
                     ".#.....#....#.", ".#...##.#...#.", ".#..#....##.#.", ".###.......##.",
                     ".#..........#.", ".............."}));
  EXPECT_EQ(drawn([&](uint8_t c) { LCDfillpolygon(notch.data(), 5, c); }, 0, 0, 14, 10),
            picture({"..............", ".############.", ".############.", ".############.",
                     ".############.", ".######.#####.", ".####....####.", ".###.......##.",
                     ".#..........#.", ".............."}));
  // The even-odd rule: the star's centre, inside two of its turns, stays
  // clear.
  const Points star = {10, 0, 16, 18, 1, 6, 19, 6, 4, 18};
  EXPECT_EQ(drawn([&](uint8_t c) { LCDfillpolygon(star.data(), 5, c); }, 0, 0, 21, 20),
            picture({"..........#..........", "..........#..........", ".........###.........",
                     ".........###.........", ".........###.........", "........#####........",
                     ".###################.", "..#######...#######..", "...#####.....#####...",
                     ".....###.....###.....", "......##.....##......", "......##.....##......",
                     "......####.####......", "......#########......", ".....#####.#####.....",
                     ".....####...####.....", ".....###.....###.....", "....##.........##....",
                     "....#...........#....", "....................."}));
}

// None, one and two points: nothing, the point, the line.
TEST_F(PolygonTest, FewPoints) {
  const Points two = {3, 4, 20, 9};
  fill_buffer(0);
  LCDdrawline(3, 4, 20, 9, 1);
  const std::string line = buffer_picture();
  for (auto draw : {&LCDdrawpolygon, &LCDfillpolygon}) {
    EXPECT_EQ(drawn([&](uint8_t c) { draw(two.data(), 0, c); }), drawn([](uint8_t) {}));
    EXPECT_EQ(drawn([&](uint8_t c) { draw(two.data(), 1, c); }),
              drawn([](uint8_t c) { LCDsetPixel(3, 4, c); }));
    EXPECT_EQ(drawn([&](uint8_t c) { draw(two.data(), 2, c); }), line);
  }
}

// Random polygons of 3 to 12 points, most near the panel, some reaching far
// off it: the outline is the closed-form lines, the fill the outline and
// every pixel whose centre lies inside by the even-odd rule, each pixel once
// (XOR mode flips it as the plain fill sets it).
TEST_F(PolygonTest, OutlineAndFillMatchTheirOracles) {
  std::mt19937 random(25);
  std::uniform_int_distribution<int> near_x(0, 95), near_y(0, 60), any(0, 255), pick(0, 9),
      points(3, 12);
  for (int n = 0; n < 1500; n++) {
    Points p;
    const int k = points(random);
    for (int i = 0; i < k; i++) {
      const bool far = pick(random) == 0;
      p.push_back(static_cast<uint8_t>(far ? any(random) : near_x(random)));
      p.push_back(static_cast<uint8_t>(far ? any(random) : near_y(random)));
    }
    std::string name;
    for (size_t i = 0; i < count(p); i++)
      name += "(" + std::to_string(px(p, i)) + "," + std::to_string(py(p, i)) + ")";
    SCOPED_TRACE(name);
    const auto points_given = static_cast<uint8_t>(count(p));
    fill_buffer(0);
    LCDdrawpolygon(p.data(), points_given, 1);
    ASSERT_EQ(buffer_picture(), picture_of(outline_oracle(p)));
    fill_buffer(0);
    LCDfillpolygon(p.data(), points_given, 1);
    const std::string filled = buffer_picture();
    ASSERT_EQ(filled, picture_of(fill_oracle(p)));
    LCDsetDrawMode(LCD_DRAW_XOR);
    fill_buffer(0);
    LCDfillpolygon(p.data(), points_given, 1);
    LCDsetDrawMode(LCD_DRAW_NORMAL);
    ASSERT_EQ(buffer_picture(), filled);
  }
}

// The report: the vertices' box, once; none for no points.
TEST_F(PolygonTest, ReportsTheVerticesBox) {
  const Points p = {10, 20, 250, 5, 0, 40, 30, 47};
  for (auto draw : {&LCDdrawpolygon, &LCDfillpolygon}) {
    ExtentReports reports;
    draw(p.data(), 4, 1);
    draw(p.data(), 0, 1);
    EXPECT_EQ(reports.reports(), (std::vector<Extent>{{0, 5, 250, 47}}));
  }
}

}  // namespace
}  // namespace pcd8544::test
