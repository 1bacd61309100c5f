// spi_register_log.h - qemu's log of the emulated Raspberry Pi's register
// writes (-trace memory_region_ops_write -D FILE), read as what the SPI
// controller and the GPIO block received: one line per write, with the
// region's name, e.g.
//   memory_region_ops_write cpu 0 mr 0x... addr 0x4 value 0x21 size 4 name 'bcm2835-spi'
// Of the SPI controller's (bcm2835-spi) registers, the FIFO (0x04) carries
// each byte sent and CLK (0x08) the clock divider (CDIV: the core clock
// divided by it); of the GPIO block's (bcm2835_gpio, bcm2838_gpio), GPSET0
// (0x1c) and GPCLR0 (0x28) set and clear lines 0-31. addr is the offset in
// the region (the low 12 bits are, either way). On request also the SPI
// controller's CS register (0x00: CPHA bit 2, CPOL bit 3, among others) and
// the GPIO block's GPFSEL0 and GPFSEL1 (0x00, 0x04: three bits a line, ten
// lines a register, 4 for ALT0).
#ifndef PCD8544_SPI_REGISTER_LOG_H
#define PCD8544_SPI_REGISTER_LOG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pcd8544::spi_log {

// One register write of the log that matters here.
struct RegisterWrite {
  enum Kind { kFifo, kSet, kClear, kClock, kCs, kFsel0, kFsel1 } kind;
  uint32_t value;
  size_t line_number;  // from 1
};

struct Options {
  bool settings = false;  // kCs, kFsel0 and kFsel1 too
  int until_high = -1;    // stop at the first write that drives this GPIO high
};

// The writes to the SPI FIFO and CLK, GPSET0 and GPCLR0 (and, with
// settings, CS, GPFSEL0 and GPFSEL1), in order, up to the end or to
// until_high's write (not included). A line of those regions that does not
// read as a write ends the program with status 2 (unusable input), naming
// the line.
std::vector<RegisterWrite> read_log(const std::string &path, const char *program,
                                    const Options &options = {});

}  // namespace pcd8544::spi_log

#endif
