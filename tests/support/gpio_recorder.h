// gpio_recorder.h - a recording fake of the four GPIO calls, for tests that
// link the driver in-process. Every call is kept in order, with the number of
// busy-wait decrements the driver made since the previous call, and the pin
// writes can be replayed into the controller model to decode what a panel
// would have received.
#ifndef PCD8544_TESTS_GPIO_RECORDER_H
#define PCD8544_TESTS_GPIO_RECORDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "pcd8544_emulator.h"

namespace pcd8544::test {

struct GpioEvent {
  enum Kind { kSetup, kPinMode, kWrite, kDelay } kind;
  int pin;              // kPinMode, kWrite
  int value;            // mode, level, or milliseconds for kDelay
  uint64_t decrements;  // busy-wait decrements since the previous event
  bool operator==(const GpioEvent &) const = default;
};

// Readable form, for failure messages: "write 3 0", "mode 1 1", "spin 400".
std::string to_string(const GpioEvent &event);

// Where the five lines are wired, in the GPIO library's numbering.
struct PinMap {
  int sclk = 0, din = 1, dc = 2, cs = 3, rst = 4;
};

// The events recorded since the last reset.
const std::vector<GpioEvent> &gpio_events();
// Forgets all events and zeroes the driver's decrement counter.
void gpio_reset();
// What the next wiringPiSetup() returns (0 unless set).
void gpio_set_setup_result(int result);

// The SPI calls, recorded apart from the GPIO events (whose form the
// bit-banged tests rely on), each with its place among them.
struct SpiSetupCall {
  int channel, speed;
  bool operator==(const SpiSetupCall &) const = default;
};
struct SpiTransfer {
  size_t after_events;  // gpio_events().size() when the transfer was made
  int channel;
  std::vector<uint8_t> bytes;  // as sent, before the fake overwrote them
};
const std::vector<SpiSetupCall> &spi_setups();
const std::vector<SpiTransfer> &spi_transfers();
// What the next wiringPiSPISetup() returns (3, a file descriptor, unless set).
void spi_set_setup_result(int result);

// Replays the pin writes and the SPI transfers in the order they were made,
// each transfer as the SPI controller makes it (SCE low for its bytes, D/C
// as the pin writes left it). Only D/C and RST are GPIO pins here.
void replay_spi(emu::Controller &panel, PinMap map = {});
std::vector<emu::ReceivedByte> decoded_spi_bytes(PinMap map = {});

// Events written as lines, with busy-waits between writes shown as
// "spin N" lines of their own.
std::vector<std::string> event_lines(const std::vector<GpioEvent> &events);

// Replays the pin writes into a fresh controller model, as if the panel were
// wired as the map says; the model then holds what the panel received.
void replay(const std::vector<GpioEvent> &events, emu::Controller &panel, PinMap map = {});

// The bytes a panel wired as the map says would have received.
std::vector<emu::ReceivedByte> decoded_bytes(const std::vector<GpioEvent> &events, PinMap map = {});

}  // namespace pcd8544::test

#endif
