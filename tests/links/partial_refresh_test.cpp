// Partial refresh (LCDdisplayChanged): the exact streams for small changes,
// when it must send the whole frame, and a randomized run over both links
// after which the decoded panel always shows the frame buffer, no call sent
// a byte outside what changed, and none cost more than the whole frame.
#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace pcd8544::test {
namespace {

using PartialRefresh = DriverTest;
using emu::ReceivedByte;

constexpr size_t kFrameBytes = 504;

// A stream as text, "C40 C8A D01 ...": C a command, D a data byte.
std::string stream_text(const std::vector<ReceivedByte> &bytes) {
  std::string out;
  char item[8];
  for (const ReceivedByte &b : bytes) {
    std::snprintf(item, sizeof item, "%s%c%02X", out.empty() ? "" : " ", b.data ? 'D' : 'C',
                  b.value);
    out += item;
  }
  return out;
}

// What the calls between the last gpio_reset() and now sent.
std::string sent() {
  std::string text = stream_text(decoded_bytes(gpio_events()));
  gpio_reset();
  return text;
}

size_t data_bytes_in(const std::vector<ReceivedByte> &bytes) {
  return static_cast<size_t>(
      std::count_if(bytes.begin(), bytes.end(), [](const ReceivedByte &b) { return b.data; }));
}

// A panel shown a clear frame, nothing sent since.
void clear_panel_shown() {
  LCDInit(0, 1, 2, 3, 4, 45);
  LCDclear();
  LCDdisplay();
  gpio_reset();
}

TEST_F(PartialRefresh, SendsOnlyTheRunsThatChanged) {
  struct Case {
    const char *what;
    std::vector<std::pair<uint8_t, uint8_t>> pixels;  // set dark
    const char *stream;
  };
  const Case cases[] = {
      {"nothing changed", {}, ""},
      {"one pixel: one byte, then home", {{10, 3}}, "C40 C8A D08 C80 C40"},
      {"a gap of two bytes is resent", {{10, 0}, {13, 0}}, "C40 C8A D01 D00 D00 D01 C80 C40"},
      {"a gap of three starts a new run", {{10, 0}, {14, 0}}, "C40 C8A D01 C40 C8E D01 C80 C40"},
      {"a run goes on into the next bank", {{83, 0}, {0, 8}}, "C40 CD3 D01 D01 C80 C40"},
      {"a run that ends a bank leaves X at 0", {{83, 7}}, "C40 CD3 D80 C40"},
      {"the last byte", {{83, 47}}, "C45 CD3 D80 C40"},
      {"two banks apart", {{0, 0}, {0, 40}}, "C40 C80 D01 C45 C80 D01 C80 C40"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    clear_panel_shown();
    for (auto [x, y] : c.pixels) LCDsetPixel(x, y, 1);
    LCDdisplayChanged();
    EXPECT_EQ(sent(), c.stream);
    // What went out is now what the panel holds: nothing more to send.
    LCDdisplayChanged();
    EXPECT_EQ(sent(), "");
  }
}

// The bit-banged link sends at most one bank in one go: a longer run is
// addressed anew after every 84 bytes, wherever it starts.
TEST_F(PartialRefresh, ARunLongerThanABankIsAddressedAnewAfter84BytesOverTheBitBangedLink) {
  clear_panel_shown();
  for (uint8_t x = 50; x < 84; x++) LCDsetPixel(x, 0, 1);  // bank 0, columns 50-83
  for (uint8_t x = 0; x < 66; x++) LCDsetPixel(x, 8, 1);   // bank 1, columns 0-65
  LCDdisplayChanged();
  std::string expected = "C40 CB2";
  for (int i = 0; i < 84; i++) expected += " D01";
  expected += " C41 CB2";
  for (int i = 0; i < 16; i++) expected += " D01";
  expected += " C80 C40";
  EXPECT_EQ(sent(), expected);
}

// LCDdisplay() is the changed-bytes path with every byte changed: a
// partial refresh of a frame that changed everywhere sends the same stream.
TEST_F(PartialRefresh, EveryByteChangedSendsWhatLCDdisplaySends) {
  for (const bool spi : {false, true}) {
    SCOPED_TRACE(spi ? "SPI" : "bit-banged");
    if (spi) {
      ASSERT_EQ(LCDInitSPI(0, 2, 4, 45), 0);
    } else {
      LCDInit(0, 1, 2, 3, 4, 45);
    }
    std::memset(pcd8544_buffer, 0x00, kFrameBytes);
    LCDdisplay();
    std::memset(pcd8544_buffer, 0xFF, kFrameBytes);
    gpio_reset();
    LCDdisplayChanged();
    const auto events = gpio_events();
    const auto transfers = spi_transfers();
    std::memset(pcd8544_buffer, 0x00, kFrameBytes);
    LCDdisplay();
    std::memset(pcd8544_buffer, 0xFF, kFrameBytes);
    gpio_reset();
    LCDdisplay();
    EXPECT_EQ(event_lines(events), event_lines(gpio_events()));
    ASSERT_EQ(transfers.size(), spi_transfers().size());
    EXPECT_EQ(transfers.size(), spi ? 3u : 0u);
    for (size_t i = 0; i < transfers.size(); i++)
      EXPECT_EQ(transfers[i].bytes, spi_transfers()[i].bytes) << i;
  }
}

TEST_F(PartialRefresh, SeesBytesWrittenStraightIntoTheFrameBufferAndChangesUndone) {
  clear_panel_shown();
  pcd8544_buffer[84 * 2 + 40] = 0x5A;
  LCDsetPixel(1, 1, 1);
  LCDsetPixel(1, 1, 0);
  LCDdisplayChanged();
  EXPECT_EQ(sent(), "C42 CA8 D5A C80 C40");
}

TEST_F(PartialRefresh, UpsideDownSendsTheTurnedBytes) {
  LCDInit(0, 1, 2, 3, 4, 45);
  LCDsetUpsideDown(1);
  LCDdisplay();
  gpio_reset();
  // (0, 0) shows at (83, 47): the last byte, its bottom row.
  LCDsetPixel(0, 0, 1);
  LCDsetPixel(2, 1, 1);
  LCDdisplayChanged();
  EXPECT_EQ(sent(), "C45 CD1 D40 D00 D80 C40");
}

TEST_F(PartialRefresh, SendsTheWholeFrameWhenThePanelsMemoryIsNotKnown) {
  struct Case {
    const char *what;
    void (*after_a_frame)();
  };
  const Case cases[] = {
      {"LCDInit", [] { LCDInit(0, 1, 2, 3, 4, 45); }},
      {"LCDInitSPI", [] { ASSERT_EQ(LCDInitSPI(0, 2, 4, 45), 0); }},
      {"turned upside down", [] { LCDsetUpsideDown(1); }},
      {"turned back",
       [] {
         LCDsetUpsideDown(1);
         LCDdisplay();
         LCDsetUpsideDown(0);
       }},
      {"LCDdata", [] { LCDdata(0xFF); }},
      {"LCDspiwrite", [] { LCDspiwrite(0xFF); }},
      {"shiftOut", [] { shiftOut(1, 0, 1, 0xFF); }},
  };
  // Before any frame at all.
  LCDInit(0, 1, 2, 3, 4, 45);
  gpio_reset();
  LCDdisplayChanged();
  const auto first = decoded_bytes(gpio_events());
  gpio_reset();
  LCDdisplay();
  EXPECT_EQ(first, decoded_bytes(gpio_events()));

  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    clear_panel_shown();
    ASSERT_NO_FATAL_FAILURE(c.after_a_frame());
    gpio_reset();
    LCDdisplayChanged();
    const bool spi = !spi_transfers().empty();
    const auto bytes = decoded_bytes(gpio_events());
    EXPECT_EQ(bytes.size(), spi ? 507u : 517u);  // LCDdisplay()'s frame on that link
    EXPECT_EQ(data_bytes_in(bytes), kFrameBytes);
  }
}

TEST_F(PartialRefresh, CallsThatLeaveTheMemoryAloneKeepItKnown) {
  clear_panel_shown();
  LCDsetUpsideDown(0);
  LCDsetContrast(50);
  for (uint8_t m = 0; m <= LCD_DISPLAY_INVERSE; m++) LCDsetDisplayMode(m);
  LCDpowerDown();
  LCDpowerUp();
  LCDcommand(0x42);
  gpio_reset();
  LCDdisplayChanged();
  EXPECT_EQ(sent(), "");
}

// Over SPI a new run costs two transfers and a byte next to nothing: the
// changes go as one run from the first to the last, three transfers at
// most, as the whole frame is.
TEST_F(PartialRefresh, OverSpiTheChangesGoAsOneRun) {
  ASSERT_EQ(LCDInitSPI(0, 2, 4, 45), 0);
  LCDdisplay();
  gpio_reset();
  LCDsetPixel(10, 0, 1);   // byte 10
  LCDsetPixel(50, 20, 1);  // byte 2 * 84 + 50 = 218, row 4 of its bank
  LCDdisplayChanged();
  // [Set Y 0, Set X 10] [bytes 10-218] [Set X 0, Set Y 0], each transfer
  // after one D/C write.
  std::vector<uint8_t> run(209, 0x00);
  run.front() = 0x01;
  run.back() = 0x10;
  const std::string run_line = to_string({GpioEvent::kSpiTransfer, 0, 0, 0, run});
  EXPECT_EQ(event_lines(gpio_events()),
            (std::vector<std::string>{"write 2 0", "spi 0 40 8a", "write 2 1", run_line,
                                      "write 2 0", "spi 0 80 40"}));
}

// ---- Randomized: any sequence of drawing and transfers ----------------------

// The display memory a panel showing the frame buffer holds.
std::array<uint8_t, kFrameBytes> expected_memory(bool upside_down) {
  std::array<uint8_t, kFrameBytes> memory{};
  for (int y = 0; y < 48; y++) {
    for (int x = 0; x < 84; x++) {
      if (!LCDgetPixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y))) continue;
      const int px = upside_down ? 83 - x : x, py = upside_down ? 47 - y : y;
      memory[px + (py / 8) * 84] |= static_cast<uint8_t>(1u << (py % 8));
    }
  }
  return memory;
}

