#include "gpio_recorder.h"

#include <cstdio>
#include <utility>

#include "PCD8544_probe.h"
#include "gpio.h"

namespace pcd8544::test {
namespace {

std::vector<GpioEvent> events;
std::vector<SpiSetupCall> setups;
int setup_result = 0;
int spi_setup_result = 3;
uint64_t decrements_seen = 0;

uint64_t take_decrements() {
  const uint64_t now = pcd8544_probe_decrements;
  const uint64_t since = now - decrements_seen;
  decrements_seen = now;
  return since;
}

void record(GpioEvent::Kind kind, int pin, int value, std::vector<uint8_t> bytes = {}) {
  events.push_back({kind, pin, value, take_decrements(), std::move(bytes)});
}

}  // namespace

std::string to_string(const GpioEvent &e) {
  switch (e.kind) {
    case GpioEvent::kSetup:
      return "setup";
    case GpioEvent::kPinMode:
      return "mode " + std::to_string(e.pin) + " " + std::to_string(e.value);
    case GpioEvent::kWrite:
      return "write " + std::to_string(e.pin) + " " + std::to_string(e.value);
    case GpioEvent::kDelay:
      return "delay " + std::to_string(e.value);
    case GpioEvent::kSpiTransfer: {
      std::string text = "spi " + std::to_string(e.pin);
      char hex[4];
      for (uint8_t b : e.bytes) {
        std::snprintf(hex, sizeof hex, " %02x", b);
        text += hex;
      }
      return text;
    }
  }
  return "?";
}

const std::vector<GpioEvent> &gpio_events() { return events; }

void gpio_reset() {
  events.clear();
  setups.clear();
  setup_result = 0;
  spi_setup_result = 3;
  pcd8544_probe_decrements = 0;
  decrements_seen = 0;
}

void gpio_set_setup_result(int result) { setup_result = result; }

const std::vector<SpiSetupCall> &spi_setups() { return setups; }
void spi_set_setup_result(int result) { spi_setup_result = result; }

std::vector<SpiTransfer> spi_transfers() {
  std::vector<SpiTransfer> out;
  for (const GpioEvent &e : events)
    if (e.kind == GpioEvent::kSpiTransfer) out.push_back({e.pin, e.bytes});
  return out;
}

std::vector<std::string> event_lines(const std::vector<GpioEvent> &list) {
  std::vector<std::string> lines;
  for (const auto &e : list) {
    if (e.decrements) lines.push_back("spin " + std::to_string(e.decrements));
    lines.push_back(to_string(e));
  }
  return lines;
}

void replay(const std::vector<GpioEvent> &list, emu::Controller &panel, PinMap map) {
  for (const auto &e : list) {
    if (e.kind == GpioEvent::kSpiTransfer) panel.spi_transfer(e.bytes.data(), e.bytes.size());
    if (e.kind != GpioEvent::kWrite) continue;
    const bool level = e.value != 0;
    // One pin may carry several lines in a miswired test; each gets the level.
    if (e.pin == map.cs) panel.set_line(emu::Line::kSce, level);
    if (e.pin == map.dc) panel.set_line(emu::Line::kDc, level);
    if (e.pin == map.din) panel.set_line(emu::Line::kSdin, level);
    if (e.pin == map.rst) panel.set_line(emu::Line::kRes, level);
    if (e.pin == map.sclk) panel.set_line(emu::Line::kSclk, level);
  }
}

std::vector<emu::ReceivedByte> decoded_bytes(const std::vector<GpioEvent> &list, PinMap map) {
  emu::Controller panel;
  replay(list, panel, map);
  return panel.received();
}

}  // namespace pcd8544::test

// The GPIO calls themselves, with C linkage, as a backend provides them.
extern "C" {
int wiringPiSetup(void) {
  pcd8544::test::record(pcd8544::test::GpioEvent::kSetup, 0, 0);
  return pcd8544::test::setup_result;
}
void pinMode(int pin, int mode) {
  pcd8544::test::record(pcd8544::test::GpioEvent::kPinMode, pin, mode);
}
void digitalWrite(int pin, int value) {
  pcd8544::test::record(pcd8544::test::GpioEvent::kWrite, pin, value);
}
void delay(unsigned int ms) {
  pcd8544::test::record(pcd8544::test::GpioEvent::kDelay, 0, static_cast<int>(ms));
}
int wiringPiSPISetup(int channel, int speed) {
  pcd8544::test::setups.push_back({channel, speed});
  return pcd8544::test::spi_setup_result;
}
// Full duplex, as the real call: the bytes sent are overwritten with what
// came back, here a pattern no panel byte would be, so that a driver that
// sends from its own buffers shows at once.
int wiringPiSPIDataRW(int channel, unsigned char *data, int len) {
  pcd8544::test::record(pcd8544::test::GpioEvent::kSpiTransfer, channel, 0,
                        std::vector<uint8_t>(data, data + len));
  for (int i = 0; i < len; i++) data[i] = 0xA5;
  return len;
}
}
