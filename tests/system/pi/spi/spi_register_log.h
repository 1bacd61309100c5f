// spi_register_log.h - qemu's log of the emulated Raspberry Pi's register
// writes (-trace memory_region_ops_write -D FILE), read as what the SPI
// controller and the GPIO block received: one line per write, with the
// region's name, e.g.
//   memory_region_ops_write cpu 0 mr 0x... addr 0x4 value 0x21 size 4 name 'bcm2835-spi'
// Of the SPI controller's (bcm2835-spi) registers, the FIFO (0x04) carries
// each byte sent and CLK (0x08) the clock divider (CDIV: the core clock
// divided by it); of the GPIO block's (bcm2835_gpio, bcm2838_gpio), GPSET0
// (0x1c) and GPCLR0 (0x28) set and clear lines 0-31. addr is the offset in
// the region (the low 12 bits are, either way).
#ifndef PCD8544_SPI_REGISTER_LOG_H
#define PCD8544_SPI_REGISTER_LOG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pcd8544::spi_log {

// One register write of the log that matters here.
struct RegisterWrite {
  enum Kind { kFifo, kSet, kClear, kClock } kind;
  uint32_t value;
  size_t line_number;  // from 1
};

// The writes to the SPI FIFO and CLK, GPSET0 and GPCLR0, in order. A line
// of those regions that does not read as a write ends the program with
// status 2 (unusable input), naming the line.
std::vector<RegisterWrite> read_log(const std::string &path, const char *program);

}  // namespace pcd8544::spi_log

#endif
