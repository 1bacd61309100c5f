// spi_trace_check.cpp - holds qemu's log of the emulated Raspberry Pi's
// register writes, made while the status program built for the SPI link
// ran, against the reference run of the same program for the same readings
// (pcd8544_rpi_spi_reference: its GPIO and SPI calls logged), and the
// pictures against those of the bit-banged reference run (the same program
// built for the bit-banged link, pcd8544_rpi_reference).
//
//   pi_spi_trace_check --reference SPI_REF.log [--bitbang BITBANG_REF.log]
//                      --trace QEMU.log [--dc 27] [--rst 23] [--ce 8]
//                      [--frames-out FILE]
//
// QEMU.log is what `-trace memory_region_ops_write -D QEMU.log` wrote: one
// line per register write, with the region's name. Of those, the SPI
// controller's FIFO (bcm2835-spi, offset 0x04) carries each byte sent, and
// the GPIO block's GPSET0 and GPCLR0 (bcm2835_gpio, offsets 0x1c and 0x28)
// set and clear the lines of GPIO 0-31: D/C and RST as the program drives
// them, and chip-enable, which the kernel drives on GPIO 8 (cs-gpios) around
// each transfer. The options are BCM GPIO numbers; the references name the
// program's pins in wiringPi's numbering (D/C 2, RST 4).
//
// Checked: every FIFO byte is written while chip-enable is low (no stray
// byte) and D/C does not change while it is low; the transfers (chip-enable
// low to high) are exactly the reference's, byte for byte and each with its
// D/C level, in order; the controller model fed from the log (RST and
// chip-enable as the log sets them, the bytes through its SPI entry) records
// no protocol fault and shows at the end of each frame the picture the model
// shows fed the SPI reference, and the bit-banged reference's. Exit status 0
// when all holds, 1 with the first difference on standard error, 2 for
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
#include "spi_register_log.h"

namespace emu = pcd8544::emu;
using pcd8544::spi_log::RegisterWrite;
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
// "mark LCDInit-done" (ignored), and for the SPI reference "spi-setup 0 N"
// (ignored) and "spi 0 21 bf 14" (a transfer, kept apart with its place
// among the events: `after` events came before it).
struct Transfer {
  size_t after;
  bool data;  // D/C as the log left it (the SPI reference) or as it was sent
  std::vector<uint8_t> bytes;
};

struct Reference {
  std::vector<GpioEvent> events;
  std::vector<Transfer> transfers;
};

Reference read_reference(const std::string &path) {
  std::ifstream in(path);
  if (!in) unusable("cannot read " + path);
  Reference ref;
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    std::istringstream words(line);
    std::string kind;
    int a = 0, b = 0;
    words >> kind;
    if (kind == "mark" || kind == "setup" || kind == "spi-setup") continue;
    if (kind == "mode" && words >> a >> b) {
      ref.events.push_back({GpioEvent::kPinMode, a, b, 0});
    } else if (kind == "write" && words >> a >> b) {
      ref.events.push_back({GpioEvent::kWrite, a, b, 0});
    } else if (kind == "delay" && words >> a) {
      ref.events.push_back({GpioEvent::kDelay, 0, a, 0});
    } else if (kind == "spi" && words >> a) {
      Transfer t{ref.events.size(), false, {}};
      std::string hex;
      while (words >> hex) t.bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
      ref.transfers.push_back(std::move(t));
    } else {
      unusable(path + ":" + std::to_string(number) + ": not a recorded call: " + line);
    }
  }
  return ref;
}

struct Pins {
  unsigned dc = 27, rst = 23, ce = 8;
};

}  // namespace

// The SPI reference through the model: D/C and RST from its pin writes
// (wiringPi pins 2 and 4), each transfer through the SPI entry. The pictures
// at each delay() go to frames, the number of bytes sent by then to
// frame_ends; each transfer learns its D/C level.
emu::Controller replay_spi_reference(Reference *ref, std::vector<std::string> *frames,
                                     std::vector<size_t> *frame_ends) {
  emu::Controller panel;
  bool dc = false;
  size_t next = 0, sent = 0;
  auto transfers_up_to = [&](size_t events) {
    for (; next < ref->transfers.size() && ref->transfers[next].after <= events; next++) {
      Transfer &t = ref->transfers[next];
      t.data = dc;
      panel.spi_transfer(t.bytes.data(), t.bytes.size());
      sent += t.bytes.size();
    }
  };
  for (size_t i = 0; i < ref->events.size(); i++) {
    transfers_up_to(i);
    const GpioEvent &e = ref->events[i];
    if (e.kind == GpioEvent::kWrite && e.pin == 2) {
      dc = e.value != 0;
      panel.set_line(emu::Line::kDc, dc);
    }
    if (e.kind == GpioEvent::kWrite && e.pin == 4) panel.set_line(emu::Line::kRes, e.value != 0);
    if (e.kind == GpioEvent::kDelay) {
      frames->push_back(emu::render_ascii(panel));
      frame_ends->push_back(sent);
    }
  }
  transfers_up_to(ref->events.size());
  return panel;
}

// The bit-banged reference's pictures at each delay().
std::vector<std::string> bitbang_pictures(const Reference &ref) {
  std::vector<std::string> frames;
  for (size_t i = 0; i < ref.events.size(); i++) {
    if (ref.events[i].kind != GpioEvent::kDelay) continue;
    emu::Controller panel;
    pcd8544::test::replay({ref.events.begin(), ref.events.begin() + static_cast<long>(i)}, panel);
    frames.push_back(emu::render_ascii(panel));
  }
  return frames;
}

