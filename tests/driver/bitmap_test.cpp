// Bitmaps and the logo: LCDdrawbitmap's banded walk, clipping, wrap and
// colours, and LCDshowLogo's copy and single transfer.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using Extent = std::array<uint8_t, 4>;

class BitmapTest : public DriverTest {};

// A null bitmap: the walk must not touch a single byte of it.
TEST_F(BitmapTest, ZeroWidthOrHeightReadsNothingButReports) {
  const struct { uint8_t w, h; } cases[] = {{0, 0}, {0, 12}, {12, 0}, {0, 255}, {255, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "w " << int(c.w) << ", h " << int(c.h));
    PixelWrites writes;
    ExtentReports extents;
    LCDdrawbitmap(10, 20, nullptr, c.w, c.h, 1);
    EXPECT_TRUE(writes.writes().empty());
    EXPECT_EQ(extents.reports(), (std::vector<Extent>{{10, 20, static_cast<uint8_t>(10 + c.w),
                                                       static_cast<uint8_t>(20 + c.h)}}));
  }
  const std::vector<uint8_t> clear(sizeof pcd8544_buffer);
  EXPECT_EQ(buffer_picture(), buffer_picture(0, 0, 84, 48, clear.data()));
}

// 3 x 12 takes six bytes: bank 0 holds rows 0-7, bank 1 rows 8-11 in bits
// 0-3. The bits 4-7 of bank 1 are set here and must never show. The bitmap
// lives on the heap at its exact size, so the sanitizer build catches a read
// past its sixth byte.
TEST_F(BitmapTest, ThreeByTwelveWalksTwoBanksAndIgnoresTheBitsBelowIt) {
  const std::vector<uint8_t> bitmap = {0x81, 0x55, 0xff, 0xf1, 0xf6, 0xf8};
  PixelWrites writes;
  ExtentReports extents;
  LCDdrawbitmap(5, 3, bitmap.data(), 3, 12, 1);

  // One column and one row of margin all round; ' ' is never written.
  EXPECT_EQ(writes.picture(4, 2, 5, 18), picture({
                                             "     ",
                                             " ### ",
                                             "   # ",
                                             "  ## ",
                                             "   # ",
                                             "  ## ",
                                             "   # ",
                                             "  ## ",
                                             " # # ",
                                             " #   ",
                                             "  #  ",
                                             "  #  ",
                                             "   # ",
                                             "     ",
                                             "     ",
                                             "     ",
                                             "     ",
                                             "     ",
                                         }));
  EXPECT_EQ(writes.writes().size(), 18u);
  EXPECT_EQ(extents.reports(), (std::vector<Extent>{{5, 3, 8, 15}}));
}

// Rows go in the outer walk: the pixel writer sees row 0 left to right, then
// row 1, even though each byte holds a column.
TEST_F(BitmapTest, WalksRowByRowLeftToRight) {
  const std::vector<uint8_t> bitmap = {0x03, 0x03};
  PixelWrites writes;
  LCDdrawbitmap(0, 0, bitmap.data(), 2, 2, 1);
  EXPECT_EQ(writes.writes(),
            (std::vector<PixelWrites::Write>{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}));
}

TEST_F(BitmapTest, IsClippedAtTheBottomRightCorner) {
  const std::vector<uint8_t> bitmap = {0x0f, 0x0f, 0x0f, 0x0f};
  PixelWrites writes;
  ExtentReports extents;
  LCDdrawbitmap(82, 46, bitmap.data(), 4, 4, 1);

  EXPECT_EQ(buffer_picture(78, 42, 6, 6), picture({
                                              "......",
                                              "......",
                                              "......",
                                              "......",
                                              "....##",
                                              "....##",
                                          }));
  // Every set bit goes to the pixel writer, which drops those off the panel.
  EXPECT_EQ(writes.writes().size(), 16u);
  EXPECT_EQ(std::count_if(std::begin(pcd8544_buffer), std::end(pcd8544_buffer),
                          [](uint8_t b) { return b != 0; }),
            2);
  EXPECT_EQ(extents.reports(), (std::vector<Extent>{{82, 46, 86, 50}}));
}

TEST_F(BitmapTest, WrapsPastColumn255ToTheLeftEdge) {
  // Column i holds i in binary, bit 0 on top.
  const std::vector<uint8_t> counting = {0, 1, 2, 3, 4, 5, 6, 7};
  ExtentReports extents;
  LCDdrawbitmap(252, 10, counting.data(), 8, 3, 1);
  // Columns 0-3 land on 252-255, off the panel; 4-7 on the panel's 0-3.
  EXPECT_EQ(buffer_picture(0, 9, 6, 5), picture({
                                            "......",
                                            ".#.#..",
                                            "..##..",
                                            "####..",
                                            "......",
                                        }));
  EXPECT_EQ(buffer_picture(78, 9, 6, 5), picture({
                                             "......",
                                             "......",
                                             "......",
                                             "......",
                                             "......",
                                         }));
  EXPECT_EQ(extents.reports(), (std::vector<Extent>{{252, 10, 4, 13}}));
}

