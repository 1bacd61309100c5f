// trace_check - decodes the kernel's record of the status program's pin
// writes (tracefs gpio_value events) with the panel model and checks it:
//   trace_check --trace FILE --base N --journal FILE [--min-frames K]
//   trace_check --stopped --trace FILE --base N   (stop_check.cpp)
// - no event was lost or overwritten in the trace buffer;
// - the writes to the five lines (BCM 17, 18, 27, 22, 23 from global GPIO N)
//   make, after the set-up, nothing but whole frames (six banks of Set Y,
//   Set X 0 and 84 data bytes, then Set Y 0), at least K of them, none cut short, with no
//   protocol fault;
// - each frame is the status screen as the driver draws it: the greeting and
//   rule, a CPU line of some load, and a temperature line the program logged
//   (the journal's "temp: " lines);
// - the writes, one by one, are those the driver makes for the set-up and
//   these screens: each on its line, in order, none missing or extra.
// Prints what it found and the last frame; exits 1 on any fault.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "gpio.h"
#include "pcd8544_emulator.h"
#include "status_frames.h"
#include "status_screen.h"
#include "tracefs_events.h"

namespace emu = pcd8544::emu;
namespace tracefs = pcd8544::tracefs;

namespace {

// The reference panel the driver draws on in this program, and the writes
// it made, kept while `recording` is set.
emu::Controller reference;
using Write = tracefs::PinWrite;
std::vector<Write> *recording = nullptr;

std::string reference_screen(const std::string &cpu, const std::string &temp) {
  system_debian::draw_status(cpu.c_str(), temp.c_str());
  return emu::render_ascii(reference);
}

// Finds every frame in the bytes as they arrive: Set Y b, Set X 0 and 84
// data bytes for b = 0 to 5, then Set Y 0.
class FrameFinder {
 public:
  // Takes one byte; true when it ended a frame.
  bool take(const emu::ReceivedByte &byte) {
    pending_++;
    if (stage_ == 0 && !byte.data && byte.value == (0x40 | bank_)) {
      stage_ = 1;
    } else if (stage_ == 1 && !byte.data && byte.value == 0x80) {
      stage_ = 2;
      count_ = 0;
    } else if (stage_ == 2 && byte.data) {
      if (++count_ == emu::kWidth) stage_ = ++bank_ == emu::kBanks ? 3 : 0;
    } else if (stage_ == 3 && !byte.data && byte.value == 0x40) {
      bank_ = 0;
      stage_ = 0;
      pending_ = 0;
      return true;
    } else {
      // Out of step: anything but the start of a frame is outside one.
      outside_ += pending_;
      pending_ = 0;
      bank_ = 0;
      stage_ = 0;
      if (!byte.data && byte.value == 0x40) {
        stage_ = 1;
        pending_ = 1;
        outside_--;
      }
    }
    return false;
  }
  // Bytes that belong to no frame so far, and bytes of a frame not finished.
  uint64_t outside() const { return outside_; }
  uint64_t pending() const { return pending_; }
  void forget_outside() { outside_ = 0; }

 private:
  int bank_ = 0, stage_ = 0, count_ = 0;
  uint64_t pending_ = 0, outside_ = 0;
};

int usage() {
  std::cerr << "usage: trace_check --trace FILE --base N --journal FILE [--min-frames K]\n";
  return 2;
}

}  // namespace

extern "C" {
int wiringPiSetup(void) { return 0; }
// Requesting a line as an output sets it low: the kernel records that too.
void pinMode(int pin, int) {
  if (recording != nullptr) recording->push_back({pin, 0});
}
void digitalWrite(int pin, int value) {
  if (pin >= 0 && pin < tracefs::kPins) tracefs::feed(reference, {pin, value != 0 ? 1 : 0});
  if (recording != nullptr) recording->push_back({pin, value != 0 ? 1 : 0});
}
void delay(unsigned int) {}
}

int check_stopped(int argc, char **argv);

