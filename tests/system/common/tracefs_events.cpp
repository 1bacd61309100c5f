// tracefs_events.cpp - see tracefs_events.h.
#include "tracefs_events.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pcd8544::tracefs {

Events read_events(std::istream &in, long base) {
  Events events;
  size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    number++;
    if (line.find("LOST") != std::string::npos && line.find("EVENTS]") != std::string::npos) {
      events.notes.push_back({Note::kLost, number, line});
      continue;
    }
    if (line.rfind("#", 0) == 0) {
      unsigned long kept = 0, written = 0;
      const size_t at = line.find("entries-in-buffer/entries-written:");
      if (at != std::string::npos &&
          sscanf(line.c_str() + at, "entries-in-buffer/entries-written: %lu/%lu", &kept,
                 &written) == 2) {
        events.header_seen = true;
        if (kept != written)
          events.notes.push_back({Note::kOverwritten, number, line, 0, kept, written});
      }
      continue;
    }
    const size_t at = line.find("gpio_value: ");
    if (at == std::string::npos) continue;
    long gpio = 0;
    char how[8] = {};
    int level = 0;
    if (sscanf(line.c_str() + at, "gpio_value: %ld %7s %d", &gpio, how, &level) != 3) {
      events.notes.push_back({Note::kMalformed, number, line});
      continue;
    }
    if (strcmp(how, "set") != 0) continue;
    const auto pin = std::find(kBcmLineOfPin.begin(), kBcmLineOfPin.end(), gpio - base);
    if (pin == kBcmLineOfPin.end()) {
      events.notes.push_back({Note::kOtherLine, number, line, gpio});
      continue;
    }
    events.writes.push_back({static_cast<int>(pin - kBcmLineOfPin.begin()), level != 0 ? 1 : 0});
  }
  return events;
}

size_t count_notes(const Events &events, Note::Kind kind) {
  return static_cast<size_t>(std::count_if(events.notes.begin(), events.notes.end(),
                                           [kind](const Note &n) { return n.kind == kind; }));
}

}  // namespace pcd8544::tracefs
