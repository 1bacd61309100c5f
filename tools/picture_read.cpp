// picture_read.cpp - the PNG and PBM/PGM/PPM readers.
#include "picture_read.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "text_bytes.h"

namespace pcd8544::tools {
namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr const char *kFormats = "expected PNG, PBM, PGM or PPM";

// A byte for a message: itself if printable, else its value.
std::string quoted(char c) {
  if (std::isprint(static_cast<unsigned char>(c))) return std::string("'") + c + "'";
  static const char digits[] = "0123456789abcdef";
  const auto u = static_cast<unsigned char>(c);
  return std::string("byte 0x") + digits[u >> 4] + digits[u & 15];
}

std::string too_large(uint64_t width, uint64_t height) {
  std::string out = "image too large: ";
  out += std::to_string(width);
  out += " x ";
  out += std::to_string(height);
  out += " (at most ";
  out += std::to_string(kMaxImageSide);
  out += " pixels each way and ";
  out += std::to_string(kMaxImagePixels);
  out += " in all)";
  return out;
}

// A cursor over the bytes of a PBM, PGM or PPM file. Comments run from '#' to
// the end of the line and may stand wherever white space may.
class PnmReader {
 public:
  explicit PnmReader(std::string_view bytes) : bytes_(bytes) {}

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

  // A decimal number after white space, or nothing if there is none. A
  // number above limit is returned as limit + 1.
  std::optional<uint32_t> number(uint32_t limit) {
    skip_space_and_comments();
    if (pos_ >= bytes_.size() || !is_digit(bytes_[pos_])) return std::nullopt;
    uint64_t value = 0;
    while (pos_ < bytes_.size() && is_digit(bytes_[pos_])) {
      value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(bytes_[pos_] - '0'),
                                 uint64_t{limit} + 1);
      pos_++;
    }
    return static_cast<uint32_t>(value);
  }

