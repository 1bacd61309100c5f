// The PCD8544 model against the datasheet: serial framing, reset, both
// instruction sets, addressing, what the glass shows, the fault record, fault
// injection and the renderers.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <optional>

#include "pcd8544_emulator.h"
#include "picture.h"
#include "png_file.h"
#include "temp_folder.h"

namespace pcd8544::emu {
namespace {

using test::picture;
using test::read_png;

constexpr uint8_t kActiveExtended = 0x21;  // Function set: PD 0, V 0, H 1
constexpr uint8_t kActiveBasic = 0x20;     // Function set: PD 0, V 0, H 0
constexpr uint8_t kActiveVertical = 0x22;  // Function set: PD 0, V 1, H 0
constexpr uint8_t kPowerDown = 0x24;       // Function set: PD 1, V 0, H 0
constexpr uint8_t kBias4 = 0x14;
constexpr uint8_t kVop45 = 0x80 | 45;
constexpr uint8_t kBlank = 0x08, kNormal = 0x0C, kAllOn = 0x09, kInverse = 0x0D;

uint8_t set_x(int x) { return static_cast<uint8_t>(0x80 | x); }
uint8_t set_y(int y) { return static_cast<uint8_t>(0x40 | y); }

// Drives the panel's lines the way a bit-banging host does.
class PanelTest : public ::testing::Test {
 public:  // also for the lambdas of case tables
  // Clocks n bits of value out, bit 7 first, without touching SCE or D/C.
  void clock_bits(uint8_t value, int n = 8) {
    for (int i = 7; i > 7 - n; i--) {
      panel.set_line(Line::kSdin, (value >> i) & 1);
      panel.set_line(Line::kSclk, true);
      panel.set_line(Line::kSclk, false);
    }
  }
  // One byte framed by SCE, D/C set before it.
  void send(bool data, uint8_t value) {
    panel.set_line(Line::kDc, data);
    panel.set_line(Line::kSce, false);
    clock_bits(value);
    panel.set_line(Line::kSce, true);
  }
  void commands(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) send(false, b);
  }
  void data(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) send(true, b);
  }
  void reset_pulse() {
    panel.set_line(Line::kRes, false);
    panel.set_line(Line::kRes, true);
  }
  // Reset and the configuration the driver sends, ending in normal mode.
  void bring_up() {
    reset_pulse();
    commands({kActiveExtended, kBias4, kVop45, kActiveBasic, kNormal});
  }
  // Bias system and Vop, from the basic set and back to it.
  void set_contrast(int bias, int vop) {
    commands({kActiveExtended, static_cast<uint8_t>(0x10 | bias), static_cast<uint8_t>(0x80 | vop),
              kActiveBasic});
  }
  // Writes 504 zero bytes from (0, 0), leaving the address at (0, 0).
  void clear_memory() {
    commands({set_y(0), set_x(0)});
    for (int i = 0; i < kWidth * kBanks; i++) send(true, 0);
  }
  std::vector<FaultKind> fault_kinds() const {
    std::vector<FaultKind> kinds;
    for (const auto &f : panel.faults()) kinds.push_back(f.kind);
    return kinds;
  }
  std::string faults_text() const {
    std::string text;
    for (const auto &f : panel.faults()) text += f.describe() + "\n";
    return text;
  }

  Controller panel;
};

// The region (x, y, w, h) of an ASCII rendering.
std::string crop(const std::string &ascii, int x, int y, int w, int h) {
  std::string out;
  for (int row = y; row < y + h; row++) {
    out += ascii.substr(row * (kWidth + 1) + x, w);
    out += '\n';
  }
  return out;
}

