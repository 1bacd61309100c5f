// emulated_settings.cpp - parsing of the emulated panel's environment
// settings. Nothing here formats with text from the user: a PNG pattern is
// taken apart and the number put in by hand.
#include "emulated_settings.h"

#include <array>
#include <charconv>

namespace pcd8544::emu {
namespace {

// The pins the driver hands to the GPIO library unchanged (it keeps the low
// 8 bits of a pin number as a signed value).
constexpr int kMaxPin = 127;
constexpr int kMaxScale = 16;
constexpr int kMaxColumns = 64;

template <typename T>
std::optional<T> parse_number(std::string_view text, T low, T high) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> refuse(std::string *error, std::string_view name, std::string_view text,
                        std::string_view expected) {
  if (error) {
    *error = std::string(name) + "=\"" + std::string(text) + "\" is not valid: expected " +
             std::string(expected);
  }
  return std::nullopt;
}

// One printf integer conversion found in a pattern.
struct Conversion {
  size_t begin = 0, end = 0;  // [begin, end) in the pattern
  bool zero_pad = false;
  int width = 0;
};

// Finds the one conversion of a frame pattern, or nothing when the path is
// no such pattern.
std::optional<Conversion> find_conversion(std::string_view path) {
  std::optional<Conversion> found;
  for (size_t i = 0; i < path.size(); i++) {
    if (path[i] != '%') continue;
    if (i + 1 < path.size() && path[i + 1] == '%') {
      i++;
      continue;
    }
    Conversion c;
    c.begin = i;
    size_t j = i + 1;
    if (j < path.size() && path[j] == '0') {
      c.zero_pad = true;
      j++;
    }
    const size_t digits = j;
    while (j < path.size() && j - digits < 2 && path[j] >= '0' && path[j] <= '9') {
      c.width = c.width * 10 + (path[j] - '0');
      j++;
    }
    if (j >= path.size() || (path[j] != 'd' && path[j] != 'i' && path[j] != 'u')) {
      return std::nullopt;
    }
    if (found) return std::nullopt;
    c.end = j + 1;
    found = c;
    i = j;
  }
  return found;
}

std::string unescape_percent(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    out += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') i++;
  }
  return out;
}

}  // namespace

std::optional<ViewSetting> parse_view(std::string_view text, std::string *error) {
  if (text == "auto") return ViewSetting::kAuto;
  if (text == "always") return ViewSetting::kAlways;
  if (text == "never") return ViewSetting::kNever;
  return refuse<ViewSetting>(error, "PCD8544_EMU_VIEW", text, "auto, always or never");
}

std::optional<EmulatedPins> parse_pins(std::string_view text, std::string *error) {
  constexpr std::string_view kExpected =
      "five different pin numbers 0-127 as sclk,din,dc,cs,rst (like 0,1,2,3,4)";
  std::array<int, 5> pin{};
  std::string_view rest = text;
  for (size_t n = 0; n < pin.size(); n++) {
    const size_t comma = rest.find(',');
    const bool last = n + 1 == pin.size();
    if (last != (comma == std::string_view::npos)) {
      return refuse<EmulatedPins>(error, "PCD8544_EMU_PINS", text, kExpected);
    }
    const auto value = parse_number<int>(rest.substr(0, comma), 0, kMaxPin);
    if (!value) return refuse<EmulatedPins>(error, "PCD8544_EMU_PINS", text, kExpected);
    pin[n] = *value;
    if (!last) rest.remove_prefix(comma + 1);
  }
  for (size_t a = 0; a < pin.size(); a++) {
    for (size_t b = a + 1; b < pin.size(); b++) {
      if (pin[a] == pin[b]) return refuse<EmulatedPins>(error, "PCD8544_EMU_PINS", text, kExpected);
    }
  }
  return EmulatedPins{pin[0], pin[1], pin[2], pin[3], pin[4]};
}

std::optional<SheetSetting> parse_sheet(std::string_view text, std::string *error) {
  // A trailing ":digits" is the column count; any other colon is part of
  // the path.
  SheetSetting sheet{std::string(text)};
  const size_t colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view tail = text.substr(colon + 1);
    const bool digits = !tail.empty() && tail.find_first_not_of("0123456789") == tail.npos;
    if (digits || tail.empty()) {
      const auto columns = parse_number<int>(tail, 1, kMaxColumns);
      if (!columns || colon == 0) {
        return refuse<SheetSetting>(error, "PCD8544_EMU_SHEET", text,
                                    "a PNG path, optionally followed by :columns (1-64)");
      }
      sheet = {std::string(text.substr(0, colon)), *columns};
    }
  }
  return sheet;
}

