// gpiod_fake.h - a link-time stand-in for the libgpiod calls that the gpiod
// backend makes, in whichever API version the build uses (1.6 or 2.x).
//
// It models a few GPIO chips by device name and label, with lines that can be
// requested once at a time, and chips or lines that fail the way the kernel
// does (permission denied, busy). What the backend did to the lines is kept
// as readable lines:
//
//   "request gpiochip0 17 output 0 pcd8544_rpi"   line 17 requested as an
//                                                 output, starting low
//   "request gpiochip0 17 input pcd8544_rpi"
//   "set gpiochip0 17 1"
//   "release gpiochip0 17"
#ifndef PCD8544_TESTS_GPIOD_FAKE_H
#define PCD8544_TESTS_GPIOD_FAKE_H

#include <string>
#include <vector>

namespace pcd8544::test::gpiod_fake {

struct Chip {
  std::string name;     // device file name, "gpiochip4"
  std::string label;    // "pinctrl-rp1"
  unsigned lines = 54;  // number of lines
  int open_error = 0;   // errno that opening the chip fails with; 0: it opens
};

// Forgets everything and models these chips. Opening a device that is not
// among them fails with ENOENT.
void reset(std::vector<Chip> chips);

// Requesting this line fails with errno error (EBUSY: someone holds it).
void fail_request(const std::string &chip, unsigned offset, int error);
// Setting this line's level fails with errno error.
void fail_set(const std::string &chip, unsigned offset, int error);

// What was done to the lines since reset(), in order.
const std::vector<std::string> &calls();
// Chips open and lines held right now.
int open_chips();
int held_lines();

}  // namespace pcd8544::test::gpiod_fake

#endif
