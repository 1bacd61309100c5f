// Display mode, power-down and wake, upside-down mounting and the backlight:
// the bytes each call sends, decoded from the pin writes, and what a panel
// fed those pin writes shows on its glass.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using emu::ReceivedByte;
// Used to check that nothing but whole byte frames went out: one command is 27 events, a four-byte
// wake is 108.
constexpr int kFrameWrites = 27;  // pin writes of one byte frame

// Builds the expected list for comparison with decoded bytes. The false flag marks a command;
// display data carries true.
std::vector<ReceivedByte> commands(std::initializer_list<uint8_t> bytes) {
  std::vector<ReceivedByte> out;
  for (uint8_t b : bytes) out.push_back({false, b});
  return out;
}

// The glass as '#' dark and '.' light, region by region like buffer_picture().
std::string glass_picture(const emu::Controller &panel, int x = 0, int y = 0, int w = 84,
                          int h = 48) {
  std::string out;
  for (int row = y; row < y + h; row++) {
    for (int col = x; col < x + w; col++) out += panel.glass_pixel(col, row) ? '#' : '.';
    out += '\n';
  }
  return out;
}

// Newlines pass through unchanged, so the result still lines up row by row with a glass picture.
std::string swapped_ink(std::string picture) {
  for (char &c : picture) c = c == '#' ? '.' : c == '.' ? '#' : c;
  return picture;
}

// A panel wired as the program wires it: every call is recorded from
// LCDInit on, and panel() replays the whole recording into a fresh model, so
// the glass is what a real panel would show after the calls so far.
class PanelControl : public DriverTest {
 protected:
  // The fixture's own setup runs first, then the init, so its bytes stand at the head of the
  // recording that panel() replays. The last argument, 45, is the contrast that later tests see as
  // 0x80 + 45 = 0xAD.
  void SetUp() override {
    DriverTest::SetUp();
    LCDInit(0, 1, 2, 3, 4, 45);
  }
  // The bytes sent by the calls made since mark().
  void mark() { marked_ = gpio_events().size(); }
  // Returns a copy, which stays valid when the recording grows or is reset. The mark is an index
  // into the recording, so after gpio_reset() it is stale and mark() has to be called again before
  // this is used.
  std::vector<GpioEvent> since_mark() const {
    return {gpio_events().begin() + static_cast<long>(marked_), gpio_events().end()};
  }
  std::vector<ReceivedByte> sent_since_mark() const { return decoded_bytes(since_mark()); }

  // Each call starts from a new model, so state cannot leak from an earlier replay, and faults the
  // model noted fail the test. The reference is to one shared member: the next call overwrites
  // what an earlier reference shows. After gpio_reset() the init bytes are gone from the replay
  // too.
  const emu::Controller &panel() {
    panel_ = emu::Controller();
    replay(gpio_events(), panel_);
    for (const auto &f : panel_.faults()) ADD_FAILURE() << f.describe();
    return panel_;
  }

  // A picture with something in every corner, sent to the panel.
  static void draw_and_send() {
    LCDclear();
    LCDdrawstring(0, 0, "F7");
    // Columns 70 to 83 and rows 40 to 47: the block ends exactly on the last column and row.
    LCDfillrect(70, 40, 14, 8, 1);
    LCDsetPixel(83, 0, 1);
    LCDdisplay();
  }

 private:
  size_t marked_ = 0;
  emu::Controller panel_;
};

// ---- Display mode -----------------------------------------------------------

