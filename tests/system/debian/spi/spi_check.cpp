// spi_check - decodes what the spi-record controller received from the
// status program built for the SPI link (its debugfs record, one transfer a
// line: "cs=0 mode=0 bits=8 hz=4000000 dc=1 rst=1 len=504 00ff...") and
// checks it:
//   debian_spi_check --record FILE --journal FILE [--min-frames K]
// - every transfer went to chip select 0 in SPI mode 0, 8-bit words, at a
//   clock of at most 4 MHz, with RES high and D/C at 0 or 1; none dropped;
// - the panel model, fed each transfer with its D/C level (after the reset
//   pulse the program gives before its first transfer, which the record
//   cannot show), records no protocol fault, and each whole frame (a data
//   transfer of the 504 bytes of display memory) shows the status screen:
//   the greeting and rule, a CPU line of some load, a temperature line the
//   program logged (the journal's "temp: " lines), at least K frames;
// - the transfers, one by one, are those the driver makes over SPI for the
//   set-up and these screens, each with its D/C level, in order, none
//   missing or extra.
// Prints what it found and the last frame; exits 1 on any fault, 2 for
// unusable arguments.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PCD8544.h"
#include "gpio.h"
#include "pcd8544_emulator.h"
#include "status_frames.h"
#include "status_screen.h"

namespace emu = pcd8544::emu;

namespace {

// The program's SPI wiring (app/pcd8544_rpi.cpp's defaults): channel 0,
// D/C on wiringPi pin 2, RES on pin 4, at 4 MHz.
constexpr int kChannel = 0, kDcPin = 2, kRstPin = 4;
constexpr uint32_t kSpeed = 4000000;
constexpr size_t kFrameBytes = static_cast<size_t>(emu::kWidth) * emu::kBanks;

struct Transfer {
  int dc = -1;
  std::vector<uint8_t> bytes;
  bool operator==(const Transfer &) const = default;
};

// The reference driver's transfers, kept while `recording` is set, and the
// panel it draws on.
std::vector<Transfer> *recording = nullptr;
int reference_dc = 0;
emu::Controller reference;

void start_panel() {
  LCDsetSPISpeed(kSpeed);
  LCDInitSPI(kChannel, kDcPin, kRstPin, system_debian::kContrast);
  LCDclear();
}

std::string reference_screen(const std::string &cpu, const std::string &temp) {
  system_debian::draw_status(cpu.c_str(), temp.c_str());
  return emu::render_ascii(reference);
}

// One line of the record, or the fault that makes it unusable.
struct Parsed {
  std::map<std::string, long> fields;
  Transfer transfer;
  std::string fault;
};

Parsed parse(const std::string &line) {
  Parsed parsed;
  std::istringstream words(line);
  std::string word, hex;
  while (words >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) {
      hex = word;
      break;
    }
    parsed.fields[word.substr(0, eq)] = strtol(word.c_str() + eq + 1, nullptr, 10);
  }
  for (const char *name : {"cs", "mode", "bits", "hz", "dc", "rst", "len"})
    if (parsed.fields.count(name) == 0) parsed.fault = std::string("no ") + name + "=";
  if (!parsed.fault.empty()) return parsed;
  if (hex.size() != 2 * static_cast<size_t>(parsed.fields["len"])) {
    parsed.fault = "len=" + std::to_string(parsed.fields["len"]) + " but " +
                   std::to_string(hex.size()) + " hex digits";
    return parsed;
  }
  for (size_t i = 0; i < hex.size(); i += 2) {
    char *end = nullptr;
    const std::string digits = hex.substr(i, 2);
    const long value = strtol(digits.c_str(), &end, 16);
    if (*end != '\0') {
      parsed.fault = "not hex: " + digits;
      return parsed;
    }
    parsed.transfer.bytes.push_back(static_cast<uint8_t>(value));
  }
  parsed.transfer.dc = static_cast<int>(parsed.fields["dc"]);
  return parsed;
}

std::string describe(const Transfer &t) {
  std::string text = "dc=" + std::to_string(t.dc) + " " + std::to_string(t.bytes.size()) + " bytes";
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < t.bytes.size() && i < 8; i++) {
    text += i == 0 ? " " : "";
    text += kHex[t.bytes[i] >> 4];
    text += kHex[t.bytes[i] & 15];
  }
  return text + (t.bytes.size() > 8 ? "..." : "");
}

int usage() {
  std::cerr << "usage: debian_spi_check --record FILE --journal FILE [--min-frames K]\n";
  return 2;
}

}  // namespace

// The GPIO and SPI calls of the reference driver: D/C's level goes with
// each transfer; the bytes go to the reference panel.
extern "C" {
int wiringPiSetup(void) { return 0; }
void pinMode(int, int) {}
void digitalWrite(int pin, int value) {
  if (pin == kDcPin) {
    reference_dc = value != 0 ? 1 : 0;
    reference.set_line(emu::Line::kDc, value != 0);
  }
  if (pin == kRstPin) reference.set_line(emu::Line::kRes, value != 0);
}
void delay(unsigned int) {}
int wiringPiSPISetup(int channel, int speed) { return channel == kChannel && speed > 0 ? 0 : -1; }
int wiringPiSPIDataRW(int, unsigned char *data, int len) {
  const auto count = static_cast<size_t>(len);
  reference.spi_transfer(data, count, kSpeed);
  if (recording != nullptr) recording->push_back({reference_dc, {data, data + count}});
  for (size_t i = 0; i < count; i++) data[i] = 0;
  return len;
}
}