TEST_F(PanelTest, TakesBitsMsbFirstAndReadsDcWithTheEighthBit) {
  bring_up();
  panel.clear_received();
  // D/C low for seven bits, high at the eighth: a data byte.
  panel.set_line(Line::kDc, false);
  panel.set_line(Line::kSce, false);
  clock_bits(0xA5, 7);
  panel.set_line(Line::kDc, true);
  clock_bits(0x80, 1);  // the last bit of 0xA5
  // SCE kept low: the next edge carries bit 7 of the next byte.
  panel.set_line(Line::kDc, false);
  clock_bits(0x00);
  panel.set_line(Line::kSce, true);
  // Edges while SCE is high are no bits.
  clock_bits(0xFF);

  const std::vector<ReceivedByte> expected{{true, 0xA5}, {false, 0x00}};
  EXPECT_EQ(panel.received(), expected);
  EXPECT_EQ(panel.counters().rising_edges, 5 * 8 + 16u);
  EXPECT_EQ(panel.counters().bytes, 7u);
  EXPECT_EQ(panel.counters().commands, 6u);
  EXPECT_EQ(panel.counters().data_bytes, 1u);
  EXPECT_TRUE(panel.faults().empty()) << faults_text();
}

// A long run holds flat memory: the received bytes are a window of the last
// kReceivedKept, oldest first, while the counters count them all.
TEST_F(PanelTest, KeepsTheLastReceivedBytesInOrder) {
  bring_up();
  panel.clear_received();
  const size_t kept = Controller::kReceivedKept, sent = kept + 1000;
  for (size_t i = 0; i < sent; i++) send(true, static_cast<uint8_t>(i * 7));
  const auto bytes = panel.received();
  ASSERT_EQ(bytes.size(), kept);
  EXPECT_EQ(bytes.front(), (ReceivedByte{true, static_cast<uint8_t>((sent - kept) * 7)}));
  EXPECT_EQ(bytes.back(), (ReceivedByte{true, static_cast<uint8_t>((sent - 1) * 7)}));
  for (size_t i = 1; i < kept; i++) {
    ASSERT_EQ(static_cast<uint8_t>(bytes[i].value - bytes[i - 1].value), 7) << i;
  }
  EXPECT_EQ(panel.counters().data_bytes, sent);
  panel.clear_received();
  EXPECT_TRUE(panel.received().empty());
  send(false, 0x00);
  EXPECT_EQ(panel.received(), (std::vector<ReceivedByte>{{false, 0x00}}));
}

TEST_F(PanelTest, InterruptedByteIsDroppedAndTheNextArrivesWhole) {
  struct Case {
    const char *name;
    Line interrupt;  // SCE rising or RES falling
  };
  for (const Case c : {Case{"SCE high", Line::kSce}, Case{"RES low", Line::kRes}}) {
    SCOPED_TRACE(c.name);
    panel = Controller();
    bring_up();
    panel.clear_received();
    commands({set_y(1), set_x(2)});
    panel.set_line(Line::kDc, true);
    panel.set_line(Line::kSce, false);
    clock_bits(0xE0, 3);
    if (c.interrupt == Line::kSce) {
      panel.set_line(Line::kSce, true);
    } else {
      panel.set_line(Line::kRes, false);
      panel.set_line(Line::kRes, true);
      commands({set_y(1), set_x(2)});
    }
    send(true, 0x5A);

    ASSERT_EQ(fault_kinds(), std::vector<FaultKind>{FaultKind::kByteCutShort});
    EXPECT_EQ(panel.faults()[0].value, 0x07);  // the three bits taken, 111
    EXPECT_EQ(panel.faults()[0].byte_index, 7u);
    EXPECT_EQ(panel.counters().dropped_bits, 3u);
    EXPECT_EQ(panel.received().back(), (ReceivedByte{true, 0x5A}));
    EXPECT_EQ(panel.memory()[1 * kWidth + 2], 0x5A);
  }
}