TEST_F(PanelControl, EachDisplayModeIsOneDisplayControlByteAndShowsOnTheGlass) {
  draw_and_send();
  const std::string drawn = buffer_picture();
  struct Case {
    uint8_t mode;
    uint8_t byte;
    std::string glass;
  };
  std::string blank, dark;
  for (int row = 0; row < 48; row++) {
    blank += std::string(84, '.') + '\n';
    dark += std::string(84, '#') + '\n';
  }
  // Normal comes last on purpose of the check: after blank, all-on and inverse, the drawn picture
  // must return with no new transfer, which works only if the display memory was left alone.
  const Case cases[] = {
      {LCD_DISPLAY_BLANK, 0x08, blank},
      {LCD_DISPLAY_ALLON, 0x09, dark},
      {LCD_DISPLAY_INVERSE, 0x0D, swapped_ink(drawn)},
      {LCD_DISPLAY_NORMAL, 0x0C, drawn},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
    mark();
    LCDsetDisplayMode(c.mode);
    EXPECT_EQ(sent_since_mark(), commands({c.byte}));
    EXPECT_EQ(since_mark().size(), size_t(kFrameWrites));
    const auto &p = panel();
    EXPECT_EQ(glass_picture(p), c.glass);
    EXPECT_FALSE(p.extended_set());
    EXPECT_TRUE(std::equal(p.memory().begin(), p.memory().end(), pcd8544_buffer))
        << "a display mode changed the display memory";
  }
  EXPECT_EQ(buffer_picture(), drawn) << "a display mode changed the frame buffer";
}

TEST_F(PanelControl, AnUnknownDisplayModeSendsNothingAndKeepsTheModeInForce) {
  LCDsetDisplayMode(LCD_DISPLAY_INVERSE);
  // 12 is 0x0C, the very byte that normal mode sends, yet as a mode argument it must be refused.
  for (uint8_t mode : {4, 12, 255}) {
    mark();
    LCDsetDisplayMode(mode);
    EXPECT_TRUE(since_mark().empty()) << int(mode);
  }
  EXPECT_EQ(panel().display_mode(), emu::DisplayMode::kInverse);
  // Waking brings back inverse, not the refused value.
  LCDpowerDown();
  mark();
  LCDpowerUp();
  // The wake sequence ends with the display control byte, so back() is the mode that was restored.
  EXPECT_EQ(sent_since_mark().back(), (ReceivedByte{false, 0x0D}));
}

// ---- Power ------------------------------------------------------------------

TEST_F(PanelControl, PowerDownBlanksTheGlassAndWakingShowsTheSamePictureWithoutATransfer) {
  draw_and_send();
  const std::string drawn = buffer_picture();

  mark();
  LCDpowerDown();
  // 0x24 is the function set command 0x20 with the power-down bit 0x04 added.
  EXPECT_EQ(sent_since_mark(), commands({0x24}));
  {
    const auto &p = panel();
    EXPECT_TRUE(p.powered_down());
    EXPECT_FALSE(p.extended_set());
    EXPECT_FALSE(p.glass_lit());
    EXPECT_TRUE(std::equal(p.memory().begin(), p.memory().end(), pcd8544_buffer));
  }

  mark();
  LCDpowerUp();
  // Waking selects the extended set (0x21), sends the contrast again (0x80 + 45 = 0xAD), returns
  // to the basic set (0x20) and ends with the mode. The return to 0x20 matters, because the mode
  // byte belongs to the basic set.
  EXPECT_EQ(sent_since_mark(), commands({0x21, 0xAD, 0x20, 0x0C}));
  EXPECT_EQ(since_mark().size(), size_t(4 * kFrameWrites));
  const auto &p = panel();
  EXPECT_FALSE(p.powered_down());
  EXPECT_FALSE(p.extended_set());
  EXPECT_EQ(p.vop(), 45);
  EXPECT_EQ(glass_picture(p), drawn);
}