  bool at_end() const { return pos_ >= bytes_.size(); }
  char peek() const { return bytes_[pos_]; }
  char take() { return bytes_[pos_++]; }
  size_t remaining() const { return bytes_.size() - pos_; }
  const uint8_t *here() const { return reinterpret_cast<const uint8_t *>(bytes_.data() + pos_); }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// The six Netpbm kinds, by the digit after the 'P'.
struct PnmKind {
  const char *name;
  int channels;  // 1 grey, 3 colour
  bool plain;    // samples as decimal text
  bool bits;     // PBM: 1 is black, no maxval
};
constexpr PnmKind kPnmKinds[6] = {
    {"PBM", 1, true, true},  {"PGM", 1, true, false},  {"PPM", 3, true, false},
    {"PBM", 1, false, true}, {"PGM", 1, false, false}, {"PPM", 3, false, false},
};

// Luminance weights in thousandths, for red, green and blue.
constexpr uint32_t kWeights[3] = {299, 587, 114};

std::optional<Picture> decode_pnm(std::string_view bytes, std::string &error,
                                  const ReadLimits &limits) {
  const PnmKind &kind = kPnmKinds[bytes[1] - '1'];
  const std::string corrupt = std::string("corrupt ") + kind.name + ": ";
  PnmReader in(bytes);
  in.take();
  in.take();

  const auto width = in.number(kMaxImageSide);
  if (!width) {
    error = corrupt + "no width after the magic number";
    return std::nullopt;
  }
  const auto height = in.number(kMaxImageSide);
  if (!height) {
    error = corrupt + "no height after the width";
    return std::nullopt;
  }
  const uint64_t pixels = uint64_t{*width} * *height;
  if (*width > kMaxImageSide || *height > kMaxImageSide || pixels > limits.max_pixels) {
    error = too_large(*width, *height);
    return std::nullopt;
  }
  uint32_t maxval = 1;
  if (!kind.bits) {
    const auto m = in.number(65535);
    if (!m) {
      error = corrupt + "no maxval after the height";
      return std::nullopt;
    }
    if (*m < 1 || *m > 65535) {
      error = corrupt + "maxval " + (*m ? "above 65535" : "0") + " (it must be 1 to 65535)";
      return std::nullopt;
    }
    maxval = *m;
  }

  Picture picture;
  picture.width = static_cast<int>(*width);
  picture.height = static_cast<int>(*height);
  picture.white = kind.bits ? 1 : kind.channels == 1 ? maxval : 1000 * maxval;
  const uint64_t samples = pixels * static_cast<uint64_t>(kind.channels);
  const char *unit = kind.bits ? " pixels)" : " samples)";

  // Stores sample n (in file order) of the value given.
  auto store = [&](uint64_t n, uint32_t value) {
    if (kind.bits) {
      picture.light[n] = value ? 0 : 1;
    } else if (kind.channels == 1) {
      picture.light[n] = value;
    } else {
      picture.light[n / 3] += kWeights[n % 3] * value;
    }
  };
  auto above_maxval = [&](uint32_t value) {
    error = corrupt + "sample " +
            (value > 65535 ? std::string("above 65535") : std::to_string(value)) +
            " above maxval " + std::to_string(maxval);
  };

  if (kind.plain) {
    // Each sample takes a byte at least, and in PGM and PPM a separator, so a
    // file too short for its size is known before anything is allocated; it
    // is then read through once without storing, for the first fault.
    const uint64_t least = kind.bits ? samples : samples ? 2 * samples - 1 : 0;
    const bool stored = in.remaining() >= least;
    if (stored) picture.light.assign(pixels, 0);
    for (uint64_t n = 0; n < samples; n++) {
      in.skip_space_and_comments();
      if (in.at_end()) {
        error = corrupt + "pixel data cut short (" + std::to_string(n) + " of " +
                std::to_string(samples) + unit;
        return std::nullopt;
      }
      uint32_t value = 0;
      if (kind.bits) {
        const char c = in.take();
        if (c != '0' && c != '1') {
          error = corrupt + "unexpected " + quoted(c) + " in the pixel data";
          return std::nullopt;
        }
        value = c == '1';
      } else {
        if (!is_digit(in.peek())) {
          error = corrupt + "unexpected " + quoted(in.peek()) + " in the pixel data";
          return std::nullopt;
        }
        value = *in.number(65535);
        if (value > maxval) {
          above_maxval(value);
          return std::nullopt;
        }
      }
      if (stored) store(n, value);
    }
    if (!stored) {  // cannot happen: a file this short runs out above
      error = corrupt + "pixel data cut short";
      return std::nullopt;
    }
    return picture;
  }

  // Raw: exactly one white-space byte ends the header, then the samples:
  // PBM rows packed into whole bytes, most significant bit first, 1 for black;
  // PGM and PPM samples in one byte each, or two (most significant first)
  // when maxval is above 255.
  if (in.at_end() || !is_space(in.peek())) {
    error = corrupt + "no white space after the " + (kind.bits ? "height" : "maxval");
    return std::nullopt;
  }
  in.take();
  const uint64_t row_bytes = (uint64_t{*width} + 7) / 8;
  const int sample_bytes = maxval > 255 ? 2 : 1;
  const uint64_t needed = kind.bits ? row_bytes * *height : samples * sample_bytes;
  if (in.remaining() < needed) {
    error = corrupt + "pixel data cut short (" + std::to_string(in.remaining()) + " of " +
            std::to_string(needed) + " bytes)";
    return std::nullopt;
  }
  picture.light.assign(pixels, 0);
  const uint8_t *raster = in.here();
  if (kind.bits) {
    for (size_t y = 0; y < *height; y++) {
      for (size_t x = 0; x < *width; x++) {
        store(y * *width + x, (raster[y * row_bytes + x / 8] >> (7 - x % 8)) & 1u);
      }
    }
    return picture;
  }
  for (uint64_t n = 0; n < samples; n++) {
    const uint32_t value =
        sample_bytes == 1 ? raster[n] : uint32_t{raster[2 * n]} << 8 | raster[2 * n + 1];
    if (value > maxval) {
      above_maxval(value);
      return std::nullopt;
    }
    store(n, value);
  }
  return picture;
}

// Whether a PNG has 16-bit samples and no word on its gamma (no gAMA, sRGB
// or iCCP chunk before the image data). Such samples are, as with 8 bits,
// taken to be sRGB-encoded.
bool sixteen_bits_without_gamma(std::string_view bytes) {
  constexpr size_t kDepthAt = 8 + 8 + 8;  // signature, IHDR's length and type, width, height
  if (bytes.size() <= kDepthAt || static_cast<uint8_t>(bytes[kDepthAt]) != 16) return false;
  for (size_t at = 8; at + 8 <= bytes.size();) {
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data() + at);
    const uint64_t length =
        uint64_t{b[0]} << 24 | uint64_t{b[1]} << 16 | uint64_t{b[2]} << 8 | b[3];
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IDAT") return true;
    if (type == "gAMA" || type == "sRGB" || type == "iCCP") return false;
    at += 12 + length;
  }
  return true;
}