TEST_F(PanelTest, ResetRestoresTheResetStateAndKeepsMemory) {
  bring_up();
  commands({0x23, 0x06, 0x13, 0x80 | 90, 0x22, set_x(10), set_y(3), kInverse});
  data({0x3C});
  ASSERT_EQ(panel.y_address(), 4);  // vertical addressing moved on
  const auto memory = panel.memory();

  reset_pulse();
  EXPECT_TRUE(panel.powered_down());
  EXPECT_FALSE(panel.vertical_addressing());
  EXPECT_FALSE(panel.extended_set());
  EXPECT_EQ(panel.display_mode(), DisplayMode::kBlank);
  EXPECT_EQ(panel.x_address(), 0);
  EXPECT_EQ(panel.y_address(), 0);
  EXPECT_EQ(panel.temperature_coefficient(), 0);
  EXPECT_EQ(panel.bias(), 0);
  EXPECT_EQ(panel.vop(), 0);
  EXPECT_EQ(panel.memory(), memory);
  EXPECT_EQ(panel.memory()[3 * kWidth + 10], 0x3C);
  EXPECT_EQ(panel.counters().resets, 2u);
  EXPECT_TRUE(panel.faults().empty()) << faults_text();
}

TEST_F(PanelTest, PowerOnMemoryIsTheSameNoiseEveryTime) {
  const Controller other;
  EXPECT_EQ(panel.memory(), other.memory());
  int set = 0;
  for (uint8_t byte : panel.memory()) set += std::popcount(byte);
  EXPECT_GT(set, 1000);  // of 4032 bits: neither blank nor solid
  EXPECT_LT(set, 3000);
  EXPECT_FALSE(panel.has_been_reset());
}

