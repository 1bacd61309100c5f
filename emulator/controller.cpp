// controller.cpp - the PCD8544 model: serial interface, instruction decoder,
// display memory and what the glass shows.
//
// Display memory, as the datasheet draws it: 6 banks (Y) of 84 column bytes
// (X), bit 0 of each byte the top row of its bank.
//
//          X=0    X=1          X=83
//   Y=0  [b0..b7][b0..b7] ... [b0..b7]   rows 0-7
//   Y=1  [b0..b7][b0..b7] ... [b0..b7]   rows 8-15
//   ...
//   Y=5  [b0..b7][b0..b7] ... [b0..b7]   rows 40-47
#include "pcd8544_emulator.h"

#include <algorithm>
#include <cstdio>

namespace pcd8544::emu {
namespace {

// Instructions, D/C low. Bit fields as the datasheet names them.
constexpr uint8_t kNop = 0x00;          // 0000 0000, both sets
constexpr uint8_t kFunctionSet = 0x20;  // 0010 0 PD V H, both sets
constexpr uint8_t kFunctionSetMask = 0xF8;
constexpr uint8_t kPowerDownBit = 0x04;    // PD: 1 power-down, 0 active
constexpr uint8_t kVerticalBit = 0x02;     // V: 1 vertical, 0 horizontal addressing
constexpr uint8_t kExtendedBit = 0x01;     // H: 1 extended, 0 basic instruction set
constexpr uint8_t kDisplayControl = 0x08;  // 0000 1 D 0 E, H = 0
constexpr uint8_t kDisplayControlMask = 0xFA;
constexpr uint8_t kDisplayDBit = 0x04;
constexpr uint8_t kDisplayEBit = 0x01;
constexpr uint8_t kSetY = 0x40;  // 0100 0 Y2 Y1 Y0, H = 0
constexpr uint8_t kSetYMask = 0xF8;
constexpr uint8_t kSetX = 0x80;                // 1 X6..X0, H = 0
constexpr uint8_t kTemperatureControl = 0x04;  // 0000 01 TC1 TC0, H = 1
constexpr uint8_t kTemperatureControlMask = 0xFC;
constexpr uint8_t kBiasSystem = 0x10;  // 0001 0 BS2 BS1 BS0, H = 1
constexpr uint8_t kBiasSystemMask = 0xF8;
constexpr uint8_t kSetVop = 0x80;  // 1 Vop6..Vop0, H = 1

constexpr int kLastX = kWidth - 1;
constexpr int kLastY = kBanks - 1;

int index_of(Line line) { return static_cast<int>(line); }

// Power-on content of the display memory. The datasheet leaves it undefined;
// a fixed xorshift sequence makes it look like noise on the glass while
// staying the same on every run, so pictures of an unwritten panel can be
// compared.
std::array<uint8_t, kWidth * kBanks> power_on_noise() {
  std::array<uint8_t, kWidth * kBanks> memory{};
  uint32_t state = 0x5EED8544u;
  for (auto &byte : memory) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return memory;
}

}  // namespace

const char *fault_kind_name(FaultKind kind) {
  switch (kind) {
    case FaultKind::kNoReset:
      return "byte before any reset";
    case FaultKind::kByteCutShort:
      return "byte cut short";
    case FaultKind::kReservedInstruction:
      return "reserved instruction";
    case FaultKind::kXOutOfRange:
      return "X address out of range";
    case FaultKind::kYOutOfRange:
      return "Y address out of range";
    case FaultKind::kSpiChipEnableHigh:
      return "SPI byte with chip enable high";
    case FaultKind::kSpiTooFast:
      return "SPI clock above 4 MHz";
  }
  return "fault";
}

std::string Fault::describe() const {
  char text[96];
  std::snprintf(text, sizeof text, "byte %llu: %s (0x%02X)",
                static_cast<unsigned long long>(byte_index), fault_kind_name(kind), value);
  return text;
}

Controller::Controller() : memory_(power_on_noise()) {
  level_[index_of(Line::kSce)] = true;
  level_[index_of(Line::kDc)] = true;
  level_[index_of(Line::kRes)] = true;
  requested_ = level_;
  reset_state();
}

bool Controller::line(Line line) const { return level_[index_of(line)]; }

void Controller::set_line(Line line, bool level) {
  const int i = index_of(line);
  requested_[i] = level;
  apply(line, stuck_[i].value_or(level));
}

void Controller::inject_stuck(Line line, bool level) {
  stuck_[index_of(line)] = level;
  apply(line, level);
}

void Controller::release(Line line) {
  const int i = index_of(line);
  stuck_[i].reset();
  // The line takes the level its driver has been asking for all along.
  apply(line, requested_[i]);
}

void Controller::apply(Line line, bool level) {
  const int i = index_of(line);
  const bool was = level_[i];
  if (was == level) return;
  level_[i] = level;

  switch (line) {
    case Line::kRes:
      if (!level) {
        counters_.resets++;
        drop_partial_byte();
        reset_state();
        reset_seen_ = true;
      }
      break;
    case Line::kSce:
      // SCE high ends the transmission: the interface starts afresh with the
      // next byte, and a byte not yet complete is lost.
      if (level) drop_partial_byte();
      break;
    case Line::kSclk:
      if (level) clock_in_bit();
      break;
    case Line::kDc:
    case Line::kSdin:
      break;
  }
}

void Controller::clock_in_bit() {
  // The interface takes bits only while enabled; while RES is low the chip
  // is held in reset and ignores the clock.
  if (level_[index_of(Line::kSce)] || !level_[index_of(Line::kRes)]) return;
  counters_.rising_edges++;
  shift_ = static_cast<uint8_t>((shift_ << 1) | (level_[index_of(Line::kSdin)] ? 1 : 0));
  if (++bit_count_ < 8) return;
  const uint8_t value = shift_;
  shift_ = 0;
  bit_count_ = 0;
  take_byte(level_[index_of(Line::kDc)], value);
}

void Controller::spi_byte(bool data, uint8_t value, uint32_t speed_hz) {
  if (speed_hz > kMaxClockHz) fault(FaultKind::kSpiTooFast, value);
  if (level_[index_of(Line::kSce)]) {
    fault(FaultKind::kSpiChipEnableHigh, value);
    return;
  }
  if (!level_[index_of(Line::kRes)]) return;
  // A bit-banged byte half shifted in would take the first of these bits.
  drop_partial_byte();
  counters_.rising_edges += 8;
  counters_.spi_bytes++;
  take_byte(data, value);
}

void Controller::spi_transfer(const uint8_t *bytes, size_t count, uint32_t speed_hz) {
  counters_.spi_transfers++;
  set_line(Line::kSce, false);
  if (speed_hz > kMaxClockHz && count > 0) fault(FaultKind::kSpiTooFast, bytes[0]);
  for (size_t i = 0; i < count; i++) spi_byte(level_[index_of(Line::kDc)], bytes[i]);
  set_line(Line::kSce, true);
}

void Controller::drop_partial_byte() {
  if (bit_count_ > 0) {
    counters_.dropped_bits += bit_count_;
    fault(FaultKind::kByteCutShort, shift_);
  }
  shift_ = 0;
  bit_count_ = 0;
}

void Controller::reset_state() {
  power_down_ = true;
  vertical_ = false;
  extended_ = false;
  mode_ = DisplayMode::kBlank;
  x_ = 0;
  y_ = 0;
  tc_ = 0;
  bias_ = 0;
  vop_ = 0;
}

void Controller::take_byte(bool data, uint8_t value) {
  // The chip's state before its first reset pulse is undefined; the model
  // decodes from the reset state all the same, and reports the omission once.
  if (!reset_seen_ && !no_reset_reported_) {
    no_reset_reported_ = true;
    fault(FaultKind::kNoReset, value);
  }
  if (data) {
    write_memory(value);
  } else {
    command(value);
  }
  received_[received_next_] = {data, value};
  received_next_ = (received_next_ + 1) % kReceivedKept;
  if (received_count_ < kReceivedKept) received_count_++;
  counters_.bytes++;
  if (data) {
    counters_.data_bytes++;
  } else {
    counters_.commands++;
  }
}

void Controller::command(uint8_t value) {
  if (value == kNop) return;
  if ((value & kFunctionSetMask) == kFunctionSet) {
    power_down_ = value & kPowerDownBit;
    vertical_ = value & kVerticalBit;
    extended_ = value & kExtendedBit;
    return;
  }
  if (!extended_) {
    if (value & kSetX) {
      x_ = value & 0x7F;
      if (x_ > kLastX) fault(FaultKind::kXOutOfRange, value);
      return;
    }
    if ((value & kSetYMask) == kSetY) {
      y_ = value & 0x07;
      if (y_ > kLastY) fault(FaultKind::kYOutOfRange, value);
      return;
    }
    if ((value & kDisplayControlMask) == kDisplayControl) {
      const bool d = value & kDisplayDBit, e = value & kDisplayEBit;
      mode_ = d ? (e ? DisplayMode::kInverse : DisplayMode::kNormal)
                : (e ? DisplayMode::kAllOn : DisplayMode::kBlank);
      return;
    }
  } else {
    if (value & kSetVop) {
      vop_ = value & 0x7F;
      return;
    }
    if ((value & kBiasSystemMask) == kBiasSystem) {
      bias_ = value & 0x07;
      return;
    }
    if ((value & kTemperatureControlMask) == kTemperatureControl) {
      tc_ = value & 0x03;
      return;
    }
  }
  // Every other code is reserved in the current set, or not an instruction
  // at all; a real chip's response to it is undefined, so nothing changes.
  fault(FaultKind::kReservedInstruction, value);
}

void Controller::write_memory(uint8_t value) {
  // An address outside the panel, left by an out-of-range Set X or Set Y,
  // holds no memory: the byte is lost and the fault recorded.
  const bool x_ok = x_ <= kLastX, y_ok = y_ <= kLastY;
  if (!x_ok) fault(FaultKind::kXOutOfRange, value);
  if (!y_ok) fault(FaultKind::kYOutOfRange, value);
  if (x_ok && y_ok) memory_[y_ * kWidth + x_] = value;

  // Auto-advance. From an out-of-range address the wrap rule applies as at
  // the last address, which brings the address back onto the panel.
  if (!vertical_) {
    if (x_ < kLastX) {
      x_++;
    } else {
      x_ = 0;
      y_ = y_ < kLastY ? y_ + 1 : 0;
    }
  } else {
    if (y_ < kLastY) {
      y_++;
    } else {
      y_ = 0;
      x_ = x_ < kLastX ? x_ + 1 : 0;
    }
  }
}

void Controller::fault(FaultKind kind, uint8_t value) {
  faults_.push_back({kind, counters_.bytes, value});
}

std::vector<ReceivedByte> Controller::received() const {
  std::vector<ReceivedByte> bytes;
  bytes.reserve(received_count_);
  const size_t first = (received_next_ + kReceivedKept - received_count_) % kReceivedKept;
  for (size_t i = 0; i < received_count_; i++)
    bytes.push_back(received_[(first + i) % kReceivedKept]);
  return bytes;
}

bool Controller::memory_bit(int x, int y) const {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return false;
  return (memory_[(y / 8) * kWidth + x] >> (y % 8)) & 1;
}

bool Controller::glass_lit() const {
  return !power_down_ && vop_ > 0 && mode_ != DisplayMode::kBlank;
}

bool Controller::glass_pixel(int x, int y) const {
  if (!glass_lit() || x < 0 || x >= kWidth || y < 0 || y >= kHeight) return false;
  switch (mode_) {
    case DisplayMode::kAllOn:
      return true;
    case DisplayMode::kInverse:
      return !memory_bit(x, y);
    case DisplayMode::kNormal:
      return memory_bit(x, y);
    case DisplayMode::kBlank:
      break;
  }
  return false;
}

namespace {

// How dark the glass looks: a rough visual model of the operating voltage,
// chosen to look right rather than taken from a datasheet curve. A pixel
// darkens as the voltage across it passes a threshold; too little and the
// pixels hardly turn, too much and the unselected ones start to turn too,
// which greys the whole glass.
//
// The model works on one number, the drive: Vop, moved 6 steps for each bias
// system step away from 4 (the driver's), since a higher bias system, meant
// for fewer multiplexed rows, darkens at a lower voltage. The temperature
// coefficient only sets how the voltage follows the temperature; the model's
// glass stays at room temperature, so it plays no part.
//
//   ink   0 up to drive 16, rising evenly to 255 at drive 42 and above
//   haze  0 up to drive 48, rising evenly to 255 at drive 120 and above
//
// so the driver's Vop 45 at bias 4 is crisp: full ink, no haze.
constexpr int kBiasStepDrive = 6, kDriverBias = 4;
constexpr int kInkFrom = 16, kInkFull = 42;
constexpr int kHazeFrom = 48, kHazeFull = 120;

int drive(uint8_t vop, uint8_t bias) {
  return std::clamp(vop + kBiasStepDrive * (bias - kDriverBias), 0, 127);
}

// 0 at or below from, 255 at or above full, evenly in between.
uint8_t ramp(int value, int from, int full) {
  if (value <= from) return 0;
  if (value >= full) return 255;
  return static_cast<uint8_t>((value - from) * 255 / (full - from));
}

}  // namespace

uint8_t Controller::glass_ink() const {
  return glass_lit() ? ramp(drive(vop_, bias_), kInkFrom, kInkFull) : 0;
}

uint8_t Controller::glass_haze() const {
  return glass_lit() ? ramp(drive(vop_, bias_), kHazeFrom, kHazeFull) : 0;
}

}  // namespace pcd8544::emu
