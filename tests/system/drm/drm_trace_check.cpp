// drm_trace_check.cpp - holds qemu's log of the emulated Raspberry Pi 3's
// register writes, made while the kernel's own pcd8544 DRM driver drove the
// panel through spi-bcm2835 (make test-drm, test-drm.sh), against what the
// guest did. The log is fed into the controller model (RST, D/C and
// chip-enable from GPSET0/GPCLR0, each FIFO byte through the SPI entry at
// the clock CLK sets); each of the guest's marks (GPIO 5 driven high) has
// what the glass must show there, in order, one --expect each:
//   console=FILE     the console's text, as the reference picture FILE has it
//   image=PBM        the test image written to /dev/fb0, pixel for pixel
//   change=X,Y,N,B   the last image with the N pixels from (X, Y) along the
//                    row made dark, sent since the mark before as exactly B
//                    bytes (Set Y, Set X and the changed columns)
//   power-down       the panel powered down (blanked, or the module
//                    unloaded): Function set with PD is all that was sent
//                    since the mark before
//   blink=N          the console's cursor blinking since the mark before:
//                    at least two updates, each Set Y, Set X and at most N
//                    bytes of the cursor's cell
//   awake            the picture of the last image or change again, the
//                    panel active (unblanked)
// --rotate 180: the pictures (not the console's) turned upside down on the
// glass, as the device tree's rotation asks.
// Throughout: every FIFO byte is sent with chip-enable low and D/C steady,
// the model records no fault, no clock divider makes SCLK faster than
// MAX_HZ (the SPI block's clock is CORE_HZ), and the first set-up after the
// reset pulse is the library's (Function set H, Bias 4, Vop 45, Function set,
// Display control normal).
//
//   drm_trace_check --trace QEMU.log --expect WHAT [--expect WHAT ...]
//                   [--rotate 0|180] [--core-hz 400000000] [--max-hz 4000000]
//                   [--dc 27] [--rst 23] [--ce 8] [--mark 5] [--pictures-out FILE]
//   drm_trace_check --xrgb IMAGE.pbm OUT [--change X,Y,N CHANGE_OUT]
//     IMAGE as XRGB8888 (dark pixels black, the others white), and the N
//     changed pixels alone.
//
// Exit status 0 when all holds, 1 with each failure on standard error, 2 for
// unusable input.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pcd8544_emulator.h"
#include "spi_register_log.h"

namespace emu = pcd8544::emu;
using pcd8544::spi_log::RegisterWrite;