TEST_F(PanelTest, AddressAdvancesAndWrapsInBothModes) {
  struct Case {
    const char *name;
    bool vertical;
    int x, y;                                  // address to start from
    std::vector<std::pair<int, int>> landing;  // where each byte goes
    std::pair<int, int> after;                 // address afterwards
  };
  const Case cases[] = {
      {"horizontal, end of a bank", false, 82, 0, {{82, 0}, {83, 0}, {0, 1}}, {1, 1}},
      {"horizontal, last address", false, 83, 5, {{83, 5}, {0, 0}}, {1, 0}},
      {"vertical, end of a column", true, 7, 4, {{7, 4}, {7, 5}, {8, 0}}, {8, 1}},
      {"vertical, last address", true, 83, 5, {{83, 5}, {0, 0}}, {0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    panel = Controller();
    bring_up();
    commands({c.vertical ? kActiveVertical : kActiveBasic, set_x(c.x), set_y(c.y)});
    auto expected = panel.memory();
    for (size_t i = 0; i < c.landing.size(); i++) {
      send(true, static_cast<uint8_t>(0xA0 + i));
      expected[c.landing[i].second * kWidth + c.landing[i].first] = static_cast<uint8_t>(0xA0 + i);
    }
    EXPECT_EQ(panel.memory(), expected);
    EXPECT_EQ(std::make_pair(int{panel.x_address()}, int{panel.y_address()}), c.after);
  }
}

TEST_F(PanelTest, FullMemoryWriteComesBackToTheStart) {
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    panel = Controller();
    bring_up();
    commands({vertical ? kActiveVertical : kActiveBasic, set_x(0), set_y(0)});
    for (int i = 0; i < kWidth * kBanks; i++) send(true, static_cast<uint8_t>(i));
    EXPECT_EQ(panel.x_address(), 0);
    EXPECT_EQ(panel.y_address(), 0);
    // Byte i went to (i mod 84, i / 84), or in vertical order to (i / 6, i mod 6).
    const int at_x5_y2 = vertical ? 5 * kBanks + 2 : 2 * kWidth + 5;
    EXPECT_EQ(panel.memory()[2 * kWidth + 5], static_cast<uint8_t>(at_x5_y2));
    EXPECT_EQ(panel.memory()[5 * kWidth + 83], static_cast<uint8_t>(503));
  }
}

TEST_F(PanelTest, GlassFollowsPowerVopAndDisplayMode) {
  struct Case {
    const char *name;
    std::vector<uint8_t> commands;  // after reset and memory: 0x01 at (0, 0)
    bool lit;
    const char *top_left;  // pixels (0, 0) and (1, 0)
  };
  const Case cases[] = {
      {"after reset", {}, false, ".."},
      {"blank", {kActiveExtended, kVop45, kActiveBasic, kBlank}, false, ".."},
      {"normal", {kActiveExtended, kVop45, kActiveBasic, kNormal}, true, "#."},
      {"all on", {kActiveExtended, kVop45, kActiveBasic, kAllOn}, true, "##"},
      {"inverse", {kActiveExtended, kVop45, kActiveBasic, kInverse}, true, ".#"},
      {"powered down", {kActiveExtended, kVop45, kActiveBasic, kNormal, kPowerDown}, false, ".."},
      {"Vop 0", {kActiveExtended, 0x80, kActiveBasic, kNormal}, false, ".."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    panel = Controller();
    reset_pulse();
    clear_memory();
    data({0x01});
    for (uint8_t b : c.commands) send(false, b);
    EXPECT_EQ(panel.glass_lit(), c.lit);
    EXPECT_EQ(crop(render_ascii(panel), 0, 0, 2, 1), std::string(c.top_left) + "\n");
    EXPECT_EQ(panel.memory()[0], 0x01);  // what the glass shows never changes memory
  }
}

TEST_F(PanelTest, ContrastSetsHowDarkTheGlassLooks) {
  struct Case {
    int bias, vop;
    int ink_min, ink_max, haze_min, haze_max;
  };
  const Case cases[] = {
      {4, 45, 255, 255, 0, 0},       // the driver's setting: crisp
      {4, 1, 0, 0, 0, 0},            // lit, but too low to show
      {4, 20, 1, 100, 0, 0},         // faint
      {4, 35, 101, 254, 0, 0},       // fading
      {4, 60, 255, 255, 1, 100},     // a grey tinge
      {4, 90, 255, 255, 101, 254},   // greying
      {4, 127, 255, 255, 255, 255},  // light and dark alike
      {0, 45, 0, 254, 0, 0},         // a lower bias system needs more Vop
      {7, 45, 255, 255, 1, 254},     // a higher one less
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("bias " + std::to_string(c.bias) + " Vop " + std::to_string(c.vop));
    reset_pulse();
    set_contrast(c.bias, c.vop);
    commands({kNormal});
    EXPECT_GE(panel.glass_ink(), c.ink_min);
    EXPECT_LE(panel.glass_ink(), c.ink_max);
    EXPECT_GE(panel.glass_haze(), c.haze_min);
    EXPECT_LE(panel.glass_haze(), c.haze_max);
    const Glass snapshot = glass(panel);
    EXPECT_EQ(snapshot.ink, panel.glass_ink());
    EXPECT_EQ(snapshot.haze, panel.glass_haze());
  }

  // Over the whole range, both only grow with Vop.
  reset_pulse();
  commands({kActiveBasic, kNormal});
  int ink = 0, haze = 0;
  for (int vop = 1; vop <= 127; vop++) {
    SCOPED_TRACE("Vop " + std::to_string(vop));
    set_contrast(4, vop);
    EXPECT_GE(panel.glass_ink(), ink);
    EXPECT_GE(panel.glass_haze(), haze);
    ink = panel.glass_ink();
    haze = panel.glass_haze();
  }

  // Nothing shows, however high the voltage, while powered down or blank.
  commands({kPowerDown});
  EXPECT_EQ(panel.glass_ink(), 0);
  EXPECT_EQ(panel.glass_haze(), 0);
  commands({kActiveBasic, kBlank});
  EXPECT_EQ(panel.glass_haze(), 0);
}

TEST_F(PanelTest, DecodesEachInstructionInItsOwnSet) {
  // Starting from the driver's configuration (basic or extended set), the
  // state one byte leaves behind.
  struct Case {
    bool extended;
    uint8_t byte;
    int x, y, vop, tc, bias;
    DisplayMode mode;
    std::optional<FaultKind> fault;
  };
  using enum DisplayMode;
  const Case cases[] = {
      {false, 0x00, 0, 0, 45, 0, 4, kNormal, {}},        // NOP
      {true, 0x00, 0, 0, 45, 0, 4, kNormal, {}},         // NOP
      {false, set_x(45), 45, 0, 45, 0, 4, kNormal, {}},  // Set X
      {true, 0x80 | 45, 0, 0, 45, 0, 4, kNormal, {}},    // Set Vop 45
      {true, 0x80 | 100, 0, 0, 100, 0, 4, kNormal, {}},  // Set Vop 100
      {false, set_x(83), 83, 0, 45, 0, 4, kNormal, {}},  // last column
      {false, set_y(5), 0, 5, 45, 0, 4, kNormal, {}},    // last bank
      {false, 0x0D, 0, 0, 45, 0, 4, kInverse, {}},       // Display control
      {true, 0x06, 0, 0, 45, 2, 4, kNormal, {}},         // Temperature control
      {true, 0x17, 0, 0, 45, 0, 7, kNormal, {}},         // Bias system
      {false, 0x06, 0, 0, 45, 0, 4, kNormal, FaultKind::kReservedInstruction},
      {false, 0x13, 0, 0, 45, 0, 4, kNormal, FaultKind::kReservedInstruction},
      {true, 0x01, 0, 0, 45, 0, 4, kNormal, FaultKind::kReservedInstruction},
      {true, 0x0C, 0, 0, 45, 0, 4, kNormal, FaultKind::kReservedInstruction},
      {true, set_y(2), 0, 0, 45, 0, 4, kNormal, FaultKind::kReservedInstruction},
      {false, 0x0A, 0, 0, 45, 0, 4, kNormal, FaultKind::kReservedInstruction},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.extended ? "H=1 " : "H=0 ") << std::hex << "0x" << int{c.byte});
    panel = Controller();
    bring_up();
    if (c.extended) send(false, kActiveExtended);
    send(false, c.byte);
    EXPECT_EQ(panel.x_address(), c.x);
    EXPECT_EQ(panel.y_address(), c.y);
    EXPECT_EQ(panel.vop(), c.vop);
    EXPECT_EQ(panel.temperature_coefficient(), c.tc);
    EXPECT_EQ(panel.bias(), c.bias);
    EXPECT_EQ(panel.display_mode(), c.mode);
    EXPECT_EQ(panel.extended_set(), c.extended);
    EXPECT_FALSE(panel.powered_down());
    std::vector<FaultKind> faults;
    if (c.fault) faults.push_back(*c.fault);
    EXPECT_EQ(fault_kinds(), faults) << faults_text();
  }
}

