// spi_trace_check.cpp - holds qemu's log of the emulated Raspberry Pi's
// register writes, made while the status program built for the SPI link
// ran, against the reference run of the same program (bit-banged, on the
// test recorder) for the same readings.
//
//   pi_spi_trace_check --reference REF.log --trace QEMU.log
//                      [--dc 27] [--rst 23] [--ce 8] [--frames-out FILE]
//
// QEMU.log is what `-trace memory_region_ops_write -D QEMU.log` wrote: one
// line per register write, with the region's name. Of those, the SPI
// controller's FIFO (bcm2835-spi, offset 0x04) carries each byte sent, and
// the GPIO block's GPSET0 and GPCLR0 (bcm2835_gpio, offsets 0x1c and 0x28)
// set and clear the lines of GPIO 0-31: D/C and RST as the program drives
// them, and chip-enable, which the kernel drives on GPIO 8 (cs-gpios) around
// each transfer. The options are BCM GPIO numbers.
//
// Checked: every FIFO byte is written while chip-enable is low (no stray
// byte) and D/C does not change while it is low; the bytes with their D/C
// levels are exactly those the reference sends, in order; the controller
// model fed from the log (RST and chip-enable as the log sets them, the
// bytes through its SPI entry) records no protocol fault and shows the same
// picture at the end of each frame as it does fed the reference. Exit status
// 0 when all holds, 1 with the first difference on standard error, 2 for
// unusable input.
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gpio_recorder.h"
#include "pcd8544_emulator.h"

namespace emu = pcd8544::emu;
using pcd8544::test::GpioEvent;

namespace {

[[noreturn]] void unusable(const std::string &why) {
  fprintf(stderr, "pi_spi_trace_check: %s\n", why.c_str());
  exit(2);
}

[[noreturn]] void refuse(const std::string &why) {
  fprintf(stderr, "pi_spi_trace_check: %s\n", why.c_str());
  exit(1);
}

// The reference's calls: "setup", "mode 0 1", "write 3 0", "delay 1000",
// "mark LCDInit-done" (ignored here).
std::vector<GpioEvent> read_reference(const std::string &path) {
  std::ifstream in(path);
  if (!in) unusable("cannot read " + path);
  std::vector<GpioEvent> events;
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    std::istringstream words(line);
    std::string kind;
    int a = 0, b = 0;
    words >> kind;
    if (kind == "mark" || kind == "setup") continue;
    if (kind == "mode" && words >> a >> b)
      events.push_back({GpioEvent::kPinMode, a, b, 0});
    else if (kind == "write" && words >> a >> b)
      events.push_back({GpioEvent::kWrite, a, b, 0});
    else if (kind == "delay" && words >> a)
      events.push_back({GpioEvent::kDelay, 0, a, 0});
    else
      unusable(path + ":" + std::to_string(number) + ": not a recorded call: " + line);
  }
  return events;
}

// One register write of the log that matters here.
struct RegisterWrite {
  enum Kind { kFifo, kSet, kClear } kind;
  uint32_t value;
  size_t line_number;
};

// "... memory_region_ops_write cpu 0 mr 0x... addr 0x4 value 0x21 size 4
// name 'bcm2835-spi'": the writes to the SPI FIFO, GPSET0 and GPCLR0, in
// order. addr is the offset in the region (the low 12 bits are, either way).
std::vector<RegisterWrite> read_log(const std::string &path) {
  std::ifstream in(path);
  if (!in) unusable("cannot read " + path);
  std::vector<RegisterWrite> writes;
  std::string line;
  for (size_t number = 1; std::getline(in, line); number++) {
    const size_t at = line.find("memory_region_ops_write ");
    if (at == std::string::npos) continue;
    const bool spi = line.find("name 'bcm2835-spi'") != std::string::npos;
    const bool gpio = line.find("name 'bcm2835_gpio'") != std::string::npos ||
                      line.find("name 'bcm2838_gpio'") != std::string::npos;
    if (!spi && !gpio) continue;
    std::istringstream words(line.substr(at));
    std::string word;
    std::optional<unsigned long long> addr, value;
    while (words >> word) {
      std::string number_text;
      if ((word == "addr" || word == "value") && words >> number_text) {
        char *end = nullptr;
        const unsigned long long n = strtoull(number_text.c_str(), &end, 16);
        if (end == number_text.c_str() || *end != '\0')
          unusable(path + ":" + std::to_string(number) + ": cannot read the write: " + line);
        (word == "addr" ? addr : value) = n;
      }
    }
    if (!addr || !value)
      unusable(path + ":" + std::to_string(number) + ": cannot read the write: " + line);
    const unsigned offset = static_cast<unsigned>(*addr & 0xfff);
    const auto v = static_cast<uint32_t>(*value);
    if (spi && offset == 0x04) writes.push_back({RegisterWrite::kFifo, v, number});
    if (gpio && offset == 0x1c) writes.push_back({RegisterWrite::kSet, v, number});
    if (gpio && offset == 0x28) writes.push_back({RegisterWrite::kClear, v, number});
  }
  return writes;
}

std::string byte_text(const emu::ReceivedByte &b) {
  char text[32];
  snprintf(text, sizeof text, "%s 0x%02x", b.data ? "data" : "command", b.value);
  return text;
}

struct Pins {
  unsigned dc = 27, rst = 23, ce = 8;
};

}  // namespace

