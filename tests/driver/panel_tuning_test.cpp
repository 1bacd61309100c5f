// Bias and temperature coefficient: the bytes each call sends, decoded from
// the pin writes, and the emulated controller's registers after them, kept
// through contrast changes, power-down and waking.
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using emu::ReceivedByte;

std::vector<ReceivedByte> commands(std::initializer_list<uint8_t> bytes) {
  std::vector<ReceivedByte> out;
  for (uint8_t b : bytes) out.push_back({false, b});
  return out;
}

class PanelTuning : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    LCDInit(0, 1, 2, 3, 4, 45);
  }
  void mark() { marked_ = gpio_events().size(); }
  std::vector<ReceivedByte> sent_since_mark() const {
    return decoded_bytes({gpio_events().begin() + static_cast<long>(marked_), gpio_events().end()});
  }
  // A panel fed every pin write since LCDInit().
  const emu::Controller &panel() {
    panel_ = emu::Controller();
    replay(gpio_events(), panel_);
    for (const auto &f : panel_.faults()) ADD_FAILURE() << f.describe();
    return panel_;
  }

 private:
  size_t marked_ = 0;
  emu::Controller panel_;
};

TEST_F(PanelTuning, TheSetUpSendsBias4AndLeavesTheCoefficientAtItsReset0) {
  EXPECT_EQ(panel().bias(), 4);
  EXPECT_EQ(panel().temperature_coefficient(), 0);
}

// Each is one instruction of the extended set, between two Function set
// bytes, as the contrast is; values past the range are taken as its top.
TEST_F(PanelTuning, EachSettingIsOneExtendedInstruction) {
  const struct {
    void (*set)(uint8_t);
    uint8_t value;
    std::vector<ReceivedByte> sent;
    int bias, tc;
  } cases[] = {
      {&LCDsetBias, 3, commands({0x21, 0x13, 0x20}), 3, 0},
      {&LCDsetBias, 0, commands({0x21, 0x10, 0x20}), 0, 0},
      {&LCDsetBias, 9, commands({0x21, 0x17, 0x20}), 7, 0},
      {&LCDsetTemperatureCoefficient, 2, commands({0x21, 0x06, 0x20}), 7, 2},
      {&LCDsetTemperatureCoefficient, 200, commands({0x21, 0x07, 0x20}), 7, 3},
  };
  for (const auto &c : cases) {
    mark();
    c.set(c.value);
    EXPECT_EQ(sent_since_mark(), c.sent) << int(c.value);
    EXPECT_EQ(panel().bias(), c.bias);
    EXPECT_EQ(panel().temperature_coefficient(), c.tc);
  }
}

// Like Vop: a contrast change leaves them, power-down keeps the chip asleep
// while they are set, waking sends them again with Vop, and a new set-up
// sends them in its configuration.
TEST_F(PanelTuning, KeptThroughContrastPowerDownWakeAndSetUp) {
  LCDsetBias(2);
  LCDsetTemperatureCoefficient(1);
  LCDsetContrast(60);
  EXPECT_EQ(panel().bias(), 2);
  EXPECT_EQ(panel().temperature_coefficient(), 1);

  LCDpowerDown();
  mark();
  LCDsetBias(5);
  LCDsetTemperatureCoefficient(3);
  EXPECT_EQ(sent_since_mark(), commands({0x25, 0x15, 0x24, 0x25, 0x07, 0x24}));
  EXPECT_TRUE(panel().powered_down());

  mark();
  LCDpowerUp();
  EXPECT_EQ(sent_since_mark(), commands({0x21, 0x15, 0x07, 0x80 | 60, 0x20, 0x0C}));
  EXPECT_FALSE(panel().powered_down());
  EXPECT_EQ(panel().bias(), 5);
  EXPECT_EQ(panel().temperature_coefficient(), 3);

  mark();
  LCDInit(0, 1, 2, 3, 4, 45);
  const auto sent = sent_since_mark();
  EXPECT_EQ(sent, commands({0x21, 0x15, 0x07, 0xAD, 0x20, 0x0C}));
  EXPECT_EQ(panel().bias(), 5);
  EXPECT_EQ(panel().temperature_coefficient(), 3);
}

// Back at the set-up's own values, waking and the set-up send exactly what
// they send without these calls.
TEST_F(PanelTuning, AtTheDefaultsTheStreamsAreAsWithoutThem) {
  LCDsetBias(6);
  LCDsetTemperatureCoefficient(2);
  LCDsetBias(4);
  LCDsetTemperatureCoefficient(0);
  mark();
  LCDpowerUp();
  EXPECT_EQ(sent_since_mark(), commands({0x21, 0xAD, 0x20, 0x0C}));
  mark();
  LCDInit(0, 1, 2, 3, 4, 45);
  EXPECT_EQ(sent_since_mark(), commands({0x21, 0x14, 0xAD, 0x20, 0x0C}));
}

}  // namespace
}  // namespace pcd8544::test
