// The clock line's level before the first bit. The link drives the clock high
// and then low for every bit, and nothing before the first: a clock line that
// starts high (one that keeps its last level after a program was killed while
// the clock was high) makes no rising edge for the first bit of the first
// command byte. The controller then takes 7 bits, drops them when chip select
// rises, and never sees Function set with the extended instruction set, so
// bias and Vop are never set and the glass stays blank, however good the
// picture in its memory. The next start, with the clock left low, heals it.
#include <algorithm>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using emu::Controller;
using emu::FaultKind;
using emu::Line;
using emu::ReceivedByte;

// The top-left corner of what the glass shows, as a picture.
std::string corner(const Controller &panel) {
  const std::string ascii = emu::render_ascii(panel);
  std::string out;
  for (int row = 0; row < 4; row++) out += ascii.substr(row * (emu::kWidth + 1), 6) + '\n';
  return out;
}

class ClockStart : public DriverTest {
 protected:
  // The program's start and first frame: a 4 x 3 block at the top left.
  static std::vector<GpioEvent> start_and_frame() {
    gpio_reset();
    LCDInit(0, 1, 2, 3, 4, 45);
    LCDclear();
    LCDfillrect(0, 0, 4, 3, 1);
    LCDdisplay();
    return gpio_events();
  }
};

const std::string kBlock = picture({
    "####..",
    "####..",
    "####..",
    "......",
});

TEST_F(ClockStart, AClockLeftHighLosesTheFirstBitAndTheGlassStaysBlank) {
  struct Case {
    const char *name;
    bool clock_starts_high;
    ReceivedByte first_byte;
    uint8_t vop, bias;
    std::string glass;  // the top-left corner
  };
  const Case cases[] = {
      {"clock starting low", false, {false, 0x21}, 45, 4, kBlock},
      {"clock starting high",
       true,
       {false, 0x14},
       0,
       0,
       picture({"......", "......", "......", "......"})},
  };
  const std::vector<GpioEvent> events = start_and_frame();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Controller panel;
    panel.set_line(Line::kSclk, c.clock_starts_high);  // as the last program left it
    replay(events, panel);

    ASSERT_FALSE(panel.received().empty());
    EXPECT_EQ(panel.received().front(), c.first_byte);
    EXPECT_EQ(panel.vop(), c.vop);
    EXPECT_EQ(panel.bias(), c.bias);
    EXPECT_EQ(panel.glass_lit(), c.vop != 0);
    EXPECT_EQ(corner(panel), c.glass);

    const auto cut_short =
        std::count_if(panel.faults().begin(), panel.faults().end(),
                      [](const emu::Fault &f) { return f.kind == FaultKind::kByteCutShort; });
    EXPECT_EQ(cut_short, c.clock_starts_high ? 1 : 0);
    // The picture itself arrives either way: only the set-up is lost.
    EXPECT_TRUE(panel.memory_bit(0, 0));
    EXPECT_TRUE(panel.memory_bit(3, 2));
  }
}

TEST_F(ClockStart, TheNextStartWithTheClockLeftLowShowsThePicture) {
  const std::vector<GpioEvent> events = start_and_frame();
  Controller panel;
  panel.set_line(Line::kSclk, true);
  replay(events, panel);
  ASSERT_FALSE(panel.glass_lit());
  ASSERT_FALSE(panel.line(Line::kSclk)) << "every frame leaves the clock low";

  replay(start_and_frame(), panel);
  EXPECT_TRUE(panel.glass_lit());
  EXPECT_EQ(panel.vop(), 45);
  EXPECT_EQ(corner(panel), kBlock);
}

}  // namespace
}  // namespace pcd8544::test
