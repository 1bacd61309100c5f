// emulator_pins_fuzz.cpp - the controller model fed arbitrary pin writes,
// stuck lines and releases, checked against a small model of its serial
// interface kept here.
//
// After every step: the counters agree with the edges the lines made (bits
// shifted in, whole bytes, commands and data, resets, dropped bits), each cut
// byte is one fault, "no reset" is recorded at most once and only for a byte
// before the first reset, fault positions never run ahead of the bytes, the
// faults grow at most by what the bytes explain (memory stays bounded), and
// display memory changes only by a data byte, at one place, to that byte.
// The bytes the model keeps (received(), a bounded ring) are the last ones
// taken since the last clear, in order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pcd8544_emulator.h"

namespace {

using pcd8544::emu::Controller;
using pcd8544::emu::FaultKind;
using pcd8544::emu::Line;
using pcd8544::emu::ReceivedByte;

// The model here is not what is being explored: keeping its comparisons out
// of the coverage feedback makes long bursts cheap.
#define NOT_EXPLORED __attribute__((no_sanitize("coverage")))

constexpr int kLines = 5;
constexpr int kBurstBytes = 8400;
// The lines in the order of the Line enumeration.
constexpr Line kLine[kLines] = {Line::kSce, Line::kDc, Line::kSclk, Line::kSdin, Line::kRes};

[[noreturn]] void fail(const char *what, size_t step) {
  std::fprintf(stderr, "emulator_pins_fuzz: step %zu: %s\n", step, what);
  std::abort();
}

// What the chip's serial interface must have done, from the levels alone.
struct Model {
  std::array<bool, kLines> requested{true, true, false, false, true};  // SCE, D/C, SCLK, SDIN, RES
  std::array<std::optional<bool>, kLines> stuck{};
  std::array<bool, kLines> level = requested;
  int bits = 0;
  uint8_t shift = 0;
  bool reset_seen = false, byte_before_reset = false;
  uint64_t rising = 0, bytes = 0, commands = 0, data = 0, resets = 0, dropped = 0, cut = 0;
  std::optional<uint8_t> data_byte;  // a data byte taken in this step
  std::vector<ReceivedByte> taken;   // every byte since the last clear
  size_t faults_seen = 0;
  uint64_t last_fault_index = 0, cut_faults = 0, no_reset_faults = 0;

  NOT_EXPLORED bool at(Line l) const { return level[static_cast<int>(l)]; }

  NOT_EXPLORED void drop() {
    if (bits > 0) {
      dropped += static_cast<uint64_t>(bits);
      cut++;
    }
    bits = 0;
    shift = 0;
  }