namespace {

const char kProgram[] = "drm_trace_check";

[[noreturn]] void unusable(const std::string &why) {
  fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
  exit(2);
}

std::string read_text(const std::string &path) {
  std::ifstream in(path);
  if (!in) unusable("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A plain PBM (P1) of 84 x 48: 1 is a dark pixel.
using Image = std::array<std::array<bool, emu::kWidth>, emu::kHeight>;

Image read_pbm(const std::string &path) {
  std::istringstream in(read_text(path));
  std::string token, digits;
  std::vector<std::string> header;
  while (header.size() < 3 && in >> token) {
    if (token[0] == '#') {
      std::getline(in, token);
      continue;
    }
    header.push_back(token);
  }
  if (header.size() < 3 || header[0] != "P1" || header[1] != std::to_string(emu::kWidth) ||
      header[2] != std::to_string(emu::kHeight))
    unusable(path + ": not a plain PBM of 84 x 48");
  while (in >> token)
    for (const char c : token)
      if (c == '0' || c == '1') digits += c;
  if (digits.size() != static_cast<size_t>(emu::kWidth * emu::kHeight))
    unusable(path + ": " + std::to_string(digits.size()) + " pixels, not 4032");
  Image image{};
  for (int y = 0; y < emu::kHeight; y++)
    for (int x = 0; x < emu::kWidth; x++) image[y][x] = digits[y * emu::kWidth + x] == '1';
  return image;
}

std::string picture_of(const Image &image) {
  std::string text;
  for (const auto &row : image) {
    for (const bool dark : row) text += dark ? '#' : '.';
    text += '\n';
  }
  return text;
}

struct Change {
  int x = 0, y = 0, n = 0;
};

Change read_change(const std::string &text) {
  Change c;
  if (sscanf(text.c_str(), "%d,%d,%d", &c.x, &c.y, &c.n) != 3 || c.x < 0 || c.y < 0 ||
      c.y >= emu::kHeight || c.n < 1 || c.x + c.n > emu::kWidth)
    unusable("--change X,Y,N: N pixels of one row, from (X, Y): " + text);
  return c;
}

void write_xrgb(const std::string &path, const Image &image, int x0, int y0, int n) {
  std::ofstream out(path, std::ios::binary);
  for (int y = y0; y < emu::kHeight; y++) {
    for (int x = (y == y0 ? x0 : 0); x < emu::kWidth; x++) {
      if (n-- == 0) return;
      const uint8_t level = image[y][x] ? 0x00 : 0xff;
      const uint8_t pixel[4] = {level, level, level, 0};  // B, G, R, X
      out.write(reinterpret_cast<const char *>(pixel), 4);
    }
  }
  if (!out) unusable("cannot write " + path);
}

struct Transfer {
  bool data;
  std::vector<uint8_t> bytes;
};

std::string transfers_text(const std::vector<Transfer> &transfers) {
  std::string text;
  char byte[8];
  for (const Transfer &t : transfers) {
    text += t.data ? " [data" : " [command";
    for (size_t i = 0; i < t.bytes.size() && i < 8; i++) {
      snprintf(byte, sizeof byte, " %02x", t.bytes[i]);
      text += byte;
    }
    text += t.bytes.size() > 8 ? " ...]" : "]";
  }
  return text;
}

// What the glass and the wire were at one of the guest's marks.
struct Mark {
  std::string picture;
  bool powered_down;
  std::vector<Transfer> transfers;  // since the mark before
};

struct Pins {
  unsigned dc = 27, rst = 23, ce = 8, mark = 5;
};

int failures = 0;
void verdict(bool ok, const std::string &what, const std::string &detail = "") {
  if (ok) {
    printf("ok: %s\n", what.c_str());
  } else {
    fprintf(stderr, "FAIL: %s%s%s\n", what.c_str(), detail.empty() ? "" : "\n", detail.c_str());
    failures++;
  }
}

}  // namespace

// What the glass must show at one mark.
struct Expectation {
  enum Kind { kConsole, kImage, kChange, kPowerDown, kAwake, kBlink } kind;
  std::string path;  // kConsole, kImage
  Change change;     // kChange
  size_t bytes = 0;  // kChange
};

Expectation read_expectation(const std::string &text) {
  const size_t eq = text.find('=');
  const std::string kind = text.substr(0, eq),
                    value = eq == std::string::npos ? "" : text.substr(eq + 1);
  if (kind == "console" && !value.empty()) return {Expectation::kConsole, value, {}, 0};
  if (kind == "image" && !value.empty()) return {Expectation::kImage, value, {}, 0};
  if (kind == "power-down" && eq == std::string::npos) return {Expectation::kPowerDown, "", {}, 0};
  if (kind == "awake" && eq == std::string::npos) return {Expectation::kAwake, "", {}, 0};
  if (kind == "blink" && !value.empty()) return {Expectation::kBlink, "", {}, std::stoul(value)};
  if (kind == "change") {
    const size_t last = value.rfind(',');
    if (last != std::string::npos)
      return {Expectation::kChange, "", read_change(value.substr(0, last)),
              std::stoul(value.substr(last + 1))};
  }
  unusable("--expect console=FILE, image=PBM, change=X,Y,N,BYTES, blink=N, power-down or awake: " +
           text);
}

// The glass's picture of IMAGE, upside down if need be.
std::string glass_of(const Image &image, bool upside_down) {
  if (!upside_down) return picture_of(image);
  Image turned{};
  for (int y = 0; y < emu::kHeight; y++)
    for (int x = 0; x < emu::kWidth; x++)
      turned[y][x] = image[emu::kHeight - 1 - y][emu::kWidth - 1 - x];
  return picture_of(turned);
}

int main(int argc, char **argv) {
  std::string trace_path, image_path, pictures_out, xrgb_out, change_out;
  std::optional<Change> change;
  std::vector<Expectation> expected;
  bool upside_down = false;
  uint64_t core_hz = 400000000, max_hz = 4000000;
  Pins pins;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) unusable("usage: see the head of drm_trace_check.cpp");
    const std::string next = argv[++i];
    if (arg == "--trace") {
      trace_path = next;
    } else if (arg == "--expect") {
      expected.push_back(read_expectation(next));
    } else if (arg == "--rotate") {
      if (next != "0" && next != "180") unusable("--rotate 0 or 180");
      upside_down = next == "180";
    } else if (arg == "--xrgb") {
      if (i + 1 >= argc) unusable("--xrgb IMAGE OUT");
      image_path = next;
      xrgb_out = argv[++i];
    } else if (arg == "--change") {
      if (i + 1 >= argc) unusable("--xrgb IMAGE OUT --change X,Y,N CHANGE_OUT");
      change = read_change(next);
      change_out = argv[++i];
    } else if (arg == "--pictures-out") {
      pictures_out = next;
    } else if (arg == "--core-hz" || arg == "--max-hz") {
      (arg == "--core-hz" ? core_hz : max_hz) = std::stoull(next);
    } else if (arg == "--dc" || arg == "--rst" || arg == "--ce" || arg == "--mark") {
      (arg == "--dc"    ? pins.dc
       : arg == "--rst" ? pins.rst
       : arg == "--ce"  ? pins.ce
                        : pins.mark) = static_cast<unsigned>(std::stoul(next));
    } else {
      unusable("unknown option " + arg);
    }
  }

