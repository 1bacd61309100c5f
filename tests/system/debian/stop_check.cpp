// stop_check.cpp - trace_check --stopped: decodes the kernel's record of the status program's pin
// writes from a moment it slept between frames until `systemctl stop` ended
// it, and checks that it left the panel blank and powered down:
//   trace_check --stopped --trace FILE --base N
// - no event was lost or overwritten in the trace buffer;
// - the bytes fill every byte of display memory (a whole frame) with 0 and
//   end with the controller in power-down;
// - no protocol fault but the one of a record that starts after the reset.
// Prints what it found; exits 1 on any fault.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pcd8544_emulator.h"
#include "tracefs_events.h"

namespace emu = pcd8544::emu;
namespace tracefs = pcd8544::tracefs;

// argv[1] is "--stopped".
int check_stopped(int argc, char **argv) {
  std::string trace_path;
  long base = -1;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--trace") {
      trace_path = argv[i + 1];
    } else if (option == "--base") {
      base = atol(argv[i + 1]);
    }
  }
  if (trace_path.empty() || base < 0 || argc != 6) {
    std::cerr << "usage: trace_check --stopped --trace FILE --base N\n";
    return 2;
  }
  std::ifstream trace(trace_path);
  if (!trace) {
    std::cerr << "trace_check: cannot read " << trace_path << "\n";
    return 1;
  }
  std::vector<std::string> faults;
  const tracefs::Events events = tracefs::read_events(trace, base);
  for (const tracefs::Note &note : events.notes) {
    if (note.kind == tracefs::Note::kLost || note.kind == tracefs::Note::kOverwritten ||
        note.kind == tracefs::Note::kMalformed) {
      faults.push_back("line " + std::to_string(note.line_number) + ": " + note.text);
    }
  }
  if (!events.header_seen) faults.push_back("no tracefs header");

  // The record starts in the middle of the run: memory is marked unwritten
  // (0xFF), and each data byte must overwrite its own.
  emu::Controller panel;
  std::vector<bool> written(emu::kWidth * emu::kBanks);
  uint64_t seen = 0;
  for (const tracefs::PinWrite &write : events.writes) {
    const uint8_t x = panel.x_address(), y = panel.y_address();
    tracefs::feed(panel, write);
    if (panel.counters().data_bytes != seen) {
      seen = panel.counters().data_bytes;
      if (x < emu::kWidth && y < emu::kBanks) written[y * emu::kWidth + x] = true;
    }
  }
  size_t covered = 0, dark = 0;
  for (size_t i = 0; i < written.size(); i++) {
    covered += written[i];
    dark += panel.memory()[i] != 0;
  }
  std::cout << events.writes.size() << " writes, " << panel.counters().bytes << " bytes ("
            << panel.counters().data_bytes << " data) after the stop\n";
  if (covered != written.size())
    faults.push_back(std::to_string(written.size() - covered) + " bytes of memory not written");
  if (dark) faults.push_back(std::to_string(dark) + " bytes of memory not blank");
  if (!panel.powered_down()) faults.push_back("the controller is not in power-down");
  for (const emu::Fault &f : panel.faults()) {
    if (f.kind != emu::FaultKind::kNoReset) faults.push_back("protocol fault: " + f.describe());
  }
  if (faults.empty()) std::cout << "the panel is blank and powered down\n";
  for (const std::string &f : faults) std::cout << "FAULT " << f << "\n";
  return faults.empty() ? 0 : 1;
}
