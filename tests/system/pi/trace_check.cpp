// trace_check.cpp - holds the kernel's record of a run of the status
// program on a real GPIO chip against the reference run of the same
// program, for the same readings, on the test recorder.
//
//   pi_trace_check --reference REF.log --trace TRACE --base N [--frames-out FILE]
//   pi_trace_check --reference REF.log --registers LOG [--frames-out FILE]
//
// REF.log is what pcd8544_rpi_reference logged ("mode 0 1", "write 3 0",
// "delay 1000", ...). TRACE is the text of tracefs with the gpio_value event
// enabled; N is the chip's first global GPIO number, which the events name.
// The program's pins 0-4 (wiringPi numbering) are the header chip's lines
// 17, 18, 27, 22 and 23. LOG, in place of a trace, is qemu's log of the
// guest's register writes (see register_log.h): the same checks on the
// levels the GPIO block received.
//
// Checked: every event is on one of the five lines; the events are exactly
// the reference's pin writes, in order, each line starting low as the
// backend requests it (the set-up with LCDInit first, then whole frames);
// the controller model fed the kernel's events receives the same bytes with
// no protocol fault and shows the same picture at the end of each frame as
// it does fed the reference. Exit status 0 when all holds, 1 with the first
// difference on standard error otherwise, 2 for unusable input.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gpio.h"
#include "gpio_recorder.h"
#include "pcd8544_emulator.h"
#include "register_log.h"
#include "tracefs_events.h"

namespace emu = pcd8544::emu;
namespace tracefs = pcd8544::tracefs;
using pcd8544::test::GpioEvent;

namespace {

using Write = tracefs::PinWrite;

std::string describe(const Write &w) {
  return "pin " + std::to_string(w.pin) + " (line " +
         std::to_string(tracefs::kBcmLineOfPin[static_cast<size_t>(w.pin)]) + ") " +
         (w.level ? "high" : "low");
}

[[noreturn]] void unusable(const std::string &why) {
  fprintf(stderr, "pi_trace_check: %s\n", why.c_str());
  exit(2);
}

// The reference's calls, and how many come before LCDInit() returned.
std::vector<GpioEvent> read_reference(const std::string &path, size_t *setup_calls) {
  std::ifstream in(path);
  if (!in) unusable("cannot read " + path);
  std::vector<GpioEvent> events;
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    std::istringstream words(line);
    std::string kind;
    int a = 0, b = 0;
    words >> kind;
    if (kind == "mark" && words >> kind && kind == "LCDInit-done") {
      *setup_calls = events.size();
    } else if (kind == "setup") {
      events.push_back({GpioEvent::kSetup, 0, 0, 0});
    } else if (kind == "mode" && words >> a >> b) {
      events.push_back({GpioEvent::kPinMode, a, b, 0});
    } else if (kind == "write" && words >> a >> b) {
      events.push_back({GpioEvent::kWrite, a, b, 0});
    } else if (kind == "delay" && words >> a) {
      events.push_back({GpioEvent::kDelay, 0, a, 0});
    } else {
      unusable(path + ":" + std::to_string(number) + ": not a recorded call: " + line);
    }
  }
  return events;
}

// The writes the kernel should see for the reference's calls: a line
// requested as an output starts low, then one event per digitalWrite. The
// set-up's end and the frame ends are the number of writes before LCDInit()
// returned and before each delay().
void expected_writes(const std::vector<GpioEvent> &reference, size_t setup_calls,
                     std::vector<Write> *writes, size_t *setup_end,
                     std::vector<size_t> *frame_ends) {
  for (size_t i = 0; i < reference.size(); i++) {
    const GpioEvent &e = reference[i];
    if (i == setup_calls) *setup_end = writes->size();
    if (e.kind == GpioEvent::kPinMode && e.value == GPIO_OUTPUT) writes->push_back({e.pin, 0});
    if (e.kind == GpioEvent::kWrite) writes->push_back({e.pin, e.value != 0 ? 1 : 0});
    if (e.kind == GpioEvent::kDelay) frame_ends->push_back(writes->size());
  }
}

// The gpio_value "set" events of the trace, as writes to the program's pins.
// The first event that is unreadable (exit 2) or on another line (exit 1)
// ends the check. Events the kernel lost need no word of their own: the
// writes then differ from the reference's.
std::vector<Write> read_trace(const std::string &path, unsigned base) {
  std::ifstream in(path);
  if (!in) unusable("cannot read " + path);
  tracefs::Events events = tracefs::read_events(in, base);
  for (const tracefs::Note &note : events.notes) {
    if (note.kind == tracefs::Note::kMalformed)
      unusable(path + ":" + std::to_string(note.line_number) +
               ": cannot read the event: " + note.text);
    if (note.kind == tracefs::Note::kOtherLine) {
      fprintf(stderr,
              "pi_trace_check: %s:%zu: a write to GPIO %ld (chip line %ld), none of the program's "
              "lines\n",
              path.c_str(), note.line_number, note.gpio, note.gpio - static_cast<long>(base));
      exit(1);
    }
  }
  return std::move(events.writes);
}