// The display memory addresses the data bytes of a stream were written to,
// following the addresses it set, in horizontal addressing.
std::vector<size_t> data_addresses(const std::vector<ReceivedByte> &bytes) {
  std::vector<size_t> out;
  size_t x = 0, y = 0;
  for (const ReceivedByte &b : bytes) {
    if (b.data) {
      out.push_back(y * 84 + x);
      if (++x == 84) {
        x = 0;
        y = (y + 1) % 6;
      }
    } else if (b.value & 0x80) {
      x = b.value & 0x7F;
    } else if ((b.value & 0xF8) == 0x40) {
      y = b.value & 0x07;
    }
  }
  return out;
}

// Whether a byte at address a belongs to what changed over the bit-banged
// link: it did, or it lies in a gap of at most two unchanged bytes between
// changed ones.
bool in_changed_region(const std::vector<bool> &changed, size_t a) {
  if (changed[a]) return true;
  size_t before = a, after = a;
  while (before > 0 && !changed[before - 1]) before--;
  while (after + 1 < changed.size() && !changed[after + 1]) after++;
  return before > 0 && after + 1 < changed.size() && after - before + 1 <= 2;
}

class RandomSequence : public DriverTest, public ::testing::WithParamInterface<bool> {};

// After each partial refresh the panel shows the frame buffer, what went
// out lies within what changed, and it cost no more on the link in force
// than the whole frame does: pin writes bit-banged, transfers over SPI.
TEST_P(RandomSequence, ThePanelShowsTheFrameBufferAndARefreshCostsNoMoreThanAFrame) {
  const bool spi = GetParam();
  std::mt19937 random(spi ? 8544u : 5110u);
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  auto byte = [&] { return static_cast<uint8_t>(random()); };

  emu::Controller panel;
  size_t pin_writes = 0, transfers = 0;  // those of the calls take_sent() took
  auto take_sent = [&] {
    pin_writes = static_cast<size_t>(
        std::count_if(gpio_events().begin(), gpio_events().end(),
                      [](const GpioEvent &e) { return e.kind == GpioEvent::kWrite; }));
    transfers = spi_transfers().size();
    panel.clear_received();
    replay(gpio_events(), panel);
    gpio_reset();
    return panel.received();
  };
  if (spi) {
    ASSERT_EQ(LCDInitSPI(0, 2, 4, 45), 0);
  } else {
    LCDInit(0, 1, 2, 3, 4, 45);
  }
  // The whole frame's cost on this link.
  take_sent();
  LCDdisplay();
  take_sent();
  const size_t frame_pin_writes = pin_writes, frame_transfers = transfers;
  ASSERT_EQ(frame_transfers, spi ? 3u : 0u);
  ASSERT_EQ(frame_pin_writes, spi ? 3u : 13959u);
  if (spi) {
    ASSERT_EQ(LCDInitSPI(0, 2, 4, 45), 0);
  } else {
    LCDInit(0, 1, 2, 3, 4, 45);
  }
  take_sent();
  bool upside_down = false, known = false;
  uint8_t mode = LCD_DISPLAY_NORMAL;
  size_t partial_calls = 0, partial_bytes = 0;

  for (int step = 0; step < 400; step++) {
    SCOPED_TRACE(step);
    const unsigned what = below(20);
    if (what < 8) {
      LCDsetPixel(byte() % 90, byte() % 52, byte() & 1);
    } else if (what < 10) {
      LCDfillrect(byte() % 90, byte() % 52, byte() % 12, byte() % 12, byte() & 1);
    } else if (what < 11) {
      LCDdrawstring(byte() % 84, byte() % 48, "12:34");
    } else if (what < 12) {
      // Scattered bytes, up to half the frame.
      for (unsigned n = below(4) == 0 ? below(252) : 1; n > 0; n--)
        pcd8544_buffer[below(kFrameBytes)] = byte();
    } else if (what < 13) {
      upside_down = !upside_down;
      LCDsetUpsideDown(upside_down);
      known = false;
    } else if (what < 14) {
      mode = static_cast<uint8_t>(below(4));
      LCDsetDisplayMode(mode);
      take_sent();
    } else if (what < 15) {
      LCDdisplay();
      take_sent();
      known = true;
    } else {
      const auto before = panel.memory();
      const auto expected = expected_memory(upside_down);
      LCDdisplayChanged();
      const auto bytes = take_sent();
      for (const emu::Fault &f : panel.faults()) ADD_FAILURE() << f.describe();
      ASSERT_TRUE(panel.faults().empty());
      ASSERT_EQ(panel.memory(), expected);
      if (!known) {
        EXPECT_EQ(data_bytes_in(bytes), kFrameBytes);
      } else {
        std::vector<bool> changed(kFrameBytes);
        for (size_t i = 0; i < kFrameBytes; i++) changed[i] = before[i] != expected[i];
        const auto first = std::find(changed.begin(), changed.end(), true) - changed.begin();
        const auto last = changed.rend() - std::find(changed.rbegin(), changed.rend(), true) - 1;
        for (size_t a : data_addresses(bytes)) {
          if (spi) {
            ASSERT_TRUE(static_cast<ptrdiff_t>(a) >= first && static_cast<ptrdiff_t>(a) <= last)
                << a;
          } else {
            ASSERT_TRUE(in_changed_region(changed, a)) << a;
          }
        }
        EXPECT_LE(pin_writes, frame_pin_writes);
        EXPECT_LE(transfers, frame_transfers);
        for (const ReceivedByte &b : bytes) {
          if (!b.data) {
            EXPECT_TRUE((b.value & 0xF8) == 0x40 || (b.value & 0x80)) << int(b.value);
          }
        }
        partial_calls++;
        partial_bytes += bytes.size();
      }
      known = true;
      // The glass, in the mode in force.
      for (int y = 0; y < 48; y++) {
        for (int x = 0; x < 84; x++) {
          const bool drawn = LCDgetPixel(static_cast<uint8_t>(upside_down ? 83 - x : x),
                                         static_cast<uint8_t>(upside_down ? 47 - y : y));
          const bool dark = mode == LCD_DISPLAY_ALLON     ? true
                            : mode == LCD_DISPLAY_INVERSE ? !drawn
                            : mode == LCD_DISPLAY_NORMAL  ? drawn
                                                          : false;
          ASSERT_EQ(panel.glass_pixel(x, y), dark) << x << "," << y;
        }
      }
    }
  }
  // The run did exercise partial refreshes, and they were partial.
  EXPECT_GT(partial_calls, 50u);
  EXPECT_LT(partial_bytes, partial_calls * 517);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, RandomSequence, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Spi" : "BitBanged"; });

}  // namespace
}  // namespace pcd8544::test