TEST_F(PanelControl, ContrastAndModeSetWhileAsleepKeepItAsleepAndShowOnWaking) {
  draw_and_send();
  const std::string drawn = buffer_picture();
  LCDpowerDown();

  mark();
  LCDsetContrast(60);
  // Both function set bytes keep the power-down bit: 0x25 is 0x21 + 0x04 and 0x24 is 0x20 + 0x04.
  // Sending plain 0x21 or 0x20 here would wake the chip. The contrast is 0x80 + 60 = 0xBC.
  EXPECT_EQ(sent_since_mark(), commands({0x25, 0xBC, 0x24}));
  mark();
  LCDsetDisplayMode(LCD_DISPLAY_INVERSE);
  EXPECT_EQ(sent_since_mark(), commands({0x0D}));
  {
    const auto &p = panel();
    EXPECT_TRUE(p.powered_down());
    EXPECT_FALSE(p.glass_lit());
    EXPECT_FALSE(p.extended_set());
  }

  mark();
  LCDpowerUp();
  // The values set during sleep are the ones sent on waking, not those in force before it.
  EXPECT_EQ(sent_since_mark(), commands({0x21, 0xBC, 0x20, 0x0D}));
  const auto &p = panel();
  EXPECT_EQ(p.vop(), 60);
  EXPECT_EQ(glass_picture(p), swapped_ink(drawn));

  // Awake again, the contrast goes out exactly as it always has.
  mark();
  LCDsetContrast(45);
  EXPECT_EQ(sent_since_mark(), commands({0x21, 0xAD, 0x20}));
}

TEST_F(PanelControl, AFrameSentWhileAsleepShowsOnWaking) {
  draw_and_send();
  LCDpowerDown();
  LCDclear();
  LCDdrawstring(30, 20, "Zz");
  LCDdisplay();
  // The transfer must reach the display memory without lighting the glass.
  EXPECT_FALSE(panel().glass_lit());
  LCDpowerUp();
  EXPECT_EQ(glass_picture(panel()), buffer_picture());
}

TEST_F(PanelControl, InitWakesTheChipAndForgetsAnEarlierMode) {
  LCDsetDisplayMode(LCD_DISPLAY_INVERSE);
  LCDsetContrast(70);
  LCDpowerDown();
  mark();
  LCDInit(0, 1, 2, 3, 4, 40);
  // Neither function set byte has the 0x04 bit, so init itself ends the sleep; contrast 40 gives
  // 0x80 + 40 = 0xA8.
  EXPECT_EQ(sent_since_mark(), commands({0x21, 0x14, 0xA8, 0x20, 0x0C}));
  LCDpowerDown();
  mark();
  LCDpowerUp();
  // A second sleep and wake exposes the values the driver remembers: 40 and normal, not the
  // earlier 70 and inverse.
  EXPECT_EQ(sent_since_mark(), commands({0x21, 0xA8, 0x20, 0x0C}));
  mark();
  LCDsetContrast(40);
  // 0x21 and not 0x25 shows that the driver no longer believes the chip is asleep.
  EXPECT_EQ(sent_since_mark(), commands({0x21, 0xA8, 0x20}));
}

// ---- Mounting ---------------------------------------------------------------

TEST_F(PanelControl, UpsideDownTurnsTheGlassAndNothingElse) {
  LCDclear();
  LCDdrawstring(0, 0, "F");
  LCDsetPixel(10, 9, 1);
  uint8_t drawn[504];
  std::memcpy(drawn, pcd8544_buffer, sizeof drawn);

  LCDsetUpsideDown(1);
  mark();
  LCDdisplay();
  const auto sent = sent_since_mark();
  EXPECT_EQ(since_mark().size(), 13'959u);
  // Six banks of two address commands and 84 data bytes, plus one closing command: 6 * 86 + 1 =
  // 517 bytes, and 517 * 27 = 13,959 pin writes. Turning the picture adds no traffic.
  ASSERT_EQ(sent.size(), 517u);
  for (int bank = 0; bank < 6; bank++) {
    // The banks are still addressed from 0 to 5 and from column 0, so the turn lies in the data
    // bytes alone.
    EXPECT_EQ(sent[bank * 86], (ReceivedByte{false, uint8_t(0x40 + bank)}));
    EXPECT_EQ(sent[bank * 86 + 1], (ReceivedByte{false, 0x80}));
  }
  EXPECT_EQ(sent.back(), (ReceivedByte{false, 0x40}));

  // The F of the top-left corner stands on its head in the bottom-right one,
  // and the pixel at (10, 9) shows at (73, 38).
  const auto &p = panel();
  EXPECT_EQ(glass_picture(p, 77, 39, 7, 9), picture({
                                                ".......",
                                                ".......",
                                                "......#",
                                                "......#",
                                                "......#",
                                                "...####",
                                                "......#",
                                                "......#",
                                                "..#####",
                                            }));
  // Glass pixel (x, y) must equal drawn pixel (83 - x, 47 - y), which moves (10, 9) to (73, 38).
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 84; x++)
      ASSERT_EQ(p.glass_pixel(x, y), LCDgetPixel(uint8_t(83 - x), uint8_t(47 - y)) == 1)
          << x << "," << y;
  EXPECT_TRUE(p.glass_pixel(73, 38));
  EXPECT_EQ(LCDgetPixel(10, 9), 1) << "reading back follows the drawing, not the glass";
  EXPECT_EQ(std::memcmp(drawn, pcd8544_buffer, sizeof drawn), 0);

  // Turned back, the transfer is the unrotated one again, write for write.
  LCDsetUpsideDown(0);
  mark();
  LCDdisplay();
  const auto unrotated = since_mark();
  // The earlier transfer was copied out, so the recording can be emptied and the second one
  // compared from its start.
  gpio_reset();
  LCDdisplay();
  EXPECT_EQ(event_lines(unrotated), event_lines(gpio_events()));
  // Index 2 is the first data byte, after the bank and column commands. Unrotated it is buffer
  // byte 0; turned, it would come from the opposite corner, byte 503.
  EXPECT_EQ(decoded_bytes(unrotated)[2], (ReceivedByte{true, drawn[0]}));
}

