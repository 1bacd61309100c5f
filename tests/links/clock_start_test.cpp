// The clock line's level before the first bit. The link drives the clock high
// and then low for every bit, so a clock line that starts high would make no
// rising edge for the first bit of the first command byte: the controller
// would take 7 bits, drop them when chip select rises, never see Function
// set with the extended instruction set, and so never get bias and Vop: the
// glass would stay blank, however good the picture in its memory. The line
// starts high after a program was killed while the clock was high (the pin
// keeps its level), after the program drove it high, and after a byte sent
// before LCDInit() (the stored pins are all 0 then, and a byte frame ends
// with pin 0, here the clock, high). LCDInit() drives the clock low before
// the reset pulse, so each of these still shows the picture.
#include <algorithm>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "gpio.h"

namespace pcd8544::test {
namespace {

using emu::Controller;
using emu::FaultKind;
using emu::Line;

// The top-left corner of what the glass shows, as a picture.
std::string corner(const Controller &panel) {
  const std::string ascii = emu::render_ascii(panel);
  std::string out;
  for (int row = 0; row < 4; row++) out += ascii.substr(row * (emu::kWidth + 1), 6) + '\n';
  return out;
}

const std::string kBlock = picture({
    "####..",
    "####..",
    "####..",
    "......",
});

using ClockStart = DriverTest;

TEST_F(ClockStart, AClockThatStartsHighStillGetsThePanelSetUp) {
  struct Case {
    const char *name;
    bool panel_clock_high;  // as the last program left the line
    void (*before_init)();  // what the program does before LCDInit()
  };
  const Case cases[] = {
      {"clock starting low", false, [] {}},
      {"clock left high by a killed program", true, [] {}},
      {"clock driven high by the program", false, [] { digitalWrite(0, 1); }},
      {"a byte sent before LCDInit()", false, [] { LCDspiwrite(0xFF); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pcd8544_probe_reset();
    gpio_reset();
    c.before_init();
    LCDInit(0, 1, 2, 3, 4, 45);
    LCDclear();
    LCDfillrect(0, 0, 4, 3, 1);
    LCDdisplay();

    Controller panel;
    panel.set_line(Line::kSclk, c.panel_clock_high);
    replay(gpio_events(), panel);

    EXPECT_EQ(panel.vop(), 45);
    EXPECT_EQ(panel.bias(), 4);
    EXPECT_TRUE(panel.glass_lit());
    EXPECT_EQ(corner(panel), kBlock);
    EXPECT_EQ(emu::render_ascii(panel), buffer_picture());
    const auto cut_short =
        std::count_if(panel.faults().begin(), panel.faults().end(),
                      [](const emu::Fault &f) { return f.kind == FaultKind::kByteCutShort; });
    EXPECT_EQ(cut_short, 0);
    EXPECT_FALSE(panel.line(Line::kSclk)) << "every frame leaves the clock low";
  }
}

}  // namespace
}  // namespace pcd8544::test