std::optional<int> parse_scale(std::string_view text, std::string *error) {
  if (auto scale = parse_number<int>(text, 1, kMaxScale)) return scale;
  return refuse<int>(error, "PCD8544_EMU_SCALE", text, "a whole number 1-16");
}

std::optional<uint64_t> parse_exit_after(std::string_view text, std::string *error) {
  if (auto n = parse_number<uint64_t>(text, 1, UINT64_MAX)) return n;
  return refuse<uint64_t>(error, "PCD8544_EMU_EXIT_AFTER", text, "a number of frames, 1 or more");
}

std::optional<bool> parse_no_sleep(std::string_view text, std::string *error) {
  if (text == "1") return true;
  if (text == "0") return false;
  return refuse<bool>(error, "PCD8544_EMU_NO_SLEEP", text, "1 (or 0)");
}

std::optional<EmulatedSettings> read_settings(const char *(*lookup)(const char *name),
                                              std::string *error) {
  EmulatedSettings s;
  auto value = [&](const char *name) -> std::optional<std::string_view> {
    const char *text = lookup(name);
    if (!text || !*text) return std::nullopt;
    return std::string_view(text);
  };
  if (auto text = value("PCD8544_EMU_VIEW")) {
    auto view = parse_view(*text, error);
    if (!view) return std::nullopt;
    s.view = *view;
  }
  if (auto text = value("PCD8544_EMU_PNG")) s.png = std::string(*text);
  if (auto text = value("PCD8544_EMU_GIF")) s.gif = std::string(*text);
  if (auto text = value("PCD8544_EMU_SHEET")) {
    s.sheet = parse_sheet(*text, error);
    if (!s.sheet) return std::nullopt;
  }
  if (auto text = value("PCD8544_EMU_SCALE")) {
    auto scale = parse_scale(*text, error);
    if (!scale) return std::nullopt;
    s.scale = *scale;
  }
  if (auto text = value("PCD8544_EMU_PINS")) {
    auto pins = parse_pins(*text, error);
    if (!pins) return std::nullopt;
    s.pins = *pins;
  }
  if (auto text = value("PCD8544_EMU_EXIT_AFTER")) {
    auto n = parse_exit_after(*text, error);
    if (!n) return std::nullopt;
    s.exit_after = *n;
  }
  if (auto text = value("PCD8544_EMU_NO_SLEEP")) {
    auto no_sleep = parse_no_sleep(*text, error);
    if (!no_sleep) return std::nullopt;
    s.sleep = !*no_sleep;
  }
  return s;
}

bool is_frame_pattern(std::string_view path) { return find_conversion(path).has_value(); }

std::string frame_path(std::string_view path, uint64_t frame) {
  const auto c = find_conversion(path);
  if (!c) return std::string(path);
  std::string number = std::to_string(frame);
  if (number.size() < static_cast<size_t>(c->width)) {
    number.insert(0, c->width - number.size(), c->zero_pad ? '0' : ' ');
  }
  return unescape_percent(path.substr(0, c->begin)) + number +
         unescape_percent(path.substr(c->end));
}

bool frame_path(std::string_view path, uint64_t frame, char *out, size_t size) {
  size_t n = 0;
  auto put = [&](char ch) {
    if (n + 1 >= size) return false;
    out[n++] = ch;
    return true;
  };
  auto put_unescaped = [&](std::string_view text) {
    for (size_t i = 0; i < text.size(); i++) {
      if (!put(text[i])) return false;
      if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') i++;
    }
    return true;
  };
  if (size == 0) return false;
  const auto c = find_conversion(path);
  bool ok = true;
  if (!c) {
    for (char ch : path) ok = ok && put(ch);
  } else {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, frame);
    const int length = static_cast<int>(end - digits);
    ok = put_unescaped(path.substr(0, c->begin));
    for (int i = length; ok && i < c->width; i++) ok = put(c->zero_pad ? '0' : ' ');
    for (int i = 0; ok && i < length; i++) ok = put(digits[i]);
    ok = ok && put_unescaped(path.substr(c->end));
  }
  out[n] = '\0';
  return ok;
}

}  // namespace pcd8544::emu
