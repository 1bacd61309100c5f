// register_log.cpp - see register_log.h.
#include "register_log.h"

#include <array>
#include <cstdlib>
#include <optional>

namespace pcd8544::registers {

namespace {

constexpr int kOutput = 1;  // the GPFSEL code of an output

struct Write {
  unsigned long address, value, size;
};

// The number after "WORD 0x" (or "WORD ") on the line.
std::optional<unsigned long> field(const std::string &line, const std::string &word) {
  const size_t at = line.find(" " + word + " ");
  if (at == std::string::npos) return std::nullopt;
  const char *start = line.c_str() + at + word.size() + 2;
  char *end = nullptr;
  const unsigned long value = strtoul(start, &end, 0);
  if (end == start || (*end != ' ' && *end != '\0')) return std::nullopt;
  return value;
}

std::optional<Write> parse(const std::string &line) {
  const auto address = field(line, "addr"), value = field(line, "value"),
             size = field(line, "size");
  if (!address || !value || !size) return std::nullopt;
  return Write{*address, *value, *size};
}

bool is_gpio_block_write(const std::string &line) {
  return line.find("memory_region_ops_write") != std::string::npos &&
         line.find("_gpio'") != std::string::npos;
}

int pin_of_line(int line) {
  for (size_t pin = 0; pin < tracefs::kBcmLineOfPin.size(); pin++)
    if (tracefs::kBcmLineOfPin[pin] == line) return static_cast<int>(pin);
  return -1;
}

}  // namespace

Decoded decode(std::istream &in) {
  Decoded out;
  std::array<int, 60> function{};  // GPFSEL code of each line, 0 (input) at reset
  // A level set on a line that is not yet an output: the GPFSEL writes that
  // follow must make it one (from an alternate function the kernel goes
  // through input first) before the block's next GPSET or GPCLR write.
  struct Pending {
    tracefs::PinWrite write;
    size_t line_number;
    std::string text;
  };
  std::optional<Pending> pending;
  const auto refuse_pending = [&] {
    const int line =
        static_cast<int>(tracefs::kBcmLineOfPin[static_cast<size_t>(pending->write.pin)]);
    out.problems.push_back({Problem::kNotOutput, pending->line_number, pending->text, line});
    pending.reset();
  };
  bool started = false, held = false;
  std::string text;
  for (size_t number = 1; std::getline(in, text); number++) {
    if (!is_gpio_block_write(text)) continue;
    const std::optional<Write> w = parse(text);
    if (!w || w->size != 4) {
      out.problems.push_back({Problem::kMalformed, number, text});
      continue;
    }
    out.block_writes++;
    if (out.released) continue;
    const unsigned offset = static_cast<unsigned>(w->address & 0xfff);
    if (offset >= kGpfsel0 && offset <= kGpfsel5 && offset % 4 == 0) {
      const int first = static_cast<int>(offset / 4) * 10;
      for (int line = first; line < first + 10; line++) {
        const int code = static_cast<int>((w->value >> (3 * (line - first))) & 7);
        const int pin = pin_of_line(line);
        if (pending && pin == pending->write.pin && code == kOutput) {
          out.writes.push_back(pending->write);
          pending.reset();
        }
        function[static_cast<size_t>(line)] = code;
      }
      bool any_output = false;
      for (long line : tracefs::kBcmLineOfPin)
        any_output = any_output || function[static_cast<size_t>(line)] == kOutput;
      // Freed once the lines that were outputs are all inputs again.
      out.released = held && !any_output;
      held = held || (started && any_output);
    } else if (offset == kGpset0 || offset == kGpclr0) {
      if (pending) refuse_pending();
      const int level = offset == kGpset0 ? 1 : 0;
      for (int line = 0; line < 32; line++) {
        if ((w->value >> line & 1) == 0) continue;
        const int pin = pin_of_line(line);
        if (pin < 0) {
          if (started) out.problems.push_back({Problem::kOtherLine, number, text, line});
          continue;
        }
        started = true;
        if (function[static_cast<size_t>(line)] == kOutput) {
          out.writes.push_back({pin, level});
        } else if (pending) {
          out.problems.push_back({Problem::kNotOutput, number, text, line});
        } else {
          pending = Pending{{pin, level}, number, text};
        }
      }
    }
  }
  if (pending) refuse_pending();
  return out;
}

}  // namespace pcd8544::registers