std::string transfer_text(const Transfer &t) {
  std::string text = std::to_string(t.bytes.size()) + (t.data ? " data" : " command") + " bytes";
  char byte[8];
  for (size_t i = 0; i < t.bytes.size() && i < 6; i++) {
    snprintf(byte, sizeof byte, " %02x", t.bytes[i]);
    text += byte;
  }
  return text + (t.bytes.size() > 6 ? " ..." : "");
}

int main(int argc, char **argv) {
  std::string reference_path, bitbang_path, trace_path, frames_out;
  Pins pins;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) unusable("usage: --reference REF --trace LOG [--dc N --rst N --ce N]");
    const std::string next = argv[++i];
    if (arg == "--reference")
      reference_path = next;
    else if (arg == "--bitbang")
      bitbang_path = next;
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

  Reference reference = read_reference(reference_path);
  std::vector<std::string> reference_frames;
  std::vector<size_t> frame_ends;
  const emu::Controller ref_panel =
      replay_spi_reference(&reference, &reference_frames, &frame_ends);
  if (reference.transfers.empty()) unusable(reference_path + ": no SPI transfer in the reference");
  if (reference_frames.empty()) unusable(reference_path + ": no frame in the reference");
  if (!ref_panel.faults().empty())
    unusable("the reference has a fault: " + ref_panel.faults().front().describe());
  if (!bitbang_path.empty()) {
    const std::vector<std::string> bitbang = bitbang_pictures(read_reference(bitbang_path));
    if (bitbang != reference_frames)
      refuse("the SPI reference's pictures are not the bit-banged reference's");
  }

  // The log: its transfers, and the model fed from it.
  emu::Controller panel;
  std::optional<bool> dc, ce;
  std::vector<Transfer> transfers;
  size_t bytes = 0;
  std::vector<std::string> frames;
  for (const RegisterWrite &w : pcd8544::spi_log::read_log(trace_path, "pi_spi_trace_check")) {
    const std::string where = trace_path + ":" + std::to_string(w.line_number) + ": ";
    if (w.kind == RegisterWrite::kFifo) {
      if (ce != false)
        refuse(where + "a byte sent with chip-enable (GPIO " + std::to_string(pins.ce) +
               ") not low: a stray byte");
      if (!dc) refuse(where + "a byte sent before D/C was ever driven");
      const auto value = static_cast<uint8_t>(w.value & 0xff);
      transfers.back().bytes.push_back(value);
      panel.spi_byte(*dc, value);
      bytes++;
      for (const size_t end : frame_ends)
        if (end == bytes) frames.push_back(emu::render_ascii(panel));
      continue;
    }
    if (w.kind == RegisterWrite::kClock) continue;
    const bool high = w.kind == RegisterWrite::kSet;
    if ((w.value >> pins.dc & 1) != 0) {
      if (ce == false)
        refuse(where + "D/C (GPIO " + std::to_string(pins.dc) + ") changed during a transfer");
      dc = high;
    }
    if ((w.value >> pins.rst & 1) != 0) panel.set_line(emu::Line::kRes, high);
    if ((w.value >> pins.ce & 1) != 0) {
      if (ce != false && !high) transfers.push_back({0, dc.value_or(false), {}});
      if (ce == false && high) {  // the end of a transfer: the reference's next?
        const size_t n = transfers.size() - 1;
        if (transfers[n].bytes.empty()) {
          transfers.pop_back();
        } else {
          Transfer &t = transfers[n];
          t.data = dc.value_or(false);
          if (n >= reference.transfers.size())
            refuse(where + "transfer " + std::to_string(n + 1) + " (" + transfer_text(t) +
                   ") beyond the reference's " + std::to_string(reference.transfers.size()));
          const Transfer &want = reference.transfers[n];
          if (t.data == want.data && t.bytes.size() == want.bytes.size() && t.bytes != want.bytes) {
            size_t k = 0;
            while (t.bytes[k] == want.bytes[k]) k++;
            char text[96];
            snprintf(text, sizeof text,
                     "byte %zu of transfer %zu is 0x%02x, the reference sends 0x%02x", k + 1, n + 1,
                     t.bytes[k], want.bytes[k]);
            refuse(where + text);
          }
          if (t.data != want.data || t.bytes != want.bytes)
            refuse(where + "transfer " + std::to_string(n + 1) + " is " + transfer_text(t) +
                   ", the reference sends " + transfer_text(want));
        }
      }
      ce = high;
      panel.set_line(emu::Line::kSce, high);
    }
  }
  if (ce == false) refuse(trace_path + ": the log ends with chip-enable low, in a transfer");
  if (transfers.size() != reference.transfers.size())
    refuse(trace_path + ": " + std::to_string(transfers.size()) +
           " transfers, the reference makes " + std::to_string(reference.transfers.size()));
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
  for (const Transfer &t : transfers) commands += t.data ? 0 : t.bytes.size();
  printf(
      "%zu bytes (%zu commands, %zu data) in %zu transfers, each the reference's, chip-enable "
      "low around each; %zu frames, each the reference's picture%s\n",
      bytes, commands, bytes - commands, transfers.size(), frames.size(),
      bitbang_path.empty() ? "" : " and the bit-banged link's");
  return 0;
}
