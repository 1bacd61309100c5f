// The display link: byte frames, busy-waits, reset and set-up, contrast and
// the frame transfer, checked against the recorded pin writes and against the
// controller model that decodes them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using Link = DriverTest;
using emu::ReceivedByte;
using Lines = std::vector<std::string>;

// Busy-wait decrements spent with the clock high for each bit, so one byte costs 8 * 400 = 3200.
// The decrement totals checked below are built from this figure.
constexpr uint64_t kClockHigh = 400;

// The pin writes of one byte frame, with the clock-high waits.
Lines frame_lines(const PinMap &pins, bool data, uint8_t value) {
  auto w = [](int pin, int level) {
    return "write " + std::to_string(pin) + " " + std::to_string(level);
  };
  // D/C is set before chip select falls, and the order matters because the tests compare these
  // lines one by one. Without the spin lines, a frame is 2 + 8 * 3 + 1 = 27 pin writes, the 27
  // that the event counts below multiply.
  Lines out{w(pins.dc, data), w(pins.cs, 0)};
  for (int bit = 7; bit >= 0; bit--) {
    out.push_back(w(pins.din, (value >> bit) & 1));
    out.push_back(w(pins.sclk, 1));
    out.push_back("spin " + std::to_string(kClockHigh));
    out.push_back(w(pins.sclk, 0));
  }
  out.push_back(w(pins.cs, 1));
  return out;
}

void append(Lines &to, const Lines &more) { to.insert(to.end(), more.begin(), more.end()); }

std::vector<ReceivedByte> commands(std::initializer_list<uint8_t> bytes) {
  std::vector<ReceivedByte> out;
  for (uint8_t b : bytes) out.push_back({false, b});
  return out;
}

// The levels on the data line at each rising clock edge.
std::vector<int> levels_at_rising_edges(const PinMap &pins) {
  std::vector<int> levels;
  // Stays -1 if the clock rises before the data line was ever written, so a missing data write
  // can't pass for a 0 or a 1.
  int din = -1;
  for (const auto &e : gpio_events()) {
    if (e.kind != GpioEvent::kWrite) continue;
    if (e.pin == pins.din) din = e.value;
    if (e.pin == pins.sclk && e.value == 1) levels.push_back(din);
  }
  return levels;
}

TEST_F(Link, InitSendsTheWholeSequenceForTheProgramsPins) {
  // Has to exist before LCDInit() runs, as the extent report it is to catch is made during that
  // call.
  ExtentReports extents;
  LCDInit(0, 1, 2, 3, 4, 45);

  const PinMap pins;
  // The clock goes low first, then chip select, and after that comes the reset pulse: low, a wait
  // of 4,000,000 decrements, high.
  Lines expected{"mode 1 1",  "mode 0 1",  "mode 2 1",  "mode 4 1",     "mode 3 1",
                 "write 0 0", "write 3 0", "write 4 0", "spin 4000000", "write 4 1"};
  // 0x21 selects the extended instructions, which 0x14 (bias 4) and 0xAD (0x80 | 45, the contrast)
  // need; 0x20 goes back to the basic set, where 0x0C selects normal display mode.
  for (uint8_t cmd : {0x21, 0x14, 0xAD, 0x20, 0x0C})
    append(expected, frame_lines(pins, false, cmd));
  EXPECT_EQ(event_lines(gpio_events()), expected);

  EXPECT_EQ(extents.reports(), (std::vector<std::array<uint8_t, 4>>{{0, 0, 83, 47}}));
  const auto stored = pcd8544_probe_get_pins();
  EXPECT_EQ(stored.din, 1);
  EXPECT_EQ(stored.sclk, 0);
  EXPECT_EQ(stored.dc, 2);
  EXPECT_EQ(stored.rst, 4);
  EXPECT_EQ(stored.cs, 3);
  const auto state = text_state();
  EXPECT_EQ(std::vector<int>({state.cursor_x, state.cursor_y, state.textsize, state.textcolor}),
            std::vector<int>({0, 0, 1, 1}));
  // The reset wait plus five command bytes: 4,000,000 + 5 * 3200 = 4,016,000.
  EXPECT_EQ(pcd8544_probe_decrements, 4'000'000u + 5 * 8 * kClockHigh);
}