  if (!xrgb_out.empty()) {
    Image image = read_pbm(image_path);
    write_xrgb(xrgb_out, image, 0, 0, emu::kWidth * emu::kHeight);
    if (change) {
      for (int x = change->x; x < change->x + change->n; x++) image[change->y][x] = true;
      write_xrgb(change_out, image, change->x, change->y, change->n);
    }
    return 0;
  }
  if (trace_path.empty() || expected.empty()) unusable("--trace and --expect are needed");
  if (pins.dc > 31 || pins.rst > 31 || pins.ce > 31 || pins.mark > 31)
    unusable("GPIO numbers are 0-31 here");

  // The log through the model.
  emu::Controller panel;
  std::optional<bool> dc, ce;
  bool stream_ok = true;
  std::string stream_problem;
  auto stream_fault = [&](size_t line, const std::string &what) {
    if (stream_ok) stream_problem = trace_path + ":" + std::to_string(line) + ": " + what;
    stream_ok = false;
  };
  uint32_t cdiv = 0, slowest_cdiv = 0, fastest_cdiv = 0;
  size_t clock_writes = 0;
  std::vector<Transfer> transfers;
  std::vector<Mark> marks;
  std::optional<Transfer> setup;  // the first transfer after the reset pulse
  bool after_reset = false;
  for (const RegisterWrite &w : pcd8544::spi_log::read_log(trace_path, kProgram)) {
    if (w.kind == RegisterWrite::kClock) {
      // CDIV, bits 15-0; 0 stands for 65536.
      cdiv = w.value & 0xffff;
      const uint32_t divider = cdiv == 0 ? 65536 : cdiv;
      if (clock_writes == 0 || divider > slowest_cdiv) slowest_cdiv = divider;
      if (clock_writes == 0 || divider < fastest_cdiv) fastest_cdiv = divider;
      clock_writes++;
      continue;
    }
    if (w.kind == RegisterWrite::kFifo) {
      if (ce != false) {
        stream_fault(w.line_number, "a byte sent with chip-enable (GPIO " +
                                        std::to_string(pins.ce) + ") not low: a stray byte");
        continue;
      }
      if (!dc) {
        stream_fault(w.line_number, "a byte sent before D/C was ever driven");
        continue;
      }
      const auto value = static_cast<uint8_t>(w.value & 0xff);
      const uint32_t divider = cdiv == 0 ? 65536 : cdiv;
      panel.spi_byte(*dc, value, static_cast<uint32_t>(core_hz / divider));
      if (transfers.empty()) transfers.push_back({*dc, {}});  // (a mark came inside it)
      transfers.back().bytes.push_back(value);
      continue;
    }
    const bool high = w.kind == RegisterWrite::kSet;
    if ((w.value >> pins.dc & 1) != 0) {
      if (ce == false) stream_fault(w.line_number, "D/C changed during a transfer");
      dc = high;
    }
    if ((w.value >> pins.rst & 1) != 0) {
      panel.set_line(emu::Line::kRes, high);
      if (high && !setup) after_reset = true;
    }
    if ((w.value >> pins.ce & 1) != 0) {
      if (ce != false && !high) transfers.push_back({dc.value_or(false), {}});
      if (ce == false && high) {
        if (transfers.back().bytes.empty()) {
          transfers.pop_back();
        } else {
          transfers.back().data = dc.value_or(false);
          if (after_reset && !setup) setup = transfers.back();
        }
      }
      ce = high;
      panel.set_line(emu::Line::kSce, high);
    }
    if (high && (w.value >> pins.mark & 1) != 0) {
      if (ce == false) stream_fault(w.line_number, "a mark inside a transfer");
      marks.push_back({emu::render_ascii(panel), panel.powered_down(), transfers});
      transfers.clear();
    }
  }
  if (ce == false) stream_fault(0, "the log ends with chip-enable low, in a transfer");

  verdict(stream_ok, "every byte sent with chip-enable low and D/C steady", stream_problem);
  verdict(panel.faults().empty(), "the controller model records no fault",
          panel.faults().empty() ? "" : panel.faults().front().describe());
  if (marks.size() != expected.size()) {
    verdict(false, "the guest's " + std::to_string(expected.size()) + " marks",
            std::to_string(marks.size()) + " in the log");
    return 1;
  }

