// The controller model's SPI entry and the emulated panel's SPI calls: bytes
// taken whole with the D/C level of the moment, the faults a host SPI
// controller can make (a byte with chip enable high, a clock above 4 MHz),
// and what wiringPiSPISetup / wiringPiSPIDataRW give a program.
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "emulated_panel.h"
#include "pcd8544_emulator.h"

namespace pcd8544::emu {
namespace {

// A panel after a reset pulse, chip enable high as an SPI controller idles,
// D/C low for commands.
Controller reset_panel() {
  Controller panel;
  panel.set_line(Line::kDc, false);
  panel.set_line(Line::kRes, false);
  panel.set_line(Line::kRes, true);
  return panel;
}

std::vector<FaultKind> kinds(const Controller &panel) {
  std::vector<FaultKind> out;
  for (const Fault &f : panel.faults()) out.push_back(f.kind);
  return out;
}

// The bytes of a set-up and one full line of bank 0, bit-banged.
void bitbang(Controller &panel, bool data, uint8_t value) {
  panel.set_line(Line::kDc, data);
  panel.set_line(Line::kSce, false);
  for (int bit = 7; bit >= 0; bit--) {
    panel.set_line(Line::kSdin, (value >> bit) & 1);
    panel.set_line(Line::kSclk, true);
    panel.set_line(Line::kSclk, false);
  }
  panel.set_line(Line::kSce, true);
}

TEST(ControllerSpi, TransfersDecodeAsTheSameBytesBitBanged) {
  const std::vector<uint8_t> commands = {0x21, 0x14, 0xAD, 0x20, 0x0C, 0x41, 0x85};
  const std::vector<uint8_t> data = {0x01, 0x80, 0xFF, 0x3C};

  Controller banged = reset_panel();
  for (uint8_t c : commands) bitbang(banged, false, c);
  for (uint8_t d : data) bitbang(banged, true, d);

  Controller spi = reset_panel();
  spi.set_line(Line::kDc, false);
  spi.spi_transfer(commands.data(), commands.size(), 4'000'000);
  spi.set_line(Line::kDc, true);
  spi.spi_transfer(data.data(), data.size(), 4'000'000);

  EXPECT_EQ(spi.received(), banged.received());
  EXPECT_EQ(spi.memory(), banged.memory());
  EXPECT_EQ(render_ascii(spi), render_ascii(banged));
  EXPECT_TRUE(spi.faults().empty());
  EXPECT_EQ(spi.counters().spi_transfers, 2u);
  EXPECT_EQ(spi.counters().spi_bytes, 11u);
  EXPECT_EQ(spi.counters().rising_edges, banged.counters().rising_edges);
  EXPECT_TRUE(spi.line(Line::kSce));  // chip enable back at its idle level
}

// Set Y address 1: a command the model takes in any state.
constexpr uint8_t kSetY1 = 0x41;

TEST(ControllerSpi, RecordsWhatAHostSpiControllerGetsWrong) {
  struct Case {
    const char *what;
    void (*send)(Controller &panel);
    std::vector<FaultKind> faults;
    size_t received;
  };
  const Case cases[] = {
      {"byte with chip enable high, as a trace can show",
       [](Controller &p) { p.spi_byte(false, kSetY1); },
       {FaultKind::kSpiChipEnableHigh},
       0},
      {"byte with chip enable low",
       [](Controller &p) {
         p.set_line(Line::kSce, false);
         p.spi_byte(false, kSetY1);
       },
       {},
       1},
      {"chip enable stuck high",
       [](Controller &p) {
         p.inject_stuck(Line::kSce, true);
         p.spi_transfer(&kSetY1, 1);
       },
       {FaultKind::kSpiChipEnableHigh},
       0},
      {"clock above 4 MHz: once a transfer, the bytes taken",
       [](Controller &p) {
         const uint8_t two[] = {0x41, 0x85};
         p.spi_transfer(two, 2, 4'000'001);
       },
       {FaultKind::kSpiTooFast},
       2},
      {"clock of a trace byte above 4 MHz",
       [](Controller &p) {
         p.set_line(Line::kSce, false);
         p.spi_byte(false, kSetY1, 8'000'000);
       },
       {FaultKind::kSpiTooFast},
       1},
      {"held in reset: ignored",
       [](Controller &p) {
         p.set_line(Line::kRes, false);
         p.spi_transfer(&kSetY1, 1);
       },
       {},
       0},
      {"bit-banged bits left in the shift register",
       [](Controller &p) {
         p.set_line(Line::kSce, false);
         p.set_line(Line::kSclk, true);
         p.set_line(Line::kSclk, false);
         p.spi_byte(false, kSetY1);
       },
       {FaultKind::kByteCutShort},
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Controller panel = reset_panel();
    c.send(panel);
    EXPECT_EQ(kinds(panel), c.faults);
    ASSERT_EQ(panel.received().size(), c.received);
    if (c.received) {
      EXPECT_EQ(panel.received()[0], (ReceivedByte{false, kSetY1}));
    }
  }
  Controller panel = reset_panel();
  panel.spi_byte(true, 0x12);
  ASSERT_EQ(panel.faults().size(), 1u);
  EXPECT_EQ(panel.faults()[0].describe(), "byte 0: SPI byte with chip enable high (0x12)");
}

EmulatedSettings quiet() {
  EmulatedSettings s;
  s.view = ViewSetting::kNever;
  s.sleep = false;
  return s;
}

TEST(EmulatedPanelSpi, FeedsTheModelWithTheDcLevelOfTheMomentAndReadsBackZeros) {
  EmulatedPanel panel(quiet());
  const int fd = panel.spi_setup(0, 4'000'000);
  ASSERT_GE(fd, 0);
  panel.pin_mode(2, 1);
  panel.pin_mode(4, 1);
  panel.write(4, 0);
  panel.write(4, 1);
  panel.write(2, 0);
  unsigned char commands[] = {0x21, 0x14, 0xAD, 0x20, 0x0C, 0x40, 0x80};
  EXPECT_EQ(panel.spi_transfer(0, commands, sizeof commands), 7);
  for (unsigned char b : commands) EXPECT_EQ(b, 0);
  panel.write(2, 1);
  unsigned char data[] = {0xFF, 0x00, 0xFF};
  EXPECT_EQ(panel.spi_transfer(0, data, sizeof data), 3);

  const Controller &model = panel.controller();
  EXPECT_EQ(model.counters().commands, 7u);
  EXPECT_EQ(model.counters().data_bytes, 3u);
  EXPECT_TRUE(model.glass_pixel(0, 7));
  EXPECT_FALSE(model.glass_pixel(1, 0));
  EXPECT_TRUE(model.glass_pixel(2, 0));
  EXPECT_EQ(panel.fault_count(), 0u);

  // The SPI controller owns SCE, SCLK and SDIN now: GPIO writes to their
  // pins no longer reach the panel.
  panel.write(3, 0);  // the chip-select pin of the bit-banged wiring
  EXPECT_TRUE(model.line(Line::kSce));
  // A second channel is one more file descriptor; the panel answers both.
  const int fd1 = panel.spi_setup(1, 1'000'000);
  EXPECT_GE(fd1, 0);
  EXPECT_NE(fd1, fd);
  EXPECT_EQ(panel.spi_transfer(1, data, 1), 1);
  EXPECT_EQ(model.counters().data_bytes, 4u);
}

TEST(EmulatedPanelSpi, RefusesWhatNoSpiControllerTakesWithOneLine) {
  EmulatedPanel panel(quiet());
  struct Case {
    int channel, speed;
    const char *line;
  };
  const Case cases[] = {
      {2, 4'000'000, "pcd8544-emu: wiringPiSPISetup: no SPI channel 2 (0 for CE0, 1 for CE1)\n"},
      {-1, 4'000'000, "pcd8544-emu: wiringPiSPISetup: no SPI channel -1 (0 for CE0, 1 for CE1)\n"},
      {0, 0, "pcd8544-emu: wiringPiSPISetup: SPI speed 0 Hz is not a speed\n"},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(panel.spi_setup(c.channel, c.speed), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
  unsigned char byte = 0x40;
  testing::internal::CaptureStderr();
  EXPECT_EQ(panel.spi_transfer(0, &byte, 1), -1);
  EXPECT_EQ(panel.spi_transfer(0, &byte, 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pcd8544-emu: wiringPiSPIDataRW on SPI channel 0 that wiringPiSPISetup() did not "
            "open; nothing sent\n");
  EXPECT_EQ(panel.controller().counters().bytes, 0u);
}

TEST(EmulatedPanelSpi, AClockAboveFourMegahertzIsAFault) {
  EmulatedPanel panel(quiet());
  ASSERT_GE(panel.spi_setup(0, 8'000'000), 0);
  unsigned char reset_free[] = {0x40};
  testing::internal::CaptureStderr();
  panel.spi_transfer(0, reset_free, 1);
  EXPECT_EQ(panel.fault_count(), 2u);  // too fast, and no reset pulse first
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(panel.fault(0)->kind, FaultKind::kSpiTooFast);
}

}  // namespace
}  // namespace pcd8544::emu
