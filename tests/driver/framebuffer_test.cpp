// Frame buffer layout, the pixel writer and its refusals, pixel read-back and
// clearing.
#include <array>
#include <cstring>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using FrameBuffer = DriverTest;

// Counts the non-zero bytes, not the lit pixels, so two pixels in one byte count once. Beside a
// check of one byte, a count of 1 shows that the write reached no other byte.
size_t bytes_set() {
  size_t n = 0;
  for (uint8_t b : pcd8544_buffer) n += b != 0;
  return n;
}

TEST_F(FrameBuffer, PixelLandsInItsBankByteAndBit) {
  struct Case {
    uint8_t x, y;
    size_t byte;
    uint8_t mask;
  };
  // A byte holds eight rows of one column with the top row in bit 0, so the index is x + 84 * (y /
  // 8) and the mask is 1 << (y % 8). For (10, 9) that gives 10 + 84 = 94 and 0x02.
  const Case cases[] = {
      {0, 0, 0, 0x01},  {83, 0, 83, 0x01}, {0, 7, 0, 0x80},
      {0, 8, 84, 0x01}, {10, 9, 94, 0x02}, {83, 47, 503, 0x80},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "pixel (" << int(c.x) << ", " << int(c.y) << ")");
    fill_buffer(0);
    LCDsetPixel(c.x, c.y, 1);
    EXPECT_EQ(pcd8544_buffer[c.byte], c.mask);
    EXPECT_EQ(bytes_set(), 1u);
    EXPECT_EQ(LCDgetPixel(c.x, c.y), 1);
  }
}

TEST_F(FrameBuffer, SetPixelReportsThePixelAndClearsWithColourZero) {
  ExtentReports extents;
  LCDsetPixel(10, 9, 1);
  EXPECT_EQ(pcd8544_buffer[94], 0x02);
  EXPECT_EQ(LCDgetPixel(10, 9), 1);
  // Row 14 shares byte 94 with row 9 but is bit 6, so a read that tested the whole byte would
  // answer 1 here.
  EXPECT_EQ(LCDgetPixel(10, 14), 0);
  LCDsetPixel(10, 9, 0);
  EXPECT_EQ(bytes_set(), 0u);
  EXPECT_EQ(extents.reports(),
            (std::vector<std::array<uint8_t, 4>>{{10, 9, 10, 9}, {10, 9, 10, 9}}));
}

TEST_F(FrameBuffer, AnyNonZeroColourSetsAndZeroClearsOnlyItsBit) {
  for (uint8_t colour : {1, 2, 0x80, 255}) {
    fill_buffer(0);
    LCDsetPixel(5, 13, colour);
    EXPECT_EQ(buffer_picture(4, 12, 3, 3), picture({"...", ".#.", "..."})) << int(colour);
  }
  fill_buffer(0xFF);
  LCDsetPixel(5, 13, 0);
  EXPECT_EQ(buffer_picture(4, 12, 3, 3), picture({"###", "#.#", "###"}));
}

TEST_F(FrameBuffer, OffPanelWritesChangeAndReportNothing) {
  ExtentReports extents;
  // Without a bounds check (84, 9) would land in byte 84 + 84 = 168, column 0 of the next bank,
  // and (3, 48) in byte 507, past the end of the 504-byte buffer.
  for (auto [x, y] : {std::pair{84, 9}, {3, 48}, {255, 0}, {0, 255}}) {
    LCDsetPixel(uint8_t(x), uint8_t(y), 1);
    pcd8544_probe_setpixel(uint8_t(x), uint8_t(y), 1);
  }
  LCDsetPixel(3, 48, 0);
  EXPECT_EQ(bytes_set(), 0u);
  EXPECT_TRUE(extents.reports().empty());

  // The last pixel on the panel is still taken.
  pcd8544_probe_setpixel(83, 47, 1);
  EXPECT_EQ(pcd8544_buffer[503], 0x80);
  EXPECT_EQ(bytes_set(), 1u);
  EXPECT_TRUE(extents.reports().empty()) << "the private pixel writer reports nothing";
}

TEST_F(FrameBuffer, OffPanelReadsAreLight) {
  // With all bits set, a 0 can come only from the bounds check.
  fill_buffer(0xFF);
  EXPECT_EQ(LCDgetPixel(83, 47), 1);
  EXPECT_EQ(LCDgetPixel(84, 0), 0);
  EXPECT_EQ(LCDgetPixel(0, 48), 0);
  EXPECT_EQ(LCDgetPixel(255, 255), 0);
}

TEST_F(FrameBuffer, ClearEmptiesTheBufferHomesTheCursorAndTouchesNoPin) {
  fill_buffer(0xFF);
  // The cursor starts away from the corner so that homing it is visible.
  pcd8544_probe_set_text_state({50, 20, 1, 1});
  ExtentReports extents;
  LCDclear();
  EXPECT_EQ(bytes_set(), 0u);
  const auto state = text_state();
  EXPECT_EQ(state.cursor_x, 0);
  EXPECT_EQ(state.cursor_y, 0);
  EXPECT_EQ(state.textsize, 1);
  EXPECT_EQ(state.textcolor, 1);
  EXPECT_EQ(extents.reports(), (std::vector<std::array<uint8_t, 4>>{{0, 0, 83, 47}}));
  EXPECT_TRUE(gpio_events().empty());
}

}  // namespace
}  // namespace pcd8544::test
