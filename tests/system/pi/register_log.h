// register_log.h - qemu's log of the guest's register writes (its
// memory_region_ops_write trace event), read as the status program's
// writes to its five pins as the BCM2835 / BCM2711 GPIO block received
// them: below the kernel, what its pin controller driver really wrote.
//
// One line of the log (qemu's "log" trace backend, -D FILE):
//   memory_region_ops_write cpu 2 mr 0x7f3d9f179850 addr 0x3f20001c value 0x20000 size 4 name
//   'bcm2835_gpio'
// The address is the block's physical one (0x20200000, 0x3f200000 or
// 0xfe200000); its low 12 bits are the register:
//   GPFSEL0-5  0x00-0x14  three bits a line, ten lines a register, 001 output
//   GPSET0     0x1c       a 1 bit drives that line high (lines 0-31)
//   GPCLR0     0x28       a 1 bit drives that line low
// Writes to other blocks (regions not named *_gpio) and to the block's
// other registers (GPSET1, the pulls ...) are passed over.
//
// A write is the program's from the first time one of its five lines is
// driven until those of them that were outputs are all inputs again (the
// kernel sets a freed line back to input), so what the board's other users
// do afterwards is not counted. Inside that span a line may only be driven
// while its GPFSEL field says output, but for the one GPSET/GPCLR write that
// precedes the switch to output (the kernel's direction_output sets the
// level first, then GPFSEL, through input if the line had an alternate
// function): nothing but GPFSEL writes may come between the two.
#ifndef PCD8544_REGISTER_LOG_H
#define PCD8544_REGISTER_LOG_H

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "tracefs_events.h"

namespace pcd8544::registers {

inline constexpr unsigned kGpfsel0 = 0x00, kGpfsel5 = 0x14, kGpset0 = 0x1c, kGpclr0 = 0x28;

// What in the log is not a plain write to the five lines.
struct Problem {
  enum Kind {
    kMalformed,  // a write to a GPIO block that does not read as "addr A value V size S"
    kNotOutput,  // one of the five lines driven while its GPFSEL field is not output
    kOtherLine,  // another line of bank 0 driven while the program holds its lines
  };
  Kind kind;
  size_t line_number;  // from 1
  std::string text;    // the line as it stands
  int line = -1;       // kNotOutput, kOtherLine: the BCM line
};

struct Decoded {
  std::vector<tracefs::PinWrite> writes;  // in the order of the log
  std::vector<Problem> problems;          // likewise
  size_t block_writes = 0;                // every write to the GPIO block
  bool released = false;                  // the five lines became inputs again
};

Decoded decode(std::istream &in);

}  // namespace pcd8544::registers

#endif