// The levels the GPIO block received on the five lines. A problem the log
// shows (a line driven while an input, another line driven) ends the check.
std::vector<Write> read_registers(const std::string &path) {
  std::ifstream in(path);
  if (!in) unusable("cannot read " + path);
  pcd8544::registers::Decoded decoded = pcd8544::registers::decode(in);
  using pcd8544::registers::Problem;
  for (const Problem &problem : decoded.problems) {
    if (problem.kind == Problem::kMalformed)
      unusable(path + ":" + std::to_string(problem.line_number) +
               ": cannot read the register write: " + problem.text);
    fprintf(stderr, "pi_trace_check: %s:%zu: line %d driven %s\n", path.c_str(),
            problem.line_number, problem.line,
            problem.kind == Problem::kNotOutput ? "while it is not an output"
                                                : "while the program holds its lines");
    exit(1);
  }
  if (decoded.block_writes == 0) unusable(path + ": no write to a GPIO block");
  return std::move(decoded.writes);
}

std::string section_of(size_t index, size_t setup_end, const std::vector<size_t> &frame_ends) {
  if (index < setup_end) return "LCDInit, write " + std::to_string(index);
  size_t start = setup_end;
  for (size_t f = 0; f < frame_ends.size(); f++) {
    if (index < frame_ends[f])
      return "frame " + std::to_string(f + 1) + ", write " + std::to_string(index - start);
    start = frame_ends[f];
  }
  return "after the last frame";
}

}  // namespace

int main(int argc, char **argv) {
  std::string reference_path, trace_path, registers_path, frames_out;
  std::optional<unsigned> base;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--reference")
      reference_path = value;
    else if (option == "--trace")
      trace_path = value;
    else if (option == "--registers")
      registers_path = value;
    else if (option == "--base")
      base = static_cast<unsigned>(strtoul(value.c_str(), nullptr, 10));
    else if (option == "--frames-out")
      frames_out = value;
    else
      unusable("unknown option " + option);
  }
  const bool from_trace_file = !trace_path.empty() && base && registers_path.empty();
  const bool from_registers = !registers_path.empty() && trace_path.empty() && !base;
  if (argc % 2 == 0 || reference_path.empty() || (!from_trace_file && !from_registers))
    unusable(
        "usage: pi_trace_check --reference REF.log (--trace TRACE --base N | --registers LOG) "
        "[--frames-out FILE]");

  size_t setup_calls = 0;
  const std::vector<GpioEvent> reference = read_reference(reference_path, &setup_calls);
  if (setup_calls == 0) unusable(reference_path + ": no mark of LCDInit's end");
  std::vector<Write> expected;
  size_t setup_end = 0;
  std::vector<size_t> frame_ends;
  expected_writes(reference, setup_calls, &expected, &setup_end, &frame_ends);
  if (frame_ends.empty()) unusable(reference_path + ": the reference has no whole frame");
  const std::vector<Write> seen =
      from_registers ? read_registers(registers_path) : read_trace(trace_path, *base);

  // The writes, one by one, in order.
  for (size_t i = 0; i < expected.size() && i < seen.size(); i++) {
    if (seen[i] == expected[i]) continue;
    fprintf(stderr, "pi_trace_check: write %zu of the trace (%s): %s where the reference has %s\n",
            i, section_of(i, setup_end, frame_ends).c_str(), describe(seen[i]).c_str(),
            describe(expected[i]).c_str());
    return 1;
  }
  if (seen.size() != expected.size()) {
    fprintf(stderr,
            "pi_trace_check: the trace has %zu writes, the reference %zu (%zu for LCDInit and "
            "%zu frames); the difference begins in %s\n",
            seen.size(), expected.size(), setup_end, frame_ends.size(),
            section_of(std::min(seen.size(), expected.size()), setup_end, frame_ends).c_str());
    return 1;
  }

  // The panel as each stream drives it: bytes, faults, and the glass at the
  // end of each frame. The reference is replayed as the emulated backend
  // sees the program: its digitalWrite calls only.
  emu::Controller from_trace, from_reference;
  std::string pictures;
  size_t next = 0, ref_next = 0;
  for (size_t f = 0; f < frame_ends.size(); f++) {
    for (; next < frame_ends[f]; next++) tracefs::feed(from_trace, seen[next]);
    std::vector<GpioEvent> part;
    for (; ref_next < reference.size() && reference[ref_next].kind != GpioEvent::kDelay; ref_next++)
      part.push_back(reference[ref_next]);
    ref_next++;  // past the delay
    pcd8544::test::replay(part, from_reference);
    const std::string glass = emu::render_ascii(from_trace);
    if (glass != emu::render_ascii(from_reference)) {
      fprintf(stderr, "pi_trace_check: frame %zu differs.\nFrom the trace:\n%s\nReference:\n%s",
              f + 1, glass.c_str(), emu::render_ascii(from_reference).c_str());
      return 1;
    }
    pictures += "frame " + std::to_string(f + 1) + "\n" + glass;
  }
  if (!from_trace.faults().empty()) {
    fprintf(stderr, "pi_trace_check: %zu protocol faults, the first: %s\n",
            from_trace.faults().size(), from_trace.faults()[0].describe().c_str());
    return 1;
  }
  if (from_trace.received() != from_reference.received()) {
    fprintf(stderr, "pi_trace_check: the panel received other bytes than the reference's\n");
    return 1;
  }
  if (!from_trace.glass_lit()) {
    fprintf(stderr, "pi_trace_check: the panel shows nothing at the end\n");
    return 1;
  }
  if (!frames_out.empty()) {
    std::ofstream out(frames_out);
    out << pictures;
    if (!out) unusable("cannot write " + frames_out);
  }
  printf(
      "%zu writes on the five lines, in order: LCDInit's %zu, then %zu whole frames; %llu "
      "bytes received, no protocol fault, every frame as the reference's\n",
      seen.size(), setup_end, frame_ends.size(),
      static_cast<unsigned long long>(from_trace.received().size()));
  return 0;
}
