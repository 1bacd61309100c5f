// The fast lines: LCDdrawhline() and LCDdrawvline() leave the frame buffer
// exactly as the one-row or one-column LCDfillrect() does, over a table of
// places and lengths that wraps past 255 and runs off every edge, in every
// colour, on a frame buffer of both colours.
#include <cstdint>
#include <string>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

void stripe() {
  for (size_t i = 0; i < sizeof pcd8544_buffer; i++) pcd8544_buffer[i] = i % 2 ? 0x5A : 0xC3;
}

template <typename Draw>
std::string after(Draw &&draw) {
  stripe();
  draw();
  return buffer_picture();
}

class FastLineTest : public DriverTest {};

TEST_F(FastLineTest, Pictures) {
  fill_buffer(0);
  LCDdrawhline(80, 1, 7, 1);   // past the right edge: columns 80-83
  LCDdrawvline(1, 45, 6, 1);   // past the bottom: rows 45-47
  LCDdrawhline(250, 3, 9, 1);  // past 255: columns 0-2
  EXPECT_EQ(buffer_picture(0, 0, 4, 4), picture({"....", "....", "....", "###."}));
  EXPECT_EQ(buffer_picture(78, 0, 6, 2), picture({"......", "..####"}));
  EXPECT_EQ(buffer_picture(0, 44, 3, 4), picture({"...", ".#.", ".#.", ".#."}));
}

TEST_F(FastLineTest, TheyAreOneRowOrColumnRectangles) {
  const uint8_t places[] = {0, 1, 41, 83, 84, 200, 250, 255};
  const uint8_t lengths[] = {0, 1, 2, 7, 48, 84, 129, 255};
  const uint8_t colours[] = {0, 1, 2, 255};
  size_t n = 0;
  for (uint8_t x : places)
    for (uint8_t y : places)
      for (uint8_t len : lengths) {
        const uint8_t c = colours[n++ % 4];
        SCOPED_TRACE(testing::Message() << "x " << int(x) << " y " << int(y) << " length "
                                        << int(len) << " colour " << int(c));
        ASSERT_EQ(after([&] { LCDdrawhline(x, y, len, c); }),
                  after([&] { LCDfillrect(x, y, len, 1, c); }));
        ASSERT_EQ(after([&] { LCDdrawvline(x, y, len, c); }),
                  after([&] { LCDfillrect(x, y, 1, len, c); }));
      }
}

}  // namespace
}  // namespace pcd8544::test