TEST_F(PanelTest, FunctionSetWorksInBothSets) {
  bring_up();
  commands({kActiveExtended, 0x27});  // from H=1: PD 1, V 1, H 1
  EXPECT_TRUE(panel.powered_down());
  EXPECT_TRUE(panel.vertical_addressing());
  EXPECT_TRUE(panel.extended_set());
  commands({kActiveBasic});
  EXPECT_FALSE(panel.powered_down());
  EXPECT_FALSE(panel.vertical_addressing());
  EXPECT_FALSE(panel.extended_set());
}

TEST_F(PanelTest, RecordsProtocolFaults) {
  struct Case {
    const char *name;
    std::function<void(PanelTest &)> act;
    std::vector<FaultKind> faults;
    uint64_t first_index;
  };
  using enum FaultKind;
  const Case cases[] = {
      {"bytes before any reset, reported once",
       [](PanelTest &t) {
         t.commands({kActiveBasic, kNormal});
         t.bring_up();
       },
       {kNoReset},
       0},
      {"reserved instruction", [](PanelTest &t) { t.commands({0x10}); }, {kReservedInstruction}, 5},
      {"X beyond 83, and a byte written there",
       [](PanelTest &t) {
         t.commands({set_x(84)});
         t.data({0xFF});
       },
       {kXOutOfRange, kXOutOfRange},
       5},
      {"Y beyond 5, and a byte written there",
       [](PanelTest &t) {
         t.commands({set_y(6)});
         t.data({0xFF});
       },
       {kYOutOfRange, kYOutOfRange},
       5},
      {"byte cut short",
       [](PanelTest &t) {
         t.panel.set_line(Line::kSce, false);
         t.clock_bits(0xFF, 5);
         t.panel.set_line(Line::kSce, true);
       },
       {kByteCutShort},
       5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    panel = Controller();
    if (c.faults[0] != kNoReset) bring_up();
    const auto memory = panel.memory();
    c.act(*this);
    EXPECT_EQ(fault_kinds(), c.faults) << faults_text();
    EXPECT_EQ(panel.faults()[0].byte_index, c.first_index);
    EXPECT_NE(panel.faults()[0].describe(), "");
    if (c.faults[0] != kNoReset) {
      EXPECT_EQ(panel.memory(), memory);  // nothing lands anywhere
    }
  }
}

TEST_F(PanelTest, OutOfRangeAddressWrapsBackOntoThePanel) {
  bring_up();
  commands({set_y(2), set_x(100)});
  EXPECT_EQ(panel.x_address(), 100);  // held as sent
  data({0xFF, 0x81});
  EXPECT_EQ(panel.memory()[3 * kWidth + 0], 0x81);  // the wrap after X = 83
}

TEST_F(PanelTest, StuckLineSpoilsTheStreamUntilReleased) {
  struct Case {
    const char *name;
    Line line;
    bool level;
    std::vector<ReceivedByte> received;  // for Set Y 1 then data 0x5A
  };
  const Case cases[] = {
      {"SDIN high", Line::kSdin, true, {{false, 0xFF}, {true, 0xFF}}},
      {"SDIN low", Line::kSdin, false, {{false, 0x00}, {true, 0x00}}},
      {"D/C low", Line::kDc, false, {{false, 0x41}, {false, 0x5A}}},
      {"D/C high", Line::kDc, true, {{true, 0x41}, {true, 0x5A}}},
      {"SCE high", Line::kSce, true, {}},
      {"SCLK low", Line::kSclk, false, {}},
      {"RES low", Line::kRes, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    panel = Controller();
    bring_up();
    panel.clear_received();
    panel.inject_stuck(c.line, c.level);
    commands({set_y(1)});
    data({0x5A});
    EXPECT_EQ(panel.received(), c.received);

    panel.release(c.line);  // back to the level last asked for
    panel.clear_received();
    commands({set_y(1)});
    data({0x5A});
    const std::vector<ReceivedByte> whole{{false, 0x41}, {true, 0x5A}};
    EXPECT_EQ(panel.received(), whole);
  }
}

TEST_F(PanelTest, StuckResetHoldsTheChipInReset) {
  bring_up();
  panel.inject_stuck(Line::kRes, false);
  EXPECT_TRUE(panel.powered_down());
  commands({kActiveBasic});
  EXPECT_TRUE(panel.powered_down());
  EXPECT_EQ(panel.counters().resets, 2u);
}

TEST_F(PanelTest, RendersAsciiAndUnicode) {
  bring_up();
  clear_memory();
  data({0x81, 0x42, 0x24});
  const std::string ascii = render_ascii(panel);
  ASSERT_EQ(ascii.size(), static_cast<size_t>((kWidth + 1) * kHeight));
  EXPECT_EQ(crop(ascii, 0, 0, 4, 8), picture({
                                         "#...",
                                         ".#..",
                                         "..#.",
                                         "....",
                                         "....",
                                         "..#.",
                                         ".#..",
                                         "#...",
                                     }));
  EXPECT_EQ(crop(render_ascii(panel, 'X', ' '), 0, 0, 3, 2), picture({"X  ", " X "}));

  const std::string unicode = render_unicode(panel);
  const size_t first = unicode.find('\n') + 1;  // below the frame's top
  EXPECT_EQ(unicode.substr(first, 10), "\u2502\u2580\u2584 ");
  int lines = 0;
  for (char ch : unicode) lines += ch == '\n';
  EXPECT_EQ(lines, kHeight / 2 + 2);

  send(false, kAllOn);
  std::string solid_row = "\u2502";
  for (int i = 0; i < kWidth; i++) solid_row += "\u2588";
  EXPECT_NE(render_unicode(panel).find(solid_row + "\u2502\n"), std::string::npos);
}

TEST_F(PanelTest, WritesThePanelAsPng) {
  bring_up();
  clear_memory();
  data({0x01});
  const test::TempFolder folder;
  const std::string path = folder.path("panel.png");
  std::string error;
  ASSERT_TRUE(write_png(panel, path, 4, &error)) << error;

  const auto image = read_png(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, kWidth * 4);
  EXPECT_EQ(image->height, kHeight * 4);
  const auto dark = image->at(1, 1), light = image->at(5, 1);
  EXPECT_LT(image->brightness(1, 1), image->brightness(5, 1) / 2);
  EXPECT_GT(light[1], light[2]);  // a green backlight
  EXPECT_GE(dark[2], dark[0]);    // dark pixels grey-blue
  // The seam between segments, lighter than the pixel.
  EXPECT_GT(image->brightness(3, 3), image->brightness(1, 1));
  EXPECT_LT(image->brightness(3, 3), image->brightness(5, 1));
}

TEST_F(PanelTest, PngShowsTheContrast) {
  // Pixel (0, 0) dark, (1, 0) light, at scale 1 (no seams).
  const test::TempFolder folder;
  const auto colours = [this, &folder](int vop) {
    bring_up();
    set_contrast(4, vop);
    clear_memory();
    data({0x01});
    const std::string path = folder.path("contrast.png");
    std::string error;
    EXPECT_TRUE(write_png(panel, path, 1, &error)) << error;
    const auto image = read_png(path);
    EXPECT_TRUE(image);
    return image ? std::pair{image->brightness(0, 0), image->brightness(1, 0)} : std::pair{0, 0};
  };
  const auto [dark45, light45] = colours(45);
  const auto [dark25, light25] = colours(25);
  const auto [dark90, light90] = colours(90);
  const auto [dark127, light127] = colours(127);
  EXPECT_LT(dark45, light45 / 2);
  // Low: the dark pixel fades towards the backlight, which stays as it was.
  EXPECT_GT(dark25, dark45);
  EXPECT_LT(dark25, light25);
  EXPECT_EQ(light25, light45);
  // High: the light pixels grey, the dark ones stay dark.
  EXPECT_LT(light90, light45);
  EXPECT_GT(light90, dark90);
  EXPECT_EQ(dark90, dark45);
  // At the top, one even grey.
  EXPECT_EQ(light127, dark127);
}

TEST_F(PanelTest, WritesFramesAsASheet) {
  bring_up();
  clear_memory();
  std::vector<Glass> frames{glass(panel)};
  data({0x01});
  frames.push_back(glass(panel));
  frames.push_back(glass(panel));
  const test::TempFolder folder;
  const std::string path = folder.path("sheet.png");
  std::string error;
  ASSERT_TRUE(write_png_sheet(frames, path, 2, 1, &error)) << error;

  const auto image = read_png(path);
  ASSERT_TRUE(image);
  // Gaps of two pixels around and between the frames, at scale 1.
  EXPECT_EQ(image->width, 2 + 2 * (kWidth + 2));
  EXPECT_EQ(image->height, 2 + 2 * (kHeight + 2));
  const auto light = image->at(2, 2);
  const int half = image->brightness(2, 2) / 2;
  EXPECT_LT(image->brightness(2 + kWidth + 2, 2), half);             // frame 2
  EXPECT_LT(image->brightness(2, 2 + kHeight + 2), half);            // frame 3
  EXPECT_NE(image->at(0, 0), light);                                 // the gap
  EXPECT_NE(image->at(image->width - 3, image->height - 3), light);  // no fourth frame
}

TEST_F(PanelTest, PngFailuresSayWhy) {
  const test::TempFolder folder;
  std::string error;
  EXPECT_FALSE(write_png(panel, "/nonexistent-directory/panel.png", 4, &error));
  EXPECT_NE(error.find("/nonexistent-directory/panel.png"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  EXPECT_FALSE(write_png(panel, folder.path("x.png"), 0, &error));
  EXPECT_NE(error.find("scale"), std::string::npos) << error;
  EXPECT_FALSE(write_png_sheet({}, folder.path("x.png"), 2, 1, &error));
  EXPECT_NE(error.find("no frames"), std::string::npos) << error;
}

}  // namespace
}  // namespace pcd8544::emu
