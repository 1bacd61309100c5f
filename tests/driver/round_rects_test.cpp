// Rounded rectangles: pictures, the radius cut to fit, the two ends of the
// family (radius 0 is the rectangle, an odd square with half its side is the
// circle), the fill against the outline, and wrapping past 255.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver_fixture.h"
#include "pixel_sets.h"

namespace pcd8544::test {
namespace {

using Extent = std::array<uint8_t, 4>;

using RoundDraw = void (*)(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t);
struct Shape {
  const char *name;
  RoundDraw draw;
};
const Shape kShapes[] = {{"outline", &LCDdrawroundrect}, {"fill", &LCDfillroundrect}};

// The whole panel after one call on a clear frame buffer.
std::string panel_after(RoundDraw draw, uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r) {
  fill_buffer(0);
  draw(x, y, w, h, r, 1);
  return buffer_picture();
}

template <typename Draw>
std::string panel_after(Draw &&draw) {
  fill_buffer(0);
  draw();
  return buffer_picture();
}

class RoundRectTest : public DriverTest {};

TEST_F(RoundRectTest, Pictures) {
  EXPECT_EQ(drawn([](uint8_t c) { LCDdrawroundrect(1, 1, 12, 8, 3, c); }, 0, 0, 14, 10),
            picture({"..............", "...########...", "..#........#..", ".#..........#.",
                     ".#..........#.", ".#..........#.", ".#..........#.", "..#........#..",
                     "...########...", ".............."}));
  EXPECT_EQ(drawn([](uint8_t c) { LCDfillroundrect(1, 1, 12, 8, 3, c); }, 0, 0, 14, 10),
            picture({"..............", "...########...", "..##########..", ".############.",
                     ".############.", ".############.", ".############.", "..##########..",
                     "...########...", ".............."}));
  // A radius of 200 on a 9 x 6 rectangle is cut to 2.
  EXPECT_EQ(drawn([](uint8_t c) { LCDfillroundrect(1, 1, 9, 6, 200, c); }, 0, 0, 11, 8),
            picture({"...........", "..#######..", ".#########.", ".#########.", ".#########.",
                     ".#########.", "..#######..", "..........."}));
}

// A radius past (min(w, h) - 1) / 2 draws what that radius draws; one less
// draws something else (from radius 3 on: radii 1 and 2 make the same
// corner pixels).
TEST_F(RoundRectTest, TheRadiusIsCutToFit) {
  const struct {
    uint8_t w, h, r, fit;
  } cases[] = {
      {9, 6, 200, 2}, {12, 8, 4, 3}, {5, 5, 9, 2},      {8, 8, 255, 3},
      {2, 7, 3, 0},   {1, 1, 5, 0},  {200, 30, 20, 14},
  };
  for (const auto &c : cases) {
    for (const auto &shape : kShapes) {
      SCOPED_TRACE(testing::Message()
                   << shape.name << " " << int(c.w) << " x " << int(c.h) << " r " << int(c.r));
      const std::string fitted = panel_after(shape.draw, 20, 10, c.w, c.h, c.fit);
      EXPECT_EQ(panel_after(shape.draw, 20, 10, c.w, c.h, c.r), fitted);
      if (c.fit > 2) {
        EXPECT_NE(panel_after(shape.draw, 20, 10, c.w, c.h, c.fit - 1), fitted);
      }
    }
  }
}

// Radius 0 is the plain rectangle, including the sizes that draw nothing
// and the ones that wrap past 255.
TEST_F(RoundRectTest, RadiusZeroIsTheRectangle) {
  const struct {
    uint8_t x, y, w, h;
  } cases[] = {{3, 4, 20, 10}, {80, 40, 30, 20}, {250, 250, 12, 9}, {5, 5, 1, 7},
               {5, 5, 0, 7},   {5, 5, 7, 0},     {0, 0, 255, 255}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.x) << "," << int(c.y) << " " << int(c.w) << " x " << int(c.h));
    EXPECT_EQ(panel_after(&LCDdrawroundrect, c.x, c.y, c.w, c.h, 0),
              panel_after([&] { LCDdrawrect(c.x, c.y, c.w, c.h, 1); }));
    EXPECT_EQ(panel_after(&LCDfillroundrect, c.x, c.y, c.w, c.h, 0),
              panel_after([&] { LCDfillrect(c.x, c.y, c.w, c.h, 1); }));
  }
}

