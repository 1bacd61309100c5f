// tracefs_events.h - the kernel's tracefs record of GPIO line writes
// (the gpio_value event), read as the status program's writes to its five
// pins, with whatever in the record says it is not the whole story.
//
// The text is that of /sys/kernel/tracing/trace:
//   # entries-in-buffer/entries-written: 50123/50123   #P:2
//   CPU:1 [LOST 10 EVENTS]
//        pcd8544_rpi-321     [001] .....    12.000042: gpio_value: 529 set 1
// where 529 is the global GPIO number: the chip's first number (its base)
// plus the line on the chip.
#ifndef PCD8544_TRACEFS_EVENTS_H
#define PCD8544_TRACEFS_EVENTS_H

#include <array>
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "pcd8544_emulator.h"

namespace pcd8544::tracefs {

// wiringPi pins 0-4 in LCDInit's order: SCLK, DIN, D/C, SCE, RES.
inline constexpr int kPins = 5;
// Their lines on the 40-pin header's chip (BCM numbering).
inline constexpr std::array<long, kPins> kBcmLineOfPin = {17, 18, 27, 22, 23};
// The panel's input each pin drives.
inline constexpr std::array<emu::Line, kPins> kPanelLineOfPin = {
    emu::Line::kSclk, emu::Line::kSdin, emu::Line::kDc, emu::Line::kSce, emu::Line::kRes};

// One "set" event on one of the five lines.
struct PinWrite {
  int pin;    // 0-4
  int level;  // 0 or 1
  bool operator==(const PinWrite &) const = default;
};

// A line of the record that is not a write to the five lines, or that says
// writes are missing.
struct Note {
  enum Kind {
    kLost,         // "[LOST N EVENTS]": the buffer overran while it was read
    kOverwritten,  // the header counts more entries written than the buffer kept
    kMalformed,    // a gpio_value event that does not read as "GPIO set|get LEVEL"
    kOtherLine,    // a write to a GPIO that is none of the five
  };
  Kind kind;
  size_t line_number;                   // from 1
  std::string text;                     // the line as it stands
  long gpio = 0;                        // kOtherLine: its global number
  unsigned long kept = 0, written = 0;  // kOverwritten: the header's two counts
};

struct Events {
  std::vector<PinWrite> writes;  // in the order of the record
  std::vector<Note> notes;       // likewise
  bool header_seen = false;      // the entries-in-buffer/entries-written line
};

// Reads the record of a chip whose first global GPIO number is `base`.
// Read-backs ("get") are passed over; so are comment lines but the header.
Events read_events(std::istream &in, long base);

// The number of notes of one kind.
size_t count_notes(const Events &events, Note::Kind kind);

// Drives the panel model's line as the write drives the pin.
inline void feed(emu::Controller &panel, const PinWrite &write) {
  panel.set_line(kPanelLineOfPin[static_cast<size_t>(write.pin)], write.level != 0);
}

}  // namespace pcd8544::tracefs

#endif