int main(int argc, char **argv) {
  if (argc > 1 && std::string(argv[1]) == "--stopped") return check_stopped(argc, argv);
  std::string trace_path, journal_path;
  long base = -1, min_frames = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--trace") {
      trace_path = argv[i + 1];
    } else if (option == "--journal") {
      journal_path = argv[i + 1];
    } else if (option == "--base") {
      base = atol(argv[i + 1]);
    } else if (option == "--min-frames") {
      min_frames = atol(argv[i + 1]);
    } else {
      return usage();
    }
  }
  if (trace_path.empty() || journal_path.empty() || base < 0 || argc % 2 == 0) return usage();

  std::vector<std::string> faults;
  auto fault = [&](const std::string &text) {
    if (faults.size() < 20) faults.push_back(text);
  };

  // The temperatures the program logged, as its screen line shows them.
  std::ifstream journal(journal_path);
  const std::set<std::string> temp_lines = system_debian::logged_temp_lines(journal);
  if (temp_lines.empty()) fault("the journal has no \"temp: \" line");

  std::ifstream trace(trace_path);
  if (!trace) {
    std::cerr << "trace_check: cannot read " << trace_path << "\n";
    return 1;
  }
  const tracefs::Events events = tracefs::read_events(trace, base);
  for (const tracefs::Note &note : events.notes) {
    const std::string where = "line " + std::to_string(note.line_number);
    if (note.kind == tracefs::Note::kLost) fault(where + ": " + note.text);
    if (note.kind == tracefs::Note::kOverwritten)
      fault("the trace buffer overwrote events: " + std::to_string(note.kept) + " of " +
            std::to_string(note.written) + " kept");
    if (note.kind == tracefs::Note::kMalformed) fault(where + " unreadable: " + note.text);
  }
  if (!events.header_seen) fault("no tracefs header (entries-in-buffer/entries-written)");
  const std::vector<Write> &writes = events.writes;

  emu::Controller panel;
  FrameFinder finder;
  std::vector<std::string> frames;
  size_t seen_bytes = 0;
  for (const Write &write : writes) {
    tracefs::feed(panel, write);
    const auto &received = panel.received();
    for (; seen_bytes < received.size(); seen_bytes++) {
      if (finder.take(received[seen_bytes])) {
        frames.push_back(emu::render_ascii(panel));
        if (frames.size() == 1) {
          std::cout << "set-up: " << finder.outside() << " bytes before the first frame\n";
          finder.forget_outside();
        }
      }
    }
  }

  std::cout << writes.size() << " writes to the five lines, "
            << tracefs::count_notes(events, tracefs::Note::kOtherLine) << " to other lines, "
            << panel.counters().bytes << " bytes, " << frames.size() << " whole frames\n";
  if (static_cast<long>(frames.size()) < min_frames)
    fault("only " + std::to_string(frames.size()) + " whole frames, " + std::to_string(min_frames) +
          " wanted");
  if (!frames.empty() && finder.outside() != 0)
    fault(std::to_string(finder.outside()) + " bytes between frames that belong to none");
  if (finder.pending() != 0)
    fault("the trace ends " + std::to_string(finder.pending()) + " bytes into a frame");
  for (const emu::Fault &f : panel.faults()) fault("protocol fault: " + f.describe());

  // Each frame against the driver's own drawing of the status screen.
  std::vector<std::pair<std::string, std::string>> shown;  // CPU line, temperature line
  if (!frames.empty() && !temp_lines.empty()) {
    wiringPiSetup();
    system_debian::start_panel();
    shown = system_debian::name_frames(frames, temp_lines, reference_screen, fault);
  }

  // The writes themselves, one by one: the program's set-up and these
  // frames, as the driver makes them.
  if (!frames.empty() && shown.size() == frames.size()) {
    std::vector<Write> expected;
    recording = &expected;
    system_debian::start_panel();
    for (const auto &[cpu, temp] : shown) system_debian::draw_status(cpu.c_str(), temp.c_str());
    recording = nullptr;
    size_t i = 0;
    while (i < writes.size() && i < expected.size() && writes[i] == expected[i]) i++;
    if (i == writes.size() && i == expected.size()) {
      std::cout << "every write in order, as the driver makes it: " << i << "\n";
    } else if (i == writes.size() || i == expected.size()) {
      fault(std::to_string(writes.size()) + " writes where the driver makes " +
            std::to_string(expected.size()));
    } else {
      fault("write " + std::to_string(i) + " is pin " + std::to_string(writes[i].pin) + " = " +
            std::to_string(writes[i].level) + " where the driver writes pin " +
            std::to_string(expected[i].pin) + " = " + std::to_string(expected[i].level));
    }
  }
  if (!frames.empty()) std::cout << "last frame:\n" << frames.back();

  for (const std::string &f : faults) std::cout << "FAULT " << f << "\n";
  return faults.empty() ? 0 : 1;
}