  // (The set-up's Vop and bias are the device tree's defaults, the library's.)
  const std::vector<uint8_t> library_setup = {0x21, 0x14, 0x80 | 45, 0x20, 0x0c};
  verdict(setup && !setup->data && setup->bytes == library_setup,
          "after the reset pulse: the library's set-up, commands 21 14 ad 20 0c",
          setup ? "sent:" + transfers_text({*setup}) : "no transfer after a reset pulse");

  const std::string turned = upside_down ? " (upside down)" : "";
  std::optional<Image> image;
  for (size_t m = 0; m < marks.size(); m++) {
    const Mark &mark = marks[m];
    const Expectation &e = expected[m];
    const std::string at = "mark " + std::to_string(m + 1) + ": ";
    if (e.kind == Expectation::kConsole) {
      const std::string console = read_text(e.path);
      verdict(mark.picture == console,
              at + "the console's text on the glass, as " + e.path.substr(e.path.rfind('/') + 1) +
                  " has it",
              mark.picture + "the reference (" + e.path + ") shows:\n" + console);
    } else if (e.kind == Expectation::kImage) {
      image = read_pbm(e.path);
      const std::string wanted = glass_of(*image, upside_down);
      verdict(mark.picture == wanted, at + "/dev/fb0's test image on the glass" + turned,
              mark.picture + "the glass should show:\n" + wanted);
    } else if (e.kind == Expectation::kChange) {
      if (!image) unusable("--expect change= comes after an image=");
      const Change &c = e.change;
      for (int x = c.x; x < c.x + c.n; x++) (*image)[c.y][x] = true;
      const std::string wanted = glass_of(*image, upside_down);
      verdict(mark.picture == wanted,
              at + std::to_string(c.n) + " pixels changed: the glass shows them" + turned,
              mark.picture + "the glass should show:\n" + wanted);
      size_t sent = 0;
      for (const Transfer &t : mark.transfers) sent += t.bytes.size();
      verdict(
          sent == e.bytes,
          at + std::to_string(c.n) + " pixels changed: " + std::to_string(sent) +
              " bytes sent (Set Y, Set X, the changed columns)",
          "sent" + transfers_text(mark.transfers) + ", not " + std::to_string(e.bytes) + " bytes");
    } else if (e.kind == Expectation::kBlink) {
      size_t updates = 0, largest = 0;
      bool addressed = true;
      for (size_t t = 0; t < mark.transfers.size(); t++) {
        const Transfer &tr = mark.transfers[t];
        if (!tr.data) continue;
        updates++;
        largest = std::max(largest, tr.bytes.size());
        addressed = addressed && t > 0 && !mark.transfers[t - 1].data &&
                    mark.transfers[t - 1].bytes.size() == 2;
      }
      verdict(updates >= 2 && largest <= e.bytes && addressed,
              at + "the cursor blinking: " + std::to_string(updates) +
                  " updates, each Set Y, Set X and at most " + std::to_string(largest) + " bytes",
              "sent" + transfers_text(mark.transfers));
    } else if (e.kind == Expectation::kAwake) {
      if (!image) unusable("--expect awake comes after an image=");
      const std::string wanted = glass_of(*image, upside_down);
      verdict(mark.picture == wanted && !mark.powered_down,
              at + "awake again, the same picture" + turned,
              mark.picture + (mark.powered_down ? "(powered down) " : "") +
                  "the glass should show:\n" + wanted);
    } else {
      const bool power_down_alone = mark.transfers.size() == 1 && !mark.transfers[0].data &&
                                    mark.transfers[0].bytes == std::vector<uint8_t>{0x24};
      verdict(mark.powered_down && power_down_alone,
              at + "the panel powered down (Function set PD, 24, all that was sent)",
              "sent:" + transfers_text(mark.transfers) +
                  (mark.powered_down ? "" : "; the controller is not powered down"));
    }
  }

  const uint64_t fastest = clock_writes ? core_hz / fastest_cdiv : 0;
  verdict(clock_writes > 0 && fastest <= max_hz,
          "the clock: CDIV " + std::to_string(fastest_cdiv) + "-" + std::to_string(slowest_cdiv) +
              " in " + std::to_string(clock_writes) + " writes, at most " +
              std::to_string(fastest) + " Hz (the limit " + std::to_string(max_hz) + " Hz)",
          clock_writes ? "faster than the controller takes" : "no write to CLK");

  if (!pictures_out.empty()) {
    std::ofstream out(pictures_out);
    for (const Mark &m : marks) out << m.picture << "\n";
  }
  return failures ? 1 : 0;
}
