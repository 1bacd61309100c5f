#include "bitmap_image.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pcd8544::tools {
namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the bytes of a PBM file. Comments run from '#' to the end of
// the line and may stand wherever white space may.
class PbmReader {
 public:
  explicit PbmReader(std::string_view bytes) : bytes_(bytes) {}

  void skip_space_and_comments() {
    while (pos_ < bytes_.size()) {
      if (is_space(bytes_[pos_])) {
        pos_++;
      } else if (bytes_[pos_] == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n') pos_++;
      } else {
        break;
      }
    }
  }

  // A decimal number after white space; nothing if there is none or it is
  // larger than kMaxImageSide.
  std::optional<int> number(bool &too_large) {
    skip_space_and_comments();
    if (pos_ >= bytes_.size() || !is_digit(bytes_[pos_])) return std::nullopt;
    long value = 0;
    while (pos_ < bytes_.size() && is_digit(bytes_[pos_])) {
      value = value * 10 + (bytes_[pos_] - '0');
      if (value > kMaxImageSide) too_large = true;
      value = std::min<long>(value, kMaxImageSide + 1L);
      pos_++;
    }
    return static_cast<int>(value);
  }

  bool at_end() const { return pos_ >= bytes_.size(); }
  char peek() const { return bytes_[pos_]; }
  char take() { return bytes_[pos_++]; }
  size_t remaining() const { return bytes_.size() - pos_; }
  const char *here() const { return bytes_.data() + pos_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

std::optional<Image> decode_pbm(std::string_view bytes, std::string &error) {
  PbmReader in(bytes);
  const bool plain = bytes[1] == '1';
  in.take();
  in.take();

  bool too_large = false;
  const auto width = in.number(too_large);
  if (!width) {
    error = "corrupt PBM: no width after the magic number";
    return std::nullopt;
  }
  const auto height = in.number(too_large);
  if (!height) {
    error = "corrupt PBM: no height after the width";
    return std::nullopt;
  }
  if (too_large) {
    error = "image too large (more than " + std::to_string(kMaxImageSide) + " pixels across)";
    return std::nullopt;
  }

  Image image(*width, *height);
  const size_t pixels = static_cast<size_t>(*width) * static_cast<size_t>(*height);

  if (plain) {
    for (size_t n = 0; n < pixels; n++) {
      in.skip_space_and_comments();
      if (in.at_end()) {
        error = "corrupt PBM: pixel data cut short (" + std::to_string(n) + " of " +
                std::to_string(pixels) + " pixels)";
        return std::nullopt;
      }
      const char c = in.take();
      if (c != '0' && c != '1') {
        error = std::string("corrupt PBM: unexpected '") + c + "' in the pixel data";
        return std::nullopt;
      }
      image.ink[n] = c == '1';
    }
    return image;
  }

  // Raw: exactly one white-space byte ends the header, then each row packed
  // into whole bytes, most significant bit first, 1 for black.
  if (in.at_end() || !is_space(in.peek())) {
    error = "corrupt PBM: no white space after the height";
    return std::nullopt;
  }
  in.take();
  const size_t row_bytes = static_cast<size_t>((*width + 7) / 8);
  const size_t needed = row_bytes * static_cast<size_t>(*height);
  if (in.remaining() < needed) {
    error = "corrupt PBM: pixel data cut short (" + std::to_string(in.remaining()) + " of " +
            std::to_string(needed) + " bytes)";
    return std::nullopt;
  }
  const auto *raster = reinterpret_cast<const uint8_t *>(in.here());
  for (int y = 0; y < *height; y++) {
    for (int x = 0; x < *width; x++) {
      const uint8_t byte = raster[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x / 8)];
      image.set(x, y, (byte >> (7 - x % 8)) & 1u);
    }
  }
  return image;
}

// libpng's simplified API: it takes every colour type and bit depth, applies
// the file's gamma and hands back 8-bit sRGB with alpha, and reports errors
// as a message rather than by longjmp.
std::optional<Image> decode_png(std::string_view bytes, std::string &error, PngRules rules) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    error = std::string("corrupt PNG: ") + png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  if (png.width > static_cast<png_uint_32>(kMaxImageSide) ||
      png.height > static_cast<png_uint_32>(kMaxImageSide)) {
    error = "image too large (more than " + std::to_string(kMaxImageSide) + " pixels across)";
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
    error = std::string("corrupt PNG: ") + png.message;
    png_image_free(&png);
    return std::nullopt;
  }