TEST_F(PanelControl, SettingTheMountingSendsNothingAndInitKeepsIt) {
  mark();
  LCDsetUpsideDown(1);
  EXPECT_TRUE(since_mark().empty());
  // Init resets the display mode but must keep the mounting, so the corner pixel still appears at
  // (83, 47).
  LCDInit(0, 1, 2, 3, 4, 45);
  LCDclear();
  LCDsetPixel(0, 0, 1);
  LCDdisplay();
  EXPECT_TRUE(panel().glass_pixel(83, 47));
  EXPECT_FALSE(panel().glass_pixel(0, 0));
}

// ---- Backlight --------------------------------------------------------------

TEST_F(PanelControl, BacklightIsDrivenOnlyOnceItsPinIsGiven) {
  mark();
  LCDsetBacklight(1);
  LCDsetBacklight(0);
  EXPECT_TRUE(since_mark().empty()) << "a backlight with no pin drove something";

  mark();
  LCDsetBacklightPin(7);
  LCDsetBacklight(1);
  LCDsetBacklight(0);
  LCDsetBacklight(2);
  // Giving the pin sets its mode once and writes no level. The 2 goes out as 1, since any non-zero
  // value means on.
  EXPECT_EQ(event_lines(since_mark()),
            (std::vector<std::string>{"mode 7 1", "write 7 1", "write 7 0", "write 7 1"}));

  mark();
  LCDsetBacklightActiveLow(1);
  LCDsetBacklight(1);
  LCDsetBacklight(0);
  // Choosing active low writes nothing by itself; it inverts the levels of the calls that follow,
  // so on is 0 and off is 1.
  EXPECT_EQ(event_lines(since_mark()), (std::vector<std::string>{"write 7 0", "write 7 1"}));

  // The panel's own calls leave the backlight's pin alone.
  mark();
  LCDInit(0, 1, 2, 3, 4, 45);
  LCDdisplay();
  LCDpowerDown();
  LCDpowerUp();
  for (const auto &e : since_mark()) ASSERT_NE(e.pin, 7) << to_string(e);
}

TEST_F(PanelControl, BacklightPinKeepsItsLow8BitsReadAsSigned) {
  mark();
  LCDsetBacklightPin(200);
  LCDsetBacklight(1);
  // 200 does not fit a signed 8-bit value and reads as 200 - 256 = -56, both when the mode is set
  // and when the level is written.
  EXPECT_EQ(event_lines(since_mark()), (std::vector<std::string>{"mode -56 1", "write -56 1"}));
}

}  // namespace
}  // namespace pcd8544::test