TEST_F(BitmapTest, WrapsPastRow255ToTheTopEdge) {
  // Rows 0-5 land on 250-255; rows 6-7 on the panel's rows 0-1.
  const std::vector<uint8_t> bitmap = {0x40, 0x80, 0xc0};
  LCDdrawbitmap(20, 250, bitmap.data(), 3, 8, 1);
  EXPECT_EQ(buffer_picture(19, 0, 5, 3), picture({
                                             ".#.#.",
                                             "..##.",
                                             ".....",
                                         }));
}

// Over a buffer whose even rows are dark, a 4 x 4 ring: the set bits take the
// colour, the clear bits in its middle leave the pattern as it was.
TEST_F(BitmapTest, InkTakesTheColourAndClearBitsAreTransparent) {
  const std::vector<uint8_t> ring = {0x0f, 0x09, 0x09, 0x0f};
  const auto erased = picture({
      "########",
      "........",
      "##....##",
      "........",
      "##.##.##",
      "........",
      "########",
      "........",
  });
  const auto drawn = picture({
      "########",
      "........",
      "########",
      "..#..#..",
      "########",
      "..####..",
      "########",
      "........",
  });
  const struct {
    uint8_t color;
    const std::string &expected;
  } cases[] = {{0, erased}, {1, drawn}, {2, drawn}, {255, drawn}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "colour " << int(c.color));
    fill_buffer(0x55);
    LCDdrawbitmap(2, 2, ring.data(), 4, 4, c.color);
    EXPECT_EQ(buffer_picture(0, 0, 8, 8), c.expected);
  }
}

TEST_F(BitmapTest, LogoDrawnAsABitmapEqualsItsTable) {
  LCDdrawbitmap(0, 0, pi_logo, LCDWIDTH, LCDHEIGHT, 1);
  EXPECT_EQ(buffer_picture(), buffer_picture(0, 0, 84, 48, pi_logo));
}

// The picture stands a little left of the centre, clear of the edges: its
// ink reaches exactly columns 21 to 58 and rows 1 to 46.
TEST(PiLogo, InkFillsColumns21To58AndRows1To46) {
  int left = LCDWIDTH, right = -1, top = LCDHEIGHT, bottom = -1;
  for (int y = 0; y < LCDHEIGHT; y++) {
    for (int x = 0; x < LCDWIDTH; x++) {
      if ((pi_logo[x + (y / 8) * LCDWIDTH] >> (y % 8)) & 1) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  EXPECT_EQ(left, 21);
  EXPECT_EQ(right, 58);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 46);
}

// The bytes of one whole-frame transfer of the given image, as LCDdisplay
// sends them: per bank Set Y address and Set X address 0, then its 84 bytes;
// last Set Y address 0.
std::vector<emu::ReceivedByte> transfer_of(const uint8_t *image) {
  std::vector<emu::ReceivedByte> stream;
  for (uint8_t bank = 0; bank < LCDBANKS; bank++) {
    stream.push_back({false, static_cast<uint8_t>(0x40 | bank)});
    stream.push_back({false, 0x80});
    for (int col = 0; col < LCDWIDTH; col++) stream.push_back({true, image[bank * LCDWIDTH + col]});
  }
  stream.push_back({false, 0x40});
  return stream;
}

class ShowLogoTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    LCDInit(0, 1, 2, 3, 4, 45);
  }
};

TEST_F(ShowLogoTest, ReplacesEverythingAndSendsItInOneTransfer) {
  // Whatever was there before: a pattern, pixels, a line of text.
  fill_buffer(0xa5);
  LCDsetPixel(0, 0, 0);
  LCDsetPixel(83, 47, 1);
  LCDdrawstring(0, 20, "Hello");
  const pcd8544_text_state before = text_state();
  const size_t init_events = gpio_events().size();

  PixelWrites writes;
  ExtentReports extents;
  LCDshowLogo();

  EXPECT_EQ(0, std::memcmp(pcd8544_buffer, pi_logo, sizeof pcd8544_buffer));
  EXPECT_EQ(buffer_picture(), buffer_picture(0, 0, 84, 48, pi_logo));

  const std::vector<GpioEvent> sent(gpio_events().begin() + static_cast<long>(init_events),
                                    gpio_events().end());
  EXPECT_EQ(decoded_bytes(sent), transfer_of(pi_logo));

  // A panel fed everything since power-on shows the logo, with no complaint.
  emu::Controller panel;
  replay(gpio_events(), panel);
  EXPECT_TRUE(panel.faults().empty()) << panel.faults().front().describe();
  EXPECT_EQ(0, std::memcmp(panel.memory().data(), pi_logo, sizeof pcd8544_buffer));

  EXPECT_TRUE(writes.writes().empty());
  EXPECT_TRUE(extents.reports().empty());
  const pcd8544_text_state after = text_state();
  EXPECT_EQ(after.cursor_x, before.cursor_x);
  EXPECT_EQ(after.cursor_y, before.cursor_y);
  EXPECT_EQ(after.textsize, before.textsize);
  EXPECT_EQ(after.textcolor, before.textcolor);
}

}  // namespace
}  // namespace pcd8544::test
