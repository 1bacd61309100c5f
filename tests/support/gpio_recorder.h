// gpio_recorder.h - a recording fake of the four GPIO calls and the two SPI
// calls, for tests that link the driver in-process. The GPIO calls and the
// SPI transfers are kept in one stream, in the order they were made, each
// with the number of busy-wait decrements the driver made since the
// previous one; the stream replays into the controller model, whichever
// link made it, to decode what a panel would have received.
#ifndef PCD8544_TESTS_GPIO_RECORDER_H
#define PCD8544_TESTS_GPIO_RECORDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "pcd8544_emulator.h"

namespace pcd8544::test {

struct GpioEvent {
  enum Kind { kSetup, kPinMode, kWrite, kDelay, kSpiTransfer } kind;
  int pin;                          // kPinMode, kWrite; the channel for kSpiTransfer
  int value;                        // mode, level, or milliseconds for kDelay
  uint64_t decrements;              // busy-wait decrements since the previous event
  std::vector<uint8_t> bytes = {};  // kSpiTransfer: as sent, before the fake overwrote them
  bool operator==(const GpioEvent &) const = default;
};

// Readable form, for failure messages: "write 3 0", "mode 1 1", "delay 5",
// "spi 0 21 bf 14" (a transfer on channel 0).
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

// wiringPiSPISetup() calls, kept apart from the stream.
struct SpiSetupCall {
  int channel, speed;
  bool operator==(const SpiSetupCall &) const = default;
};
const std::vector<SpiSetupCall> &spi_setups();
// What the next wiringPiSPISetup() returns (3, a file descriptor, unless set).
void spi_set_setup_result(int result);

// The transfers of the stream, in order, for tests about them alone.
struct SpiTransfer {
  int channel;
  std::vector<uint8_t> bytes;
};
std::vector<SpiTransfer> spi_transfers();

// Events written as lines, with busy-waits between writes shown as
// "spin N" lines of their own.
std::vector<std::string> event_lines(const std::vector<GpioEvent> &events);

// Replays the stream into a controller model, as if the panel were wired as
// the map says: each pin write sets the lines on that pin, and each SPI
// transfer goes in as the SPI controller sends it (SCE low for its bytes,
// D/C as the pin writes left it). The model then holds what the panel
// received, over either link.
void replay(const std::vector<GpioEvent> &events, emu::Controller &panel, PinMap map = {});

// The bytes a panel wired as the map says would have received, each with
// its D/C level.
std::vector<emu::ReceivedByte> decoded_bytes(const std::vector<GpioEvent> &events, PinMap map = {});

}  // namespace pcd8544::test

#endif