int main(int argc, char **argv) {
  std::string record_path, journal_path;
  long min_frames = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--record") {
      record_path = argv[i + 1];
    } else if (option == "--journal") {
      journal_path = argv[i + 1];
    } else if (option == "--min-frames") {
      min_frames = atol(argv[i + 1]);
    } else {
      return usage();
    }
  }
  if (record_path.empty() || journal_path.empty() || argc % 2 == 0) return usage();

  std::vector<std::string> faults;
  auto fault = [&](const std::string &text) {
    if (faults.size() < 20) faults.push_back(text);
  };

  std::ifstream journal(journal_path);
  const std::set<std::string> temp_lines = system_debian::logged_temp_lines(journal);
  if (temp_lines.empty()) fault("the journal has no \"temp: \" line");

  std::ifstream record(record_path);
  if (!record) {
    std::cerr << "debian_spi_check: cannot read " << record_path << "\n";
    return 1;
  }
  std::vector<Transfer> transfers;
  bool dropped_seen = false;
  long line_number = 0;
  for (std::string line; std::getline(record, line);) {
    line_number++;
    if (line.empty()) continue;
    const std::string where = "line " + std::to_string(line_number);
    if (line.rfind("dropped=", 0) == 0) {
      dropped_seen = true;
      if (line != "dropped=0")
        fault("the record was full: " + line.substr(8) + " transfers dropped");
      continue;
    }
    Parsed parsed = parse(line);
    if (!parsed.fault.empty()) {
      fault(where + " unreadable: " + parsed.fault);
      continue;
    }
    auto &f = parsed.fields;
    if (f["cs"] != 0 || f["mode"] != 0 || f["bits"] != 8)
      fault(where + ": cs=" + std::to_string(f["cs"]) + " mode=" + std::to_string(f["mode"]) +
            " bits=" + std::to_string(f["bits"]) +
            ", not chip select 0 in mode 0 with 8-bit words");
    if (f["hz"] <= 0 || f["hz"] > static_cast<long>(kSpeed))
      fault(where + ": a clock of " + std::to_string(f["hz"]) + " Hz, above the panel's 4 MHz");
    if (f["rst"] != 1) fault(where + ": RES is " + std::to_string(f["rst"]) + " during a transfer");
    if (f["dc"] != 0 && f["dc"] != 1)
      fault(where + ": D/C unknown (dc=" + std::to_string(f["dc"]) + ")");
    transfers.push_back(parsed.transfer);
  }
  if (!dropped_seen) fault("the record has no \"dropped=\" line at its end");

  // The panel fed the record.
  emu::Controller panel;
  panel.set_line(emu::Line::kRes, false);
  panel.set_line(emu::Line::kRes, true);
  std::vector<std::string> frames;
  size_t bytes = 0;
  for (const Transfer &t : transfers) {
    panel.set_line(emu::Line::kDc, t.dc == 1);
    panel.spi_transfer(t.bytes.data(), t.bytes.size(), kSpeed);
    bytes += t.bytes.size();
    if (t.dc == 1 && t.bytes.size() == kFrameBytes) frames.push_back(emu::render_ascii(panel));
  }
  std::cout << transfers.size() << " transfers, " << bytes << " bytes, " << frames.size()
            << " whole frames\n";
  if (static_cast<long>(frames.size()) < min_frames)
    fault("only " + std::to_string(frames.size()) + " whole frames, " + std::to_string(min_frames) +
          " wanted");
  for (const emu::Fault &f : panel.faults()) fault("protocol fault: " + f.describe());

  // Each frame against the driver's own drawing of the status screen.
  std::vector<std::pair<std::string, std::string>> shown;  // CPU line, temperature line
  if (!frames.empty() && !temp_lines.empty()) {
    wiringPiSetup();
    start_panel();
    shown = system_debian::name_frames(frames, temp_lines, reference_screen, fault);
  }

  // The transfers themselves, one by one, as the driver makes them.
  if (!frames.empty() && shown.size() == frames.size()) {
    std::vector<Transfer> expected;
    recording = &expected;
    start_panel();
    for (const auto &[cpu, temp] : shown) system_debian::draw_status(cpu.c_str(), temp.c_str());
    recording = nullptr;
    size_t i = 0;
    while (i < transfers.size() && i < expected.size() && transfers[i] == expected[i]) i++;
    if (i == transfers.size() && i == expected.size()) {
      std::cout << "every transfer in order, with its D/C level, as the driver makes it: " << i
                << "\n";
    } else if (i == transfers.size() || i == expected.size()) {
      fault(std::to_string(transfers.size()) + " transfers where the driver makes " +
            std::to_string(expected.size()));
    } else {
      fault("transfer " + std::to_string(i + 1) + " is " + describe(transfers[i]) +
            " where the driver sends " + describe(expected[i]));
    }
  }
  if (!frames.empty()) std::cout << "last frame:\n" << frames.back();

  for (const std::string &f : faults) std::cout << "FAULT " << f << "\n";
  return faults.empty() ? 0 : 1;
}
