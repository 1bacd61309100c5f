// The line, the rectangles and the disc make exactly the pixel-writer calls
// and extent reports of the plain walks in shape_walks.h, in the same order,
// over a table of arguments that wraps past 255, runs off every edge of the
// panel, and takes colours 0, 1, 2 and 255. However the driver's loops are
// written for speed, what they hand the pixel writer may not change, and
// the frame buffer must end as those calls leave it. (The later shapes are
// held by their pixels, in their own tests.)
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "driver_fixture.h"
#include "shape_walks.h"

namespace pcd8544::test {
namespace {

// One call to the pixel writer (extent false) or one extent report.
struct Call {
  bool extent;
  uint8_t a, b, c, d;
  bool operator==(const Call &) const = default;
};

std::vector<Call> recorded;
void record_pixel(uint8_t x, uint8_t y, uint8_t color) {
  recorded.push_back({false, x, y, color, 0});
}
void record_extent(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  recorded.push_back({true, a, b, c, d});
}

std::vector<Call> expected;
auto expect_pixel = [](uint8_t x, uint8_t y, uint8_t color) {
  expected.push_back({false, x, y, color, 0});
};
auto expect_extent = [](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  expected.push_back({true, a, b, c, d});
};

class ShapeCallsTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    pcd8544_probe_on_setpixel = &record_pixel;
    pcd8544_probe_on_extent = &record_extent;
  }

  // Runs one driver call and its walk; on a difference, says where. The
  // frame buffer starts striped (both colours in every byte) and must end as
  // the walk's calls, applied one by one, leave it.
  static void compare(const std::function<void()> &driver, const std::function<void()> &walk) {
    recorded.clear();
    expected.clear();
    for (size_t i = 0; i < sizeof pcd8544_buffer; i++) pcd8544_buffer[i] = i % 2 ? 0x5A : 0xC3;
    uint8_t want[sizeof pcd8544_buffer];
    std::memcpy(want, pcd8544_buffer, sizeof want);
    driver();
    walk();
    for (const Call &call : expected) {
      if (call.extent || call.a >= LCDWIDTH || call.b >= LCDHEIGHT) continue;
      uint8_t &byte = want[call.a + call.b / 8 * LCDWIDTH];
      const auto mask = static_cast<uint8_t>(1u << call.b % 8);
      byte = call.c ? byte | mask : byte & ~mask;
    }
    if (recorded == expected) {
      EXPECT_EQ(buffer_picture(), buffer_picture(0, 0, 84, 48, want)) << "frame buffer differs";
      return;
    }
    size_t i = 0;
    while (i < recorded.size() && i < expected.size() && recorded[i] == expected[i]) i++;
    ADD_FAILURE() << "calls differ at call " << i << " of " << expected.size() << " expected, "
                  << recorded.size() << " made";
  }
};

// Corners, edges, one past them, the middle, and values that wrap.
const uint8_t kPlaces[] = {0, 1, 41, 83, 84, 200, 250, 255};
const uint8_t kSizes[] = {0, 1, 2, 7, 48, 84, 129, 255};
const uint8_t kColours[] = {0, 1, 2, 255};

TEST_F(ShapeCallsTest, RectanglesHandThePixelWriterWhatTheirWalksDo) {
  size_t n = 0;
  for (uint8_t x : kPlaces)
    for (uint8_t y : kPlaces)
      for (uint8_t w : kSizes)
        for (uint8_t h : kSizes) {
          const uint8_t colour = kColours[n++ % 4];
          SCOPED_TRACE(testing::Message() << "x " << int(x) << " y " << int(y) << " w " << int(w)
                                          << " h " << int(h) << " colour " << int(colour));
          compare([&] { LCDfillrect(x, y, w, h, colour); },
                  [&] { walks::fillrect(x, y, w, h, colour, expect_pixel, expect_extent); });
          compare([&] { LCDdrawrect(x, y, w, h, colour); },
                  [&] { walks::drawrect(x, y, w, h, colour, expect_pixel, expect_extent); });
          if (HasFailure()) return;
        }
}

TEST_F(ShapeCallsTest, DiscsHandThePixelWriterWhatTheirWalksDo) {
  const uint8_t radii[] = {0, 1, 2, 3, 6, 23, 41, 64, 65, 76, 77, 100, 127, 128, 200, 255};
  size_t n = 0;
  for (uint8_t x : kPlaces)
    for (uint8_t y : kPlaces)
      for (uint8_t r : radii) {
        const uint8_t colour = kColours[n++ % 4];
        SCOPED_TRACE(testing::Message() << "x0 " << int(x) << " y0 " << int(y) << " r " << int(r)
                                        << " colour " << int(colour));
        compare([&] { LCDfillcircle(x, y, r, colour); },
                [&] { walks::fillcircle(x, y, r, colour, expect_pixel, expect_extent); });
        if (HasFailure()) return;
      }
}

// Lines between points on the panel, just off it, and far off it (they
// never wrap, but do pass 255).
TEST_F(ShapeCallsTest, LinesHandThePixelWriterWhatTheirWalksDo) {
  const uint8_t places[] = {0, 3, 41, 83, 84, 130, 255};
  size_t n = 0;
  for (uint8_t x0 : places)
    for (uint8_t y0 : places)
      for (uint8_t x1 : places)
        for (uint8_t y1 : places) {
          const uint8_t colour = kColours[n++ % 4];
          SCOPED_TRACE(testing::Message() << "(" << int(x0) << "," << int(y0) << ") (" << int(x1)
                                          << "," << int(y1) << ") colour " << int(colour));
          compare([&] { LCDdrawline(x0, y0, x1, y1, colour); },
                  [&] { walks::drawline(x0, y0, x1, y1, colour, expect_pixel, expect_extent); });
          if (HasFailure()) return;
        }
}

// Every colour through each of them, on the panel and across its edges.
TEST_F(ShapeCallsTest, EveryColourIsHandedOnAsGiven) {
  for (int colour = 0; colour < 256; colour++) {
    const auto c = static_cast<uint8_t>(colour);
    SCOPED_TRACE(testing::Message() << "colour " << colour);
    compare([&] { LCDfillrect(80, 44, 9, 6, c); },
            [&] { walks::fillrect(80, 44, 9, 6, c, expect_pixel, expect_extent); });
    compare([&] { LCDdrawrect(250, 40, 20, 30, c); },
            [&] { walks::drawrect(250, 40, 20, 30, c, expect_pixel, expect_extent); });
    compare([&] { LCDfillcircle(2, 45, 9, c); },
            [&] { walks::fillcircle(2, 45, 9, c, expect_pixel, expect_extent); });
    compare([&] { LCDdrawline(250, 20, 10, 30, c); },
            [&] { walks::drawline(250, 20, 10, 30, c, expect_pixel, expect_extent); });
  }
}

}  // namespace
}  // namespace pcd8544::test
