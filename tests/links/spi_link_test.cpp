// The SPI link: what LCDInitSPI() and every later call put on the wire,
// decoded by the controller model from the recorded D/C and RST writes and
// the SPI transfers among them, against the same calls over the bit-banged
// link; the
// transfers and pin writes a frame costs; the speed rule; a failed set-up.
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using SpiLink = DriverTest;
using emu::ReceivedByte;
using Lines = std::vector<std::string>;

// The program's pins on both links: D/C on 2, RST on 4; the SPI link's
// bytes go to channel 0.
constexpr uint8_t kDc = 2, kRst = 4;

void init_bitbang() { LCDInit(0, 1, kDc, 3, kRst, 45); }
void init_spi() { ASSERT_EQ(LCDInitSPI(0, kDc, kRst, 45), 0); }

// A picture with something in every bank and both edges.
void draw_something() {
  LCDdrawstring(0, 0, "SPI link");
  LCDdrawline(0, 47, 83, 9, 1);
  LCDfillcircle(60, 30, 9, 1);
  LCDsetPixel(83, 0, 1);
}

struct Call {
  const char *name;
  std::function<void()> run;
  bool frames = false;  // sends whole frames, which each link addresses its own way
};

// Every call that sends bytes, each after a set-up and a frame drawn.
const std::vector<Call> &byte_sending_calls() {
  static const std::vector<Call> calls = {
      {"nothing", [] {}},
      {"display", [] { LCDdisplay(); }, true},
      {"display twice",
       [] {
         LCDdisplay();
         LCDdisplay();
       },
       true},
      {"contrast", [] { LCDsetContrast(60); }},
      {"modes",
       [] {
         for (uint8_t m = 0; m <= LCD_DISPLAY_INVERSE; m++) LCDsetDisplayMode(m);
       }},
      {"power",
       [] {
         LCDpowerDown();
         LCDsetContrast(20);
         LCDpowerUp();
       }},
      {"command and data",
       [] {
         LCDcommand(0x42);
         LCDcommand(0x85);
         LCDdata(0x3C);
       }},
      {"upside down",
       [] {
         LCDsetUpsideDown(1);
         LCDdisplay();
         LCDsetUpsideDown(0);
       },
       true},
      {"logo", [] { LCDshowLogo(); }, true},
      {"partial",
       [] {
         LCDdisplay();
         LCDsetPixel(5, 5, 1);
         LCDfillrect(30, 20, 20, 3, 1);
         LCDdisplayChanged();
       },
       true},
  };
  return calls;
}

TEST_F(SpiLink, InitSendsTheResetPulseOnRstThenTheCommandsAsOneTransfer) {
  ExtentReports extents;
  ASSERT_NO_FATAL_FAILURE(init_spi());

  EXPECT_EQ(event_lines(gpio_events()), (Lines{"mode 2 1", "mode 4 1", "write 4 0", "spin 4000000",
                                               "write 4 1", "write 2 0", "spi 0 21 14 ad 20 0c"}));
  EXPECT_EQ(spi_setups(), (std::vector<SpiSetupCall>{{0, 4'000'000}}));

  EXPECT_EQ(extents.reports(), (std::vector<std::array<uint8_t, 4>>{{0, 0, 83, 47}}));
  const auto state = text_state();
  EXPECT_EQ(std::vector<int>({state.cursor_x, state.cursor_y, state.textsize, state.textcolor}),
            std::vector<int>({0, 0, 1, 1}));
}

// What a panel's registers and memory say, and its glass.
std::string panel_state(const emu::Controller &p) {
  std::string state = render_ascii(p);
  for (int value : {int(p.powered_down()), int(p.vertical_addressing()), int(p.extended_set()),
                    int(p.display_mode()), int(p.x_address()), int(p.y_address()), int(p.vop()),
                    int(p.bias()), int(p.temperature_coefficient())}) {
    state += std::to_string(value) + " ";
  }
  for (uint8_t b : p.memory()) state += std::to_string(b) + ",";
  return state;
}

TEST_F(SpiLink, EveryCallLeavesThePanelAsTheBitBangedLinkDoesWithItsBytes) {
  for (const Call &call : byte_sending_calls()) {
    SCOPED_TRACE(call.name);
    pcd8544_probe_reset();
    gpio_reset();
    draw_something();
    init_bitbang();
    call.run();
    const auto bitbanged = decoded_bytes(gpio_events());
    emu::Controller banged_panel;
    replay(gpio_events(), banged_panel);

    pcd8544_probe_reset();
    gpio_reset();
    draw_something();
    ASSERT_NO_FATAL_FAILURE(init_spi());
    call.run();
    emu::Controller spi_panel;
    replay(gpio_events(), spi_panel);
    EXPECT_EQ(panel_state(spi_panel), panel_state(banged_panel));
    EXPECT_TRUE(spi_panel.faults().empty());
    // The same bytes, but for the addressing of whole frames.
    if (!call.frames) {
      EXPECT_EQ(decoded_bytes(gpio_events()), bitbanged);
    }
    // Only D/C and RST are GPIO pins on this link.
    for (const GpioEvent &e : gpio_events()) {
      if (e.kind == GpioEvent::kWrite) {
        EXPECT_TRUE(e.pin == kDc || e.pin == kRst) << to_string(e);
      }
    }
  }
}