  Image image(static_cast<int>(png.width), static_cast<int>(png.height));
  for (size_t n = 0; n < image.ink.size(); n++) {
    const uint8_t *p = &rgba[n * 4];
    const int luminance = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
    image.ink[n] = p[3] >= 128 && luminance < rules.threshold;
  }
  png_image_free(&png);
  return image;
}

std::string hex_byte(uint8_t value) {
  static const char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[value >> 4] + digits[value & 15];
}

}  // namespace

std::optional<Image> decode_image(std::string_view bytes, std::string &error, PngRules rules) {
  if (bytes.size() >= 3 && bytes[0] == 'P' && (bytes[1] == '1' || bytes[1] == '4') &&
      (is_space(bytes[2]) || bytes[2] == '#')) {
    return decode_pbm(bytes, error);
  }
  if (bytes.substr(0, kPngSignature.size()) == kPngSignature)
    return decode_png(bytes, error, rules);
  error = "unknown image format (expected PBM P1, PBM P4 or PNG)";
  return std::nullopt;
}

std::optional<Image> load_image(const std::string &path, std::string &error, PngRules rules) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return std::nullopt;
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) {
    error = std::string("cannot read: ") + std::strerror(errno);
    return std::nullopt;
  }
  return decode_image(bytes, error, rules);
}

std::string encode_pbm_plain(const Image &image, const std::vector<std::string> &comments) {
  std::string out = "P1\n";
  for (const auto &line : comments) out += "# " + line + "\n";
  out += std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) out += image.at(x, y) ? '1' : '0';
    out += '\n';
  }
  return out;
}

std::string encode_pbm_raw(const Image &image) {
  std::string out =
      "P4\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
  const size_t row_bytes = static_cast<size_t>((image.width + 7) / 8);
  for (int y = 0; y < image.height; y++) {
    std::string row(row_bytes, '\0');
    for (int x = 0; x < image.width; x++) {
      if (image.at(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    out += row;
  }
  return out;
}

std::vector<uint8_t> to_banded(const Image &image) {
  std::vector<uint8_t> bytes(banded_size(image.width, image.height));
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) {
      if (image.at(x, y)) {
        bytes[static_cast<size_t>(x + (y / 8) * image.width)] |=
            static_cast<uint8_t>(1u << (y % 8));
      }
    }
  }
  return bytes;
}

Image from_banded(std::span<const uint8_t> bytes, int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      image.set(x, y, (bytes[static_cast<size_t>(x + (y / 8) * width)] >> (y % 8)) & 1u);
    }
  }
  return image;
}

std::string format_table(std::string_view name, const Image &image, const TableFormat &format) {
  constexpr int kBytesPerLine = 12;
  const std::vector<uint8_t> bytes = to_banded(image);
  const int label_width = static_cast<int>(std::to_string(std::max(image.height - 1, 0)).size());

  std::string out;
  for (const auto &line : format.comments) out += "// " + line + "\n";
  out += "const uint8_t " + std::string(name) + "[" +
         (format.sized ? std::to_string(bytes.size()) : std::string()) + "] = {\n";
  for (int bank = 0; bank * 8 < image.height; bank++) {
    const int top = bank * 8;
    const int bottom = std::min(top + 7, image.height - 1);
    out += "    /* bank " + std::to_string(bank) + ", " +
           (top == bottom ? "row " + std::to_string(top)
                          : "rows " + std::to_string(top) + "-" + std::to_string(bottom)) +
           " */\n";
    for (int y = top; y <= bottom; y++) {
      std::string label = std::to_string(y);
      label.insert(0, static_cast<size_t>(label_width) - label.size(), ' ');
      out += "    /* " + label + " ";
      for (int x = 0; x < image.width; x++) out += image.at(x, y) ? '1' : '0';
      out += " */\n";
    }
    for (int x = 0; x < image.width; x += kBytesPerLine) {
      out += "   ";
      for (int i = x; i < std::min(x + kBytesPerLine, image.width); i++) {
        out += " " + hex_byte(bytes[static_cast<size_t>(i + bank * image.width)]) + ",";
      }
      out += "\n";
    }
  }
  out += "}; // " + std::to_string(image.width) + " x " + std::to_string(image.height) + "\n";
  return out;
}