// The square of side 2r + 1 with radius r is the circle, outline and fill,
// for every radius to 127: around the panel's centre, cut at its edges and
// wrapped as the circle is.
TEST_F(RoundRectTest, AnOddSquareWithHalfItsSideIsTheCircle) {
  for (int r = 0; r <= 127; r++) {
    SCOPED_TRACE("r=" + std::to_string(r));
    const auto u = static_cast<uint8_t>(r), side = static_cast<uint8_t>(2 * r + 1);
    const auto x = static_cast<uint8_t>(41 - r), y = static_cast<uint8_t>(23 - r);
    ASSERT_EQ(panel_after(&LCDdrawroundrect, x, y, side, side, u),
              panel_after([&] { LCDdrawcircle(41, 23, u, 1); }));
    ASSERT_EQ(panel_after(&LCDfillroundrect, x, y, side, side, u),
              panel_after([&] { LCDfillcircle(41, 23, u, 1); }));
  }
}

// Each column of the panel from its topmost to its bottommost dark pixel.
std::string columns_filled_picture() {
  std::set<std::pair<int, int>> out;
  for (int x = 0; x < LCDWIDTH; x++) {
    int top = LCDHEIGHT, bottom = -1;
    for (int y = 0; y < LCDHEIGHT; y++)
      if (LCDgetPixel(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    for (int y = top; y <= bottom; y++) out.insert({x, y});
  }
  return picture_of(out);
}

// On the panel, the fill is the outline's columns, each from its topmost to
// its bottommost pixel.
TEST_F(RoundRectTest, TheFillIsTheOutlinesColumns) {
  const uint8_t widths[] = {1, 2, 3, 7, 16, 47, 84};
  const uint8_t heights[] = {1, 2, 3, 7, 16, 47, 48};
  const uint8_t radii[] = {0, 1, 2, 5, 23, 100};
  for (uint8_t w : widths)
    for (uint8_t h : heights)
      for (uint8_t r : radii) {
        SCOPED_TRACE(testing::Message() << int(w) << " x " << int(h) << " r " << int(r));
        panel_after(&LCDdrawroundrect, 0, 0, w, h, r);
        const std::string columns = columns_filled_picture();
        ASSERT_EQ(panel_after(&LCDfillroundrect, 0, 0, w, h, r), columns);
      }
}

// Drawn across the 255/0 wrap at (250, 250) the figure's pieces show at the
// left and top edges, pixel for pixel those of the same figure drawn whole
// at (4, 4) and moved back by 10 (= 256 - 246) columns and rows.
TEST_F(RoundRectTest, WrapsPast255AndIsClippedPixelByPixel) {
  for (const auto &shape : kShapes) {
    SCOPED_TRACE(shape.name);
    fill_buffer(0);
    shape.draw(250, 250, 40, 30, 9, 1);
    const std::string wrapped = buffer_picture(0, 0, 40, 30);
    fill_buffer(0);
    shape.draw(4, 4, 40, 30, 9, 1);
    EXPECT_EQ(wrapped, buffer_picture(10, 10, 40, 30));
    EXPECT_NE(wrapped.find('#'), std::string::npos);
  }
}

// The report: x, y, x + w, y + h modulo 256, also when nothing is drawn.
TEST_F(RoundRectTest, ReportsItsBoxModulo256) {
  const struct {
    uint8_t x, y, w, h, r;
    Extent report;
  } cases[] = {
      {1, 1, 12, 8, 3, {1, 1, 13, 9}},
      {250, 40, 20, 30, 200, {250, 40, 14, 70}},
      {5, 5, 0, 9, 2, {5, 5, 5, 14}},
  };
  for (const auto &c : cases) {
    for (const auto &shape : kShapes) {
      ExtentReports reports;
      shape.draw(c.x, c.y, c.w, c.h, c.r, 1);
      EXPECT_EQ(reports.reports(), std::vector<Extent>{c.report}) << shape.name;
    }
    if (c.w == 0) {
      fill_buffer(0);
      LCDdrawroundrect(c.x, c.y, c.w, c.h, c.r, 1);
      LCDfillroundrect(c.x, c.y, c.w, c.h, c.r, 1);
      EXPECT_TRUE(dark_pixels().empty());
    }
  }
}

}  // namespace
}  // namespace pcd8544::test