TEST_F(SpiLink, AFrameIsThreeTransfersEachAfterOneDcWrite) {
  draw_something();
  ASSERT_NO_FATAL_FAILURE(init_spi());
  gpio_reset();
  const std::vector<uint8_t> drawn(pcd8544_buffer, pcd8544_buffer + sizeof pcd8544_buffer);
  LCDdisplay();

  // [Set Y 0, Set X 0] [504 data bytes] [Set Y 0].
  const std::string frame = to_string({GpioEvent::kSpiTransfer, 0, 0, 0, drawn});
  EXPECT_EQ(event_lines(gpio_events()),
            (Lines{"write 2 0", "spi 0 40 80", "write 2 1", frame, "write 2 0", "spi 0 40"}));
  // The transfers overwrote what they sent (full duplex); the frame buffer
  // was never handed to them.
  EXPECT_EQ(std::vector<uint8_t>(pcd8544_buffer, pcd8544_buffer + sizeof pcd8544_buffer), drawn);
}

TEST_F(SpiLink, TheGlassShowsTheFrameBuffer) {
  LCDdrawrect(1, 1, 20, 10, 1);
  LCDdrawstring(24, 2, "SPI");
  ASSERT_NO_FATAL_FAILURE(init_spi());
  LCDdisplay();
  emu::Controller panel;
  replay(gpio_events(), panel);
  EXPECT_TRUE(panel.faults().empty());
  EXPECT_EQ(emu::render_ascii(panel).substr(0, 85 * 12), buffer_picture(0, 0, 84, 12));
  EXPECT_EQ(panel.counters().spi_transfers, 1u + 3u);
}

TEST_F(SpiLink, SpeedsUpToTheControllersFourMegahertzAreTakenByTheNextInit) {
  struct Case {
    uint32_t hz;
    int result;
  };
  const Case cases[] = {{1, 0},  {1'000'000, 0},  {4'000'000, 0},
                        {0, -1}, {4'000'001, -1}, {UINT32_MAX, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hz);
    ASSERT_EQ(LCDsetSPISpeed(2'000'000), 0);
    errno = 0;
    EXPECT_EQ(LCDsetSPISpeed(c.hz), c.result);
    if (c.result < 0) {
      EXPECT_EQ(errno, EINVAL);
    }
    gpio_reset();
    ASSERT_NO_FATAL_FAILURE(init_spi());
    ASSERT_EQ(spi_setups().size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(spi_setups()[0].speed), c.result == 0 ? c.hz : 2'000'000u);
  }
}

TEST_F(SpiLink, AFailedSetupSendsNothingAndKeepsTheLinkInForce) {
  init_bitbang();
  LCDsetPixel(0, 0, 1);
  gpio_reset();
  spi_set_setup_result(-1);
  EXPECT_EQ(LCDInitSPI(1, 7, 8, 45), -1);
  EXPECT_EQ(spi_setups(), (std::vector<SpiSetupCall>{{1, 4'000'000}}));
  EXPECT_TRUE(gpio_events().empty());  // no pin write, no transfer

  // Still bit-banged on the old pins, the picture as drawn.
  LCDdisplay();
  EXPECT_TRUE(spi_transfers().empty());
  const auto bytes = decoded_bytes(gpio_events());
  ASSERT_EQ(bytes.size(), 517u);
  EXPECT_EQ(bytes[2], (ReceivedByte{true, 0x01}));
}

TEST_F(SpiLink, LcdInitGoesBackToTheBitBangedLink) {
  ASSERT_NO_FATAL_FAILURE(init_spi());
  init_bitbang();
  gpio_reset();
  LCDdisplay();
  EXPECT_TRUE(spi_transfers().empty());
  EXPECT_EQ(gpio_events().size(), 517u * 27u);
  EXPECT_EQ(decoded_bytes(gpio_events()).size(), 517u);
}

TEST_F(SpiLink, TheChannelGivenIsTheOneEveryTransferUses) {
  ASSERT_EQ(LCDInitSPI(1, kDc, kRst, 45), 0);
  LCDdisplay();
  ASSERT_EQ(spi_setups().size(), 1u);
  EXPECT_EQ(spi_setups()[0].channel, 1);
  for (const SpiTransfer &t : spi_transfers()) EXPECT_EQ(t.channel, 1);
}

}  // namespace
}  // namespace pcd8544::test