// libpng's simplified API: it takes every colour type and bit depth, expands
// palettes and transparency, applies the file's gamma and hands back 8-bit
// sRGB with alpha, and reports errors as a message rather than by longjmp.
std::optional<Picture> decode_png(std::string_view bytes, std::string &error,
                                  const ReadLimits &limits) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    error = std::string("corrupt PNG: ") + png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  const uint64_t pixels = uint64_t{png.width} * png.height;
  if (png.width > kMaxImageSide || png.height > kMaxImageSide || pixels > limits.max_pixels) {
    error = too_large(png.width, png.height);
    png_image_free(&png);
    return std::nullopt;
  }
  // Every pixel takes a bit at least once inflated, and deflate makes at most
  // 1032 bytes of a byte (a 258-byte match in two bits), so a file too small
  // for the size it claims is refused before its raster is allocated.
  if (pixels / 8 > 1032 * uint64_t{bytes.size()} + 1024) {
    error = "corrupt PNG: " + std::to_string(bytes.size()) + " bytes cannot hold " +
            std::to_string(png.width) + " x " + std::to_string(png.height) + " pixels";
    png_image_free(&png);
    return std::nullopt;
  }

  Picture picture;
  picture.width = static_cast<int>(png.width);
  picture.height = static_cast<int>(png.height);
  if (sixteen_bits_without_gamma(bytes)) {
    // libpng takes such a file's samples as linear light and would brighten
    // them on the way to sRGB; read as linear they come back untouched, but
    // premultiplied by alpha, which is what compositing onto white needs.
    png.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
    std::vector<uint16_t> rgba(4 * pixels);
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
      error = std::string("corrupt PNG: ") + png.message;
      png_image_free(&png);
      return std::nullopt;
    }
    png_image_free(&png);
    picture.white = 1000 * 65535;
    picture.light.resize(pixels);
    for (size_t n = 0; n < pixels; n++) {
      const uint16_t *p = &rgba[4 * n];
      uint32_t value = 0;
      for (int c = 0; c < 3; c++) value += kWeights[c] * (p[c] + 65535u - p[3]);
      picture.light[n] = value;
    }
    return picture;
  }

  // The RGBA bytes are read into the lightness raster itself (4 bytes a
  // pixel either way) and each pixel replaced by its lightness in place.
  picture.white = 1000 * 255 * 255;
  picture.light.resize(pixels);
  static_assert(sizeof(uint32_t) == 4);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_finish_read(&png, nullptr, picture.light.data(), 0, nullptr)) {
    error = std::string("corrupt PNG: ") + png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  png_image_free(&png);
  auto *rgba = reinterpret_cast<const unsigned char *>(picture.light.data());
  for (size_t n = 0; n < pixels; n++) {
    const unsigned char *p = rgba + 4 * n;
    const uint32_t alpha = p[3];
    uint32_t value = 0;
    for (int c = 0; c < 3; c++) value += kWeights[c] * (p[c] * alpha + 255 * (255 - alpha));
    picture.light[n] = value;
  }
  return picture;
}

}  // namespace

bool read_file(const std::string &path, std::string &bytes, std::string &error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    error = "file too large (" + std::to_string(st.st_size) + " bytes; at most " +
            std::to_string(kMaxFileBytes) + ")";
    return false;
  }
  // A directory fails here with EISDIR; a pipe is read to its end.
  bytes.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot read: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > kMaxFileBytes) {
      ::close(fd);
      error = "file too large (more than " + std::to_string(kMaxFileBytes) + " bytes)";
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

std::optional<Picture> decode_picture(std::string_view bytes, std::string &error,
                                      const ReadLimits &limits) {
  if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
      (is_space(bytes[2]) || bytes[2] == '#')) {
    return decode_pnm(bytes, error, limits);
  }
  if (bytes.substr(0, kPngSignature.size()) == kPngSignature)
    return decode_png(bytes, error, limits);
  error = std::string("unknown image format (") + kFormats + ")";
  return std::nullopt;
}

std::optional<Picture> load_picture(const std::string &path, std::string &error,
                                    const ReadLimits &limits) {
  std::string bytes;
  if (!read_file(path, bytes, error)) return std::nullopt;
  return decode_picture(bytes, error, limits);
}

}  // namespace pcd8544::tools