TEST_F(Link, FunctionSetPutsItsBitsOnTheDataLineMostSignificantFirst) {
  LCDInit(0, 1, 2, 3, 4, 45);
  const auto levels = levels_at_rising_edges(PinMap{});
  ASSERT_GE(levels.size(), 8u);
  // 0x21 is 0010 0001 in binary, the first command after the reset.
  EXPECT_EQ(std::vector<int>(levels.begin(), levels.begin() + 8),
            (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(Link, ChipSelectIsDrivenLowUpFrontOnlyForAPositiveStoredPin) {
  struct Case {
    uint8_t given;
    int as_library_pin;  // the stored signed 8-bit pin, widened
    bool driven_low_up_front;
  };
  // The pin is stored as a signed 8-bit value, so 128 turns into -128 and 255 into -1. Pin 0 is
  // the boundary case: it is valid as a number but not positive, so it gets no early low.
  const Case cases[] = {
      {1, 1, true}, {127, 127, true}, {0, 0, false}, {128, -128, false}, {255, -1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "chip select given as " << int(c.given));
    gpio_reset();
    // Clock, data, D/C and reset on pins that no chip select case uses.
    LCDInit(10, 11, 12, c.given, 14, 45);
    const auto &ev = gpio_events();
    ASSERT_GE(ev.size(), 7u);
    EXPECT_EQ(ev[4], (GpioEvent{GpioEvent::kPinMode, c.as_library_pin, 1, 0}));
    EXPECT_EQ(ev[5], (GpioEvent{GpioEvent::kWrite, 10, 0, 0}));  // the clock low
    // Index 6 follows five pin modes and the clock write. It holds the early chip select low if
    // there is one, otherwise the first write of the reset pulse on pin 14.
    const bool low_first = ev[6] == GpioEvent{GpioEvent::kWrite, c.as_library_pin, 0, 0};
    EXPECT_EQ(low_first, c.driven_low_up_front);
    // Every byte frame drives chip select low and high, whatever its number.
    size_t lows = 0, highs = 0;
    // Starts after index 6 so that the early low isn't counted with the five that belong to the
    // command frames.
    for (size_t i = 7; i < ev.size(); i++) {
      if (ev[i].kind == GpioEvent::kWrite && ev[i].pin == c.as_library_pin) {
        (ev[i].value ? highs : lows)++;
      }
    }
    EXPECT_EQ(lows, 5u);
    EXPECT_EQ(highs, 5u);
    // Pin modes, clock low, the optional chip select low, two reset writes and five frames: 144
    // events with the early low, 143 without. Waits are not events of their own.
    EXPECT_EQ(ev.size(), 5 + 1 + (c.driven_low_up_front ? 1 : 0) + 2 + 5 * 27u);
  }
}

TEST_F(Link, ContrastIsCappedAt127InInitAndInSetContrast) {
  // The byte sent is 0x80 | min(contrast, 127). Without the cap, 128 would go out as 0x80, the
  // same as contrast 0, and 200 as 0xC8, which is contrast 72.
  const std::pair<uint8_t, uint8_t> table[] = {{0, 0x80},   {45, 0xAD},  {127, 0xFF},
                                               {128, 0xFF}, {200, 0xFF}, {255, 0xFF}};
  for (auto [given, sent] : table) {
    SCOPED_TRACE(testing::Message() << "contrast " << int(given));
    gpio_reset();
    LCDInit(0, 1, 2, 3, 4, given);
    EXPECT_EQ(decoded_bytes(gpio_events()), commands({0x21, 0x14, sent, 0x20, 0x0C}));

    gpio_reset();
    LCDsetContrast(given);
    // The contrast command belongs to the extended set, so it is wrapped in 0x21 and 0x20. If the
    // last byte were missing, the commands that follow would be read as extended ones.
    EXPECT_EQ(decoded_bytes(gpio_events()), commands({0x21, sent, 0x20}));
    EXPECT_EQ(gpio_events().size(), 3 * 27u);
  }
}

TEST_F(Link, SetContrastLeavesFrameBufferAndTextStateAlone) {
  LCDInit(0, 1, 2, 3, 4, 45);
  fill_buffer(0x5A);
  pcd8544_probe_set_text_state({12, 34, 1, 1});
  LCDsetContrast(60);
  for (uint8_t b : pcd8544_buffer) ASSERT_EQ(b, 0x5A);
  EXPECT_EQ(text_state().cursor_x, 12);
  EXPECT_EQ(text_state().cursor_y, 34);
}

TEST_F(Link, ShiftOutBitOrders) {
  struct Case {
    uint8_t order, value;
    std::vector<int> levels;
  };
  // Order 0 sends the least significant bit first, and the other orders tried, 1, 2 and 255, send
  // the most significant first. 0xC4 is 1100 0100, so order 0 gives 0 0 1 0 0 0 1 1.
  const Case cases[] = {
      {0, 0x01, {1, 0, 0, 0, 0, 0, 0, 0}}, {1, 0x01, {0, 0, 0, 0, 0, 0, 0, 1}},
      {2, 0x01, {0, 0, 0, 0, 0, 0, 0, 1}}, {255, 0x01, {0, 0, 0, 0, 0, 0, 0, 1}},
      {0, 0xC4, {0, 0, 1, 0, 0, 0, 1, 1}}, {1, 0xC4, {1, 1, 0, 0, 0, 1, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "bit order " << int(c.order) << ", value " << int(c.value));
    gpio_reset();
    // Pins above 127 reach the GPIO library as 128-255 here: shiftOut's
    // parameters are unsigned.
    shiftOut(200, 201, c.order, c.value);
    EXPECT_EQ(levels_at_rising_edges(PinMap{.sclk = 201, .din = 200}), c.levels);
    // Eight bits of three writes each: shiftOut() itself touches neither D/C nor chip select.
    EXPECT_EQ(gpio_events().size(), 24u);
    EXPECT_EQ(pcd8544_probe_decrements, 8 * kClockHigh);
  }
}

TEST_F(Link, DelayCountsEightThousandDecrementsPerUnit) {
  for (auto [units, decrements] : {std::pair<uint32_t, uint64_t>{0, 0}, {1, 8000}, {3, 24000}}) {
    pcd8544_probe_decrements = 0;
    _delay_ms(units);
    EXPECT_EQ(pcd8544_probe_decrements, decrements) << units;
  }
  EXPECT_TRUE(gpio_events().empty());
}

// The stream a transfer must produce for a given buffer.
std::vector<ReceivedByte> transfer_stream(const uint8_t *buffer) {
  // Each bank takes a Set Y (0x40 + bank), a Set X 0 (0x80) and 84 data bytes; the closing 0x40
  // puts Y back to bank 0. That makes 6 * 86 + 1 = 517 bytes.
  std::vector<ReceivedByte> out;
  for (int bank = 0; bank < 6; bank++) {
    out.push_back({false, uint8_t(0x40 + bank)});
    out.push_back({false, 0x80});
    for (int col = 0; col < 84; col++) out.push_back({true, buffer[bank * 84 + col]});
  }
  out.push_back({false, 0x40});
  return out;
}

TEST_F(Link, DisplaySendsEveryBankAddressedAndLeavesStateAlone) {
  LCDInit(0, 1, 2, 3, 4, 45);
  // Neighbouring bytes differ, and so do the same columns of neighbouring banks (byte 0 is 3, byte
  // 84 is 79), so a shifted column or swapped bank shows up in the comparison.
  for (int i = 0; i < 504; i++) pcd8544_buffer[i] = uint8_t(i * 7 + 3);
  uint8_t before[504];
  std::memcpy(before, pcd8544_buffer, sizeof before);
  pcd8544_probe_set_text_state({30, 17, 1, 1});

  gpio_reset();
  LCDdisplay();
  // 517 bytes * 27 pin writes.
  EXPECT_EQ(gpio_events().size(), 13'959u);
  // 517 bytes * 3200 decrements, with none left over from LCDInit(): the count relies on
  // gpio_reset() starting it afresh.
  EXPECT_EQ(pcd8544_probe_decrements, 1'654'400u);
  const auto sent = decoded_bytes(gpio_events());
  EXPECT_EQ(sent, transfer_stream(before));
  EXPECT_EQ(std::memcmp(before, pcd8544_buffer, sizeof before), 0);
  EXPECT_EQ(text_state().cursor_x, 30);
  EXPECT_EQ(text_state().cursor_y, 17);

  // A second transfer with nothing drawn in between repeats it exactly.
  gpio_reset();
  LCDdisplay();
  EXPECT_EQ(decoded_bytes(gpio_events()), sent);
}

TEST_F(Link, ClearedFrameStillSendsAll504DataBytes) {
  LCDInit(0, 1, 2, 3, 4, 45);
  gpio_reset();
  LCDdisplay();
  const auto sent = decoded_bytes(gpio_events());
  ASSERT_EQ(sent.size(), 517u);
  size_t zeros = 0;
  // The data flag keeps the 13 addressing commands out of the count, leaving 517 - 13 = 504.
  for (const auto &b : sent) zeros += b.data && b.value == 0;
  EXPECT_EQ(zeros, 504u);
}

// End to end: what the driver sends arrives in the controller model's
// display memory byte for byte, with the controller configured as set up.
TEST_F(Link, PictureArrivesInTheControllersMemory) {
  LCDInit(0, 1, 2, 3, 4, 45);
  for (int x = 0; x < 84; x++) {
    for (int y = 0; y < 48; y++) {
      if ((x * x + y * 3) % 7 == 0 || x == y) LCDsetPixel(uint8_t(x), uint8_t(y), 1);
    }
  }
  LCDdisplay();

  emu::Controller panel;
  // The events still include those of LCDInit(), as nothing was reset in between. The model needs
  // them: the register checks below depend on the set-up commands as well as on the frame.
  replay(gpio_events(), panel);
  for (const auto &f : panel.faults()) ADD_FAILURE() << f.describe();
  EXPECT_TRUE(std::equal(panel.memory().begin(), panel.memory().end(), pcd8544_buffer));
  EXPECT_FALSE(panel.powered_down());
  EXPECT_FALSE(panel.vertical_addressing());
  EXPECT_FALSE(panel.extended_set());
  EXPECT_EQ(panel.display_mode(), emu::DisplayMode::kNormal);
  EXPECT_EQ(panel.vop(), 45);
  EXPECT_EQ(panel.bias(), 4);
  // The result of the closing 0x40 of the transfer.
  EXPECT_EQ(panel.y_address(), 0);
  EXPECT_EQ(emu::render_ascii(panel), buffer_picture());
}

}  // namespace
}  // namespace pcd8544::test