int main(int argc, char **argv) {
  std::string reference_path, trace_path, frames_out;
  Pins pins;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) unusable("usage: --reference REF --trace LOG [--dc N --rst N --ce N]");
    const std::string next = argv[++i];
    if (arg == "--reference")
      reference_path = next;
    else if (arg == "--trace")
      trace_path = next;
    else if (arg == "--frames-out")
      frames_out = next;
    else if (arg == "--dc" || arg == "--rst" || arg == "--ce")
      (arg == "--dc"    ? pins.dc
       : arg == "--rst" ? pins.rst
                        : pins.ce) = static_cast<unsigned>(std::stoul(next));
    else
      unusable("unknown option " + arg);
  }
  if (reference_path.empty() || trace_path.empty()) unusable("--reference and --trace are needed");
  if (pins.dc > 31 || pins.rst > 31 || pins.ce > 31) unusable("GPIO numbers are 0-31 here");

  // The reference: its bytes, and its pictures at each frame's delay().
  const std::vector<GpioEvent> reference = read_reference(reference_path);
  std::vector<size_t> frame_ends;  // bytes received before each delay()
  std::vector<std::string> reference_frames;
  emu::Controller ref_panel;
  for (size_t i = 0; i < reference.size(); i++) {
    if (reference[i].kind != GpioEvent::kDelay) continue;
    emu::Controller panel;
    pcd8544::test::replay({reference.begin(), reference.begin() + static_cast<long>(i)}, panel);
    frame_ends.push_back(panel.counters().bytes);
    reference_frames.push_back(emu::render_ascii(panel));
  }
  pcd8544::test::replay(reference, ref_panel);
  if (frame_ends.empty()) unusable(reference_path + ": no frame in the reference");
  if (!ref_panel.faults().empty())
    unusable("the reference has a fault: " + ref_panel.faults().front().describe());
  const std::vector<emu::ReceivedByte> expected = ref_panel.received();

  // The log, through the model's SPI entry.
  emu::Controller panel;
  std::optional<bool> dc, rst, ce;
  size_t transfers = 0, bytes_in_transfer = 0;
  std::vector<std::string> frames;
  std::vector<emu::ReceivedByte> got;
  for (const RegisterWrite &w : read_log(trace_path)) {
    const std::string where = trace_path + ":" + std::to_string(w.line_number) + ": ";
    if (w.kind == RegisterWrite::kFifo) {
      if (ce != false)
        refuse(where + "a byte sent with chip-enable (GPIO " + std::to_string(pins.ce) +
               ") not low: a stray byte");
      if (!dc) refuse(where + "a byte sent before D/C was ever driven");
      const emu::ReceivedByte b{*dc, static_cast<uint8_t>(w.value & 0xff)};
      const size_t n = got.size();
      if (n >= expected.size())
        refuse(where + "byte " + std::to_string(n) + " (" + byte_text(b) +
               ") beyond the reference's " + std::to_string(expected.size()));
      if (!(b == expected[n]))
        refuse(where + "byte " + std::to_string(n) + " is " + byte_text(b) +
               ", the reference sends " + byte_text(expected[n]));
      got.push_back(b);
      bytes_in_transfer++;
      panel.spi_byte(b.data, b.value);
      for (size_t f = 0; f < frame_ends.size(); f++)
        if (frame_ends[f] == got.size()) frames.push_back(emu::render_ascii(panel));
      continue;
    }
    const bool high = w.kind == RegisterWrite::kSet;
    if ((w.value >> pins.dc & 1) != 0) {
      if (ce == false)
        refuse(where + "D/C (GPIO " + std::to_string(pins.dc) + ") changed during a transfer");
      dc = high;
    }
    if ((w.value >> pins.rst & 1) != 0) {
      rst = high;
      panel.set_line(emu::Line::kRes, high);
    }
    if ((w.value >> pins.ce & 1) != 0) {
      if (ce == false && high) {  // the end of a transfer
        if (bytes_in_transfer > 0) transfers++;
        bytes_in_transfer = 0;
      }
      ce = high;
      panel.set_line(emu::Line::kSce, high);
    }
  }
  if (ce == false) refuse(trace_path + ": the log ends with chip-enable low, in a transfer");
  if (got.size() != expected.size())
    refuse(trace_path + ": " + std::to_string(got.size()) + " bytes sent, the reference sends " +
           std::to_string(expected.size()) + " (a transfer cut short or missing)");
  if (!panel.faults().empty())
    refuse(trace_path +
           ": the controller model records a fault: " + panel.faults().front().describe());
  if (frames.size() != reference_frames.size())
    refuse("the log has " + std::to_string(frames.size()) + " frames, the reference " +
           std::to_string(reference_frames.size()));
  for (size_t f = 0; f < frames.size(); f++)
    if (frames[f] != reference_frames[f])
      refuse("frame " + std::to_string(f + 1) + " differs from the reference's:\n" + frames[f] +
             "\nthe reference shows:\n" + reference_frames[f]);
  if (!frames_out.empty()) {
    std::ofstream out(frames_out);
    for (const std::string &frame : frames) out << frame << "\n";
  }
  size_t commands = 0;
  for (const emu::ReceivedByte &b : got) commands += b.data ? 0 : 1;
  printf(
      "%zu bytes (%zu commands, %zu data) in %zu transfers, chip-enable low around each; "
      "%zu frames, each the reference's picture\n",
      got.size(), commands, got.size() - commands, transfers, frames.size());
  return 0;
}