std::optional<Table> parse_table(std::string_view source, std::string &error) {
  Table table;

  // The declaration: "uint8_t", white space, the name, "[".
  auto is_name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  size_t pos = 0;
  for (size_t type = source.find("uint8_t"); type != std::string_view::npos;
       type = source.find("uint8_t", type + 1)) {
    size_t p = type + 7;
    if (p >= source.size() || !is_space(source[p])) continue;
    while (p < source.size() && is_space(source[p])) p++;
    const size_t name_start = p;
    while (p < source.size() && is_name_char(source[p])) p++;
    const size_t name_end = p;
    while (p < source.size() && is_space(source[p])) p++;
    if (name_end > name_start && p < source.size() && source[p] == '[') {
      table.name = std::string(source.substr(name_start, name_end - name_start));
      pos = p;
      break;
    }
  }
  const size_t open = table.name.empty() ? std::string_view::npos : source.find('{', pos);
  if (open == std::string_view::npos) {
    error = "no 'uint8_t NAME[] = {' declaration";
    return std::nullopt;
  }

  // The bytes: comma-separated numbers, with comments between them.
  std::string token;
  auto take_token = [&]() -> bool {
    const size_t first = token.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
      token.clear();
      return true;
    }
    const std::string number = token.substr(first, token.find_last_not_of(" \t\r\n") - first + 1);
    token.clear();
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(number.c_str(), &end, 0);
    if (errno || *end != '\0' || value > 255 || number[0] == '-') {
      error = "'" + number + "' is not a byte value";
      return false;
    }
    table.bytes.push_back(static_cast<uint8_t>(value));
    return true;
  };
  pos = open + 1;
  bool closed = false;
  while (pos < source.size() && !closed) {
    if (source.substr(pos, 2) == "/*") {
      const size_t end = source.find("*/", pos + 2);
      if (end == std::string_view::npos) break;
      pos = end + 2;
    } else if (source.substr(pos, 2) == "//") {
      while (pos < source.size() && source[pos] != '\n') pos++;
    } else if (source[pos] == ',') {
      const std::string before = token;
      if (!take_token()) return std::nullopt;
      if (before.find_first_not_of(" \t\r\n") == std::string::npos) {
        error = "empty entry in the table";
        return std::nullopt;
      }
      pos++;
    } else if (source[pos] == '}') {
      if (!take_token()) return std::nullopt;
      closed = true;
      pos++;
    } else {
      token += source[pos++];
    }
  }
  if (!closed) {
    error = "table not closed by '}'";
    return std::nullopt;
  }

  // "}; // W x H"
  while (pos < source.size() && is_space(source[pos]) && source[pos] != '\n') pos++;
  if (pos < source.size() && source[pos] == ';') pos++;
  const size_t line_end = std::min(source.find('\n', pos), source.size());
  const std::string rest(source.substr(pos, line_end - pos));
  std::istringstream size_comment(rest);
  std::string slashes, times;
  long width = -1, height = -1;
  size_comment >> slashes >> width >> times >> height;
  if (slashes != "//" || times != "x" || !size_comment || width < 0 || height < 0 ||
      width > kMaxImageSide || height > kMaxImageSide) {
    error = "no '// W x H' size after the table";
    return std::nullopt;
  }
  table.width = static_cast<int>(width);
  table.height = static_cast<int>(height);
  const size_t needed = banded_size(table.width, table.height);
  if (table.bytes.size() != needed) {
    error = "the table has " + std::to_string(table.bytes.size()) + " bytes; a " +
            std::to_string(width) + " x " + std::to_string(height) + " bitmap takes " +
            std::to_string(needed);
    return std::nullopt;
  }
  return table;
}

std::string identifier_from_path(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  std::string name;
  for (char c : base) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (name.empty()) return "bitmap";
  if (is_digit(name[0])) name.insert(0, "_");
  return name;
}

}  // namespace pcd8544::tools
