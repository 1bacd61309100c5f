// partial_refresh_fuzz.cpp - any sequence of drawing, direct frame buffer
// writes, mounting, display modes, set-ups on either link and transfers,
// against a controller model wired to the driver's GPIO and SPI calls.
//
// After every LCDdisplayChanged() the model's display memory must be the
// frame buffer as the mounting turns it, the glass must show it in the mode
// in force, no protocol fault may have been recorded, the call may cost no
// more than a whole frame on the link in force (13,959 pin writes
// bit-banged, 3 transfers over SPI), and unless the panel's memory was
// unknown (after a set-up, a change of mounting or a raw data byte) every
// data byte the call sent must land on a byte that changed or, bit-banged,
// in a gap of at most two unchanged bytes between changed ones (over SPI,
// anywhere from the first changed byte to the last).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PCD8544.h"
#include "PCD8544_probe.h"
#include "pcd8544_emulator.h"

namespace {

using pcd8544::emu::Controller;
using pcd8544::emu::Line;

constexpr size_t kBytes = LCDWIDTH * LCDBANKS;
// The bit-banged wiring: SCLK, DIN, D/C, SCE, RST on pins 0-4; over SPI,
// D/C and RST on the same pins.
constexpr int kSclk = 0, kDin = 1, kDc = 2, kCs = 3, kRst = 4;

Controller *panel;
bool spi_link = false;
size_t pin_writes, transfers;  // since the last LCDdisplayChanged() began

[[noreturn]] void fail(const char *what, size_t step) {
  std::fprintf(stderr, "partial_refresh_fuzz: step %zu: %s\n", step, what);
  std::abort();
}

std::array<uint8_t, kBytes> expected_memory(bool upside_down) {
  std::array<uint8_t, kBytes> memory{};
  for (int y = 0; y < LCDHEIGHT; y++) {
    for (int x = 0; x < LCDWIDTH; x++) {
      if (!LCDgetPixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y))) continue;
      const int px = upside_down ? LCDWIDTH - 1 - x : x;
      const int py = upside_down ? LCDHEIGHT - 1 - y : y;
      memory[px + (py / 8) * LCDWIDTH] |= static_cast<uint8_t>(1u << (py % 8));
    }
  }
  return memory;
}

bool in_changed_region(const std::array<bool, kBytes> &changed, size_t a) {
  if (changed[a]) return true;
  size_t before = a, after = a;
  while (before > 0 && !changed[before - 1]) before--;
  while (after + 1 < kBytes && !changed[after + 1]) after++;
  return before > 0 && after + 1 < kBytes && after - before + 1 <= 2;
}

enum Kind : uint8_t {
  kPixel,
  kFillRect,
  kBufferByte,
  kDisplay,
  kDisplayChanged,
  kUpsideDown,
  kMode,
  kInit,
  kRawData,
  kPower,
  kKinds
};

}  // namespace