  NOT_EXPLORED void settle(int i) {
    const bool now = stuck[i].value_or(requested[i]);
    if (now == level[i]) return;
    level[i] = now;
    switch (kLine[i]) {
      case Line::kRes:
        if (!now) {
          resets++;
          drop();
          reset_seen = true;
        }
        break;
      case Line::kSce:
        if (now) drop();
        break;
      case Line::kSclk:
        if (now && !at(Line::kSce) && at(Line::kRes)) {
          rising++;
          shift = static_cast<uint8_t>((shift << 1) | (at(Line::kSdin) ? 1 : 0));
          if (++bits == 8) {
            if (!reset_seen) byte_before_reset = true;
            bytes++;
            taken.push_back({at(Line::kDc), shift});
            if (at(Line::kDc)) {
              data++;
              data_byte = shift;
            } else {
              commands++;
            }
            bits = 0;
            shift = 0;
          }
        }
        break;
      case Line::kDc:
      case Line::kSdin:
        break;
    }
  }
};

void compare(const Controller &panel, Model &m, size_t step) {
  const auto &c = panel.counters();
  if (c.rising_edges != m.rising) fail("rising edges", step);
  if (c.bytes != m.bytes) fail("bytes", step);
  if (c.commands != m.commands || c.data_bytes != m.data) fail("commands and data", step);
  if (c.bytes != c.commands + c.data_bytes) fail("bytes are not commands plus data", step);
  if (c.resets != m.resets) fail("resets", step);
  if (c.dropped_bits != m.dropped) fail("dropped bits", step);
  if (panel.has_been_reset() != m.reset_seen) fail("reset seen", step);
  for (int i = 0; i < kLines; i++) {
    if (panel.line(kLine[i]) != m.level[i]) fail("line level", step);
  }

  // The faults recorded since the last look.
  const auto &faults = panel.faults();
  for (; m.faults_seen < faults.size(); m.faults_seen++) {
    const auto &f = faults[m.faults_seen];
    if (f.byte_index < m.last_fault_index || f.byte_index > c.bytes) fail("fault position", step);
    m.last_fault_index = f.byte_index;
    if (f.kind == FaultKind::kByteCutShort) m.cut_faults++;
    if (f.kind == FaultKind::kNoReset) m.no_reset_faults++;
  }
  if (m.cut_faults != m.cut) fail("cut bytes and their faults", step);
  if (m.no_reset_faults != (m.byte_before_reset ? 1u : 0u)) fail("the no-reset fault", step);
  // A byte brings at most two faults (a data byte at an address off the
  // panel in both directions), a cut byte one, and "no reset" one.
  if (panel.faults().size() > 2 * c.bytes + m.cut + 1) fail("faults grow without bound", step);
  if (panel.x_address() > 127 || panel.y_address() > 7) fail("address past its field", step);
}

void compare_received(const Controller &panel, const Model &m, size_t step) {
  const auto kept = panel.received();
  const size_t n = std::min(m.taken.size(), Controller::kReceivedKept);
  if (kept.size() != n) fail("number of bytes kept", step);
  if (!std::equal(kept.begin(), kept.end(), m.taken.end() - static_cast<std::ptrdiff_t>(n))) {
    fail("the bytes kept are not the last ones taken", step);
  }
}

// One byte as the driver frames it: D/C, SCE low, eight bits, SCE high.
// Whether it arrives depends on the lines stuck. Returns the data byte taken.
NOT_EXPLORED std::optional<uint8_t> send(Controller &panel, Model &m, bool is_data, uint8_t value) {
  const auto write = [&](Line l, bool level) NOT_EXPLORED {
    const int i = static_cast<int>(l);
    m.requested[i] = level;
    m.settle(i);
    panel.set_line(l, level);
  };
  write(Line::kDc, is_data);
  write(Line::kSce, false);
  std::optional<uint8_t> taken;
  for (int bit = 7; bit >= 0; bit--) {
    write(Line::kSdin, (value >> bit) & 1);
    write(Line::kSclk, false);
    write(Line::kSclk, true);
    if (m.data_byte) taken = m.data_byte;
  }
  write(Line::kSce, true);
  return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Controller panel;
  Model m;
  auto memory = panel.memory();
  // Bursts are slow: only inputs that start with one may have them.
  int burst_bytes = size > 0 && data[0] == 26 ? 0 : kBurstBytes;

  for (size_t step = 0; step < size; step++) {
    const uint8_t op = data[step];
    m.data_byte.reset();
    if (op < 10) {  // a pin write
      const int i = op / 2;
      const bool level = op % 2;
      m.requested[i] = level;
      m.settle(i);
      panel.set_line(kLine[i], level);
    } else if (op < 20) {  // a line stuck at a level
      const int i = (op - 10) / 2;
      const bool level = op % 2;
      m.stuck[i] = level;
      m.settle(i);
      panel.inject_stuck(kLine[i], level);
    } else if (op < 25) {  // a stuck line released
      const int i = op - 20;
      m.stuck[i].reset();
      m.settle(i);
      panel.release(kLine[i]);
    } else if (op == 25) {
      panel.clear_received();
      m.taken.clear();
    } else if (op >= 0xF0 && step + 1 < size) {
      const uint8_t value = data[++step];
      m.data_byte = send(panel, m, op & 1, value);
    } else if (op == 26 && step + 1 < size && burst_bytes < kBurstBytes) {
      // A burst of bytes, up to a few more in all than the model keeps, so
      // that the bytes kept go round.
      const int count = std::min<int>(data[++step] * 40, kBurstBytes - burst_bytes);
      burst_bytes += count;
      std::optional<uint8_t> last;
      for (int i = 0; i < count; i++) {
        m.data_byte.reset();
        const auto taken = send(panel, m, count & 1, static_cast<uint8_t>(i * 7 + step));
        if (taken) last = taken;
      }
      m.data_byte = last;
      compare_received(panel, m, step);
      memory = panel.memory();  // a burst may change many places
      compare(panel, m, step);
      continue;
    } else {
      continue;
    }
    compare(panel, m, step);

    // Display memory changes only by a data byte, at one place, to it.
    const auto &now = panel.memory();
    if (now == memory) continue;
    int changed = 0;
    for (size_t i = 0; i < now.size(); i++) {
      if (now[i] == memory[i]) continue;
      changed++;
      if (!m.data_byte || now[i] != *m.data_byte) fail("memory changed but by a data byte", step);
    }
    if (changed > 1) fail("one byte changed more than one place", step);
    memory = now;
  }

  compare_received(panel, m, size);

  // Whatever state it ended in, the glass can be drawn.
  const std::string ascii = pcd8544::emu::render_ascii(panel);
  if (ascii.size() != static_cast<size_t>((pcd8544::emu::kWidth + 1) * pcd8544::emu::kHeight)) {
    fail("ASCII picture size", size);
  }
  const auto glass = pcd8544::emu::glass(panel);
  if (!glass.lit) {
    for (bool dark : glass.dark)
      if (dark) fail("a dark pixel on unlit glass", size);
  }
  (void)pcd8544::emu::render_unicode(panel);
  return 0;
}
