// What every shape shares: colour 0 clears exactly what colour 1 sets, any
// other colour acts as 1, and each call makes one extent report; the line
// and the circles make it before their first pixel, the rectangles after
// their last.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

enum Report { kFirst, kLast, kOnce };  // before the pixels, after them, or just once

struct ShapeCase {
  const char *name;
  std::function<void(uint8_t color)> draw;
  Report report;
};

const uint8_t kStar[] = {40, 2, 60, 45, 8, 16, 72, 16, 20, 45};

const std::vector<ShapeCase> &shape_cases() {
  static const std::vector<ShapeCase> cases = {
      {"line", [](uint8_t c) { LCDdrawline(3, 40, 70, 2, c); }, kFirst},
      {"wrapping line", [](uint8_t c) { LCDdrawline(250, 20, 10, 30, c); }, kFirst},
      {"outline", [](uint8_t c) { LCDdrawrect(5, 5, 30, 20, c); }, kLast},
      {"wrapping outline", [](uint8_t c) { LCDdrawrect(250, 40, 20, 30, c); }, kLast},
      {"fill", [](uint8_t c) { LCDfillrect(10, 10, 20, 30, c); }, kLast},
      {"circle", [](uint8_t c) { LCDdrawcircle(41, 23, 20, c); }, kFirst},
      {"clipped circle", [](uint8_t c) { LCDdrawcircle(2, 2, 12, c); }, kFirst},
      {"disc", [](uint8_t c) { LCDfillcircle(41, 23, 20, c); }, kFirst},
      {"clipped disc", [](uint8_t c) { LCDfillcircle(80, 45, 9, c); }, kFirst},
      {"horizontal line", [](uint8_t c) { LCDdrawhline(250, 20, 100, c); }, kOnce},
      {"vertical line", [](uint8_t c) { LCDdrawvline(40, 30, 250, c); }, kOnce},
      {"triangle", [](uint8_t c) { LCDdrawtriangle(3, 40, 70, 2, 80, 47, c); }, kOnce},
      {"filled triangle", [](uint8_t c) { LCDfilltriangle(3, 40, 70, 2, 200, 30, c); }, kOnce},
      {"rounded outline", [](uint8_t c) { LCDdrawroundrect(250, 40, 30, 20, 6, c); }, kOnce},
      {"rounded fill", [](uint8_t c) { LCDfillroundrect(10, 10, 30, 20, 40, c); }, kOnce},
      {"ellipse", [](uint8_t c) { LCDdrawellipse(41, 23, 40, 20, c); }, kOnce},
      {"filled ellipse", [](uint8_t c) { LCDfillellipse(2, 45, 30, 9, c); }, kOnce},
      {"polygon", [](uint8_t c) { LCDdrawpolygon(kStar, 5, c); }, kOnce},
      {"filled polygon", [](uint8_t c) { LCDfillpolygon(kStar, 5, c); }, kOnce},
  };
  return cases;
}

class ShapesTest : public DriverTest {};

TEST_F(ShapesTest, ColourZeroClearsExactlyWhatOtherColoursSet) {
  for (const auto &shape : shape_cases()) {
    SCOPED_TRACE(shape.name);
    fill_buffer(0);
    shape.draw(1);
    const std::string set = buffer_picture();
    ASSERT_NE(set.find('#'), std::string::npos);

    for (uint8_t colour : {2, 0x80, 255}) {
      fill_buffer(0);
      shape.draw(colour);
      EXPECT_EQ(buffer_picture(), set) << "colour " << int(colour);
    }

    fill_buffer(0xFF);
    shape.draw(0);
    std::string cleared = set;
    for (char &ch : cleared) ch = ch == '#' ? '.' : ch == '.' ? '#' : ch;
    EXPECT_EQ(buffer_picture(), cleared);
  }
}

// The probe's two hooks, writing into one trace: 'E' for an extent report,
// 'p' for a pixel write.
std::string trace;
void trace_extent(uint8_t, uint8_t, uint8_t, uint8_t) { trace += 'E'; }
void trace_pixel(uint8_t, uint8_t, uint8_t) { trace += 'p'; }

TEST_F(ShapesTest, OneExtentReportPerCall) {
  pcd8544_probe_on_extent = &trace_extent;
  pcd8544_probe_on_setpixel = &trace_pixel;
  for (const auto &shape : shape_cases()) {
    trace.clear();
    shape.draw(1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'E'), 1) << shape.name;
    if (shape.report == kOnce) continue;
    ASSERT_GT(trace.size(), 1u) << shape.name;
    EXPECT_EQ(shape.report == kFirst ? trace.front() : trace.back(), 'E') << shape.name;
  }
}

}  // namespace
}  // namespace pcd8544::test