extern "C" {
int wiringPiSetup(void) { return 0; }
void pinMode(int, int) {}
void digitalWrite(int pin, int value) {
  pin_writes++;
  const bool level = value != 0;
  if (pin == kDc) panel->set_line(Line::kDc, level);
  if (pin == kRst) panel->set_line(Line::kRes, level);
  if (spi_link) return;  // the SPI controller owns the other three
  if (pin == kSclk) panel->set_line(Line::kSclk, level);
  if (pin == kDin) panel->set_line(Line::kSdin, level);
  if (pin == kCs) panel->set_line(Line::kSce, level);
}
void delay(unsigned int) {}
int wiringPiSPISetup(int, int speed) { return speed > 0 ? 3 : -1; }
int wiringPiSPIDataRW(int, unsigned char *data, int len) {
  transfers++;
  panel->spi_transfer(data, static_cast<size_t>(len), pcd8544::emu::kMaxClockHz);
  std::memset(data, 0, static_cast<size_t>(len));
  return len;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  Controller model;
  panel = &model;
  spi_link = false;
  pcd8544_probe_reset();
  LCDInit(kSclk, kDin, kDc, kCs, kRst, 45);
  bool upside_down = false, known = false;
  uint8_t mode = LCD_DISPLAY_NORMAL;
  bool asleep = false;

  for (size_t step = 0; in.remaining_bytes() > 0 && step < 256; step++) {
    switch (in.ConsumeIntegralInRange<uint8_t>(0, kKinds - 1)) {
      case kPixel: {
        const uint8_t x = in.ConsumeIntegral<uint8_t>(), y = in.ConsumeIntegral<uint8_t>();
        LCDsetPixel(x, y, in.ConsumeBool());
        break;
      }
      case kFillRect: {
        const uint8_t x = in.ConsumeIntegral<uint8_t>(), y = in.ConsumeIntegral<uint8_t>();
        const uint8_t w = in.ConsumeIntegral<uint8_t>() % 40,
                      h = in.ConsumeIntegral<uint8_t>() % 40;
        LCDfillrect(x, y, w, h, in.ConsumeBool());
        break;
      }
      case kBufferByte: {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, kBytes - 1);
        pcd8544_buffer[at] = in.ConsumeIntegral<uint8_t>();
        break;
      }
      case kDisplay:
        LCDdisplay();
        known = true;
        break;
      case kUpsideDown: {
        const bool turned = in.ConsumeBool();
        if (turned != upside_down) known = false;
        upside_down = turned;
        LCDsetUpsideDown(turned);
        break;
      }
      case kMode:
        mode = in.ConsumeIntegralInRange<uint8_t>(0, LCD_DISPLAY_INVERSE);
        LCDsetDisplayMode(mode);
        break;
      case kInit:
        spi_link = in.ConsumeBool();
        if (spi_link) {
          if (LCDInitSPI(0, kDc, kRst, 45) != 0) fail("LCDInitSPI failed", step);
        } else {
          LCDInit(kSclk, kDin, kDc, kCs, kRst, 45);
        }
        LCDsetUpsideDown(upside_down);
        mode = LCD_DISPLAY_NORMAL;
        asleep = false;
        known = false;
        break;
      case kRawData:
        LCDdata(in.ConsumeIntegral<uint8_t>());
        known = false;
        break;
      case kPower:
        asleep = in.ConsumeBool();
        if (asleep) {
          LCDpowerDown();
        } else {
          LCDpowerUp();
        }
        break;
      case kDisplayChanged: {
        const auto before = model.memory();
        const auto expected = expected_memory(upside_down);
        model.clear_received();
        pin_writes = transfers = 0;
        LCDdisplayChanged();
        if (!model.faults().empty()) fail(model.faults()[0].describe().c_str(), step);
        if (spi_link ? transfers > 3 || pin_writes > 3 : pin_writes > 13959)
          fail("a partial refresh costs more than a whole frame", step);
        if (model.memory() != expected) fail("the panel's memory is not the frame buffer", step);
        const auto bytes = model.received();
        if (known) {
          std::array<bool, kBytes> changed{};
          size_t first = kBytes, last = 0;
          for (size_t i = 0; i < kBytes; i++) {
            changed[i] = before[i] != expected[i];
            if (changed[i] && first == kBytes) first = i;
            if (changed[i]) last = i;
          }
          size_t x = 0, y = 0;
          for (const auto &b : bytes) {
            if (!b.data) {
              if (b.value & 0x80) {
                x = b.value & 0x7F;
              } else if ((b.value & 0xF8) == 0x40) {
                y = b.value & 0x07;
              } else {
                fail("a command other than an address", step);
              }
              continue;
            }
            const size_t a = y * LCDWIDTH + x;
            if (spi_link ? a < first || a > last : !in_changed_region(changed, a))
              fail("a byte outside the change", step);
            if (++x == LCDWIDTH) {
              x = 0;
              y = (y + 1) % LCDBANKS;
            }
          }
        }
        if (model.x_address() != 0 || model.y_address() != 0) {
          if (!bytes.empty()) fail("the address is not left at 0, 0", step);
        }
        for (int py = 0; py < LCDHEIGHT; py++) {
          for (int px = 0; px < LCDWIDTH; px++) {
            const bool drawn = LCDgetPixel(static_cast<uint8_t>(upside_down ? 83 - px : px),
                                           static_cast<uint8_t>(upside_down ? 47 - py : py));
            const bool dark = asleep                        ? false
                              : mode == LCD_DISPLAY_ALLON   ? true
                              : mode == LCD_DISPLAY_INVERSE ? !drawn
                              : mode == LCD_DISPLAY_NORMAL  ? drawn
                                                            : false;
            if (model.glass_pixel(px, py) != dark) fail("the glass differs", step);
          }
        }
        known = true;
        break;
      }
      default:
        break;
    }
  }
  panel = nullptr;
  return 0;
}
