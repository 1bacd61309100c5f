// Rounded rectangles: pictures of what they write, the radius cut to fit,
// the two ends of the family (radius 0 is the rectangle, an odd square with
// half its side is the circle), the fill against the outline, and wrapping
// past 255.
#include <array>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "pixel_sets.h"

namespace pcd8544::test {
namespace {

using Extent = std::array<uint8_t, 4>;
using Writes = std::vector<PixelWrites::Write>;

using RoundDraw = void (*)(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t);
struct Shape {
  const char *name;
  RoundDraw draw;
};
const Shape kShapes[] = {{"outline", &LCDdrawroundrect}, {"fill", &LCDfillroundrect}};

Writes writes_of(RoundDraw draw, uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r) {
  PixelWrites writes;
  draw(x, y, w, h, r, 1);
  return writes.writes();
}

class RoundRectTest : public DriverTest {};

TEST_F(RoundRectTest, Pictures) {
  {
    PixelWrites writes;
    LCDdrawroundrect(1, 1, 12, 8, 3, 1);
    EXPECT_EQ(writes.picture(0, 0, 14, 10),
              picture({"              ", "   ########   ", "  #        #  ", " #          # ",
                       " #          # ", " #          # ", " #          # ", "  #        #  ",
                       "   ########   ", "              "}));
  }
  {
    PixelWrites writes;
    LCDfillroundrect(1, 1, 12, 8, 3, 1);
    EXPECT_EQ(writes.picture(0, 0, 14, 10),
              picture({"              ", "   ########   ", "  ##########  ", " ############ ",
                       " ############ ", " ############ ", " ############ ", "  ##########  ",
                       "   ########   ", "              "}));
  }
  // Colour 0 on a dark panel: the written pixels show light, the rest untouched.
  fill_buffer(0xFF);
  LCDfillroundrect(1, 1, 9, 6, 200, 0);
  EXPECT_EQ(buffer_picture(0, 0, 11, 8),
            picture({"###########", "##.......##", "#.........#", "#.........#", "#.........#",
                     "#.........#", "##.......##", "###########"}));
}

// A radius past (min(w, h) - 1) / 2 draws what that radius draws; one less
// draws something else.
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
      const Writes fitted = writes_of(shape.draw, 20, 10, c.w, c.h, c.fit);
      EXPECT_EQ(writes_of(shape.draw, 20, 10, c.w, c.h, c.r), fitted);
      if (c.fit > 0) {
        EXPECT_NE(writes_of(shape.draw, 20, 10, c.w, c.h, c.fit - 1), fitted);
      }
    }
  }
}

// Radius 0 is the plain rectangle, call for call, including the sizes that
// draw nothing.
TEST_F(RoundRectTest, RadiusZeroIsTheRectangle) {
  const struct {
    uint8_t x, y, w, h;
  } cases[] = {{3, 4, 20, 10}, {80, 40, 30, 20}, {250, 250, 12, 9}, {5, 5, 1, 7},
               {5, 5, 0, 7},   {5, 5, 7, 0},     {0, 0, 255, 255}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.x) << "," << int(c.y) << " " << int(c.w) << " x " << int(c.h));
    PixelWrites rect;
    LCDdrawrect(c.x, c.y, c.w, c.h, 1);
    EXPECT_EQ(writes_of(&LCDdrawroundrect, c.x, c.y, c.w, c.h, 0), rect.writes());
    PixelWrites fill;
    LCDfillrect(c.x, c.y, c.w, c.h, 1);
    EXPECT_EQ(writes_of(&LCDfillroundrect, c.x, c.y, c.w, c.h, 0), fill.writes());
  }
}

// The square of side 2r + 1 with radius r: the outline is the circle's
// pixels, the fill makes the disc's very calls, for every radius to 127.
TEST_F(RoundRectTest, AnOddSquareWithHalfItsSideIsTheCircle) {
  constexpr int c = 128;
  for (int r = 0; r <= 127; r++) {
    SCOPED_TRACE("r=" + std::to_string(r));
    const auto x = static_cast<uint8_t>(c - r), side = static_cast<uint8_t>(2 * r + 1);
    PixelWrites circle;
    LCDdrawcircle(c, c, static_cast<uint8_t>(r), 1);
    PixelWrites round;
    LCDdrawroundrect(x, x, side, side, static_cast<uint8_t>(r), 1);
    ASSERT_EQ(pixel_set(round), pixel_set(circle));
    PixelWrites disc;
    LCDfillcircle(c, c, static_cast<uint8_t>(r), 1);
    ASSERT_EQ(writes_of(&LCDfillroundrect, x, x, side, side, static_cast<uint8_t>(r)),
              disc.writes());
  }
}

// Away from the wrap (at (20, 20), sizes to 200) the fill is the outline's
// columns, each from its topmost to its bottommost pixel.
TEST_F(RoundRectTest, TheFillIsTheOutlinesColumns) {
  const uint8_t sizes[] = {1, 2, 3, 7, 16, 47, 200};
  const uint8_t radii[] = {0, 1, 2, 5, 23, 100};
  for (uint8_t w : sizes)
    for (uint8_t h : sizes)
      for (uint8_t r : radii) {
        SCOPED_TRACE(testing::Message() << int(w) << " x " << int(h) << " r " << int(r));
        PixelWrites outline;
        LCDdrawroundrect(20, 20, w, h, r, 1);
        PixelWrites fill;
        LCDfillroundrect(20, 20, w, h, r, 1);
        ASSERT_EQ(rows_by_column(fill), columns_filled(outline));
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

// The report: x, y, x + w, y + h modulo 256, after the pixels, also when
// nothing is drawn.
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
    PixelWrites none;
    if (c.w == 0) {
      LCDdrawroundrect(c.x, c.y, c.w, c.h, c.r, 1);
      LCDfillroundrect(c.x, c.y, c.w, c.h, c.r, 1);
      EXPECT_TRUE(none.writes().empty());
    }
  }
}

}  // namespace
}  // namespace pcd8544::test
