// picture_read.cpp - the PNG and PBM/PGM/PPM readers.
#include "picture_read.h"

#include <fcntl.h>
#include <png.h>
#include <setjmp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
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

// libpng's row by row reader, set up as its simplified API sets itself up
// for the two formats used here, so that both give the same samples: every
// colour type and bit depth expanded to RGB with alpha, the file's gamma
// applied, 8-bit sRGB out (alpha as it stands), or for a 16-bit file with no
// word on its gamma its samples untouched and premultiplied by alpha, as the
// simplified API's linear format gives them. Errors come back as a message
// through longjmp, kept in the input.
struct PngInput {
  std::string_view bytes;
  size_t at = 0;
  char message[200] = {};
  jmp_buf jump;
};

void png_input_read(png_structp png, png_bytep out, size_t n) {
  auto &in = *static_cast<PngInput *>(png_get_io_ptr(png));
  if (in.bytes.size() - in.at < n) png_error(png, "read beyond end of data");
  std::memcpy(out, in.bytes.data() + in.at, n);
  in.at += n;
}

[[noreturn]] void png_input_failed(png_structp png, png_const_charp message) {
  auto &in = *static_cast<PngInput *>(png_get_error_ptr(png));
  std::snprintf(in.message, sizeof in.message, "%s", message);
  longjmp(in.jump, 1);
}

void png_input_warning(png_structp, png_const_charp) {}

// The chunks the simplified API still reads after the image data.
constexpr png_byte kChunksKept[] = {'b', 'K', 'G', 'D', '\0', 'c', 'H', 'R', 'M', '\0',
                                    'g', 'A', 'M', 'A', '\0', 'i', 'C', 'C', 'P', '\0',
                                    's', 'B', 'I', 'T', '\0', 's', 'R', 'G', 'B', '\0'};

// What a row costs and where it is kept: one row, or for an interlaced file
// (whose passes each fill in part of every row) the whole image.
struct PngRows {
  std::vector<uint8_t> samples;
  std::vector<uint32_t> light;
};

// Apart from decode_png_rows() so that longjmp() crosses no destructor.
bool read_png_rows(png_structp png, png_infop info, PngInput &in, PngRows &rows, LightRows &out,
                   std::string &error, const ReadLimits &limits) {
  if (setjmp(in.jump)) {
    error = std::string("corrupt PNG: ") + in.message;
    return false;
  }
  png_set_read_fn(png, &in, png_input_read);
  png_set_benign_errors(png, 1);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info),
                    height = png_get_image_height(png, info);
  const uint64_t pixels = uint64_t{width} * height;
  if (width > kMaxImageSide || height > kMaxImageSide || pixels > limits.max_pixels) {
    error = too_large(width, height);
    return false;
  }
  // Every pixel takes a bit at least once inflated, and deflate makes at most
  // 1032 bytes of a byte (a 258-byte match in two bits), so a file too small
  // for the size it claims is refused before anything is allocated for it.
  if (pixels / 8 > 1032 * uint64_t{in.bytes.size()} + 1024) {
    error = "corrupt PNG: " + std::to_string(in.bytes.size()) + " bytes cannot hold " +
            std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return false;
  }
  const int colour = png_get_color_type(png, info);
  const bool sixteen = png_get_bit_depth(png, info) == 16;
  const bool has_alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  // libpng takes a 16-bit file's samples as linear light and would brighten
  // them on the way to sRGB; read as linear they come back untouched, but
  // premultiplied by alpha, which is what compositing onto white needs.
  const bool linear = sixteen_bits_without_gamma(in.bytes);

  png_set_expand(png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, sixteen ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
  if (!sixteen && linear) png_set_expand_16(png);
  if (sixteen && !linear) png_set_scale_16(png);
  if (!has_alpha) png_set_add_alpha(png, linear ? 65535 : 255, PNG_FILLER_AFTER);
  png_set_alpha_mode_fixed(png, linear && has_alpha ? PNG_ALPHA_STANDARD : PNG_ALPHA_PNG,
                           linear ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kChunksKept,
                              sizeof kChunksKept / 5);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  if (row_bytes != size_t{width} * (linear ? 8 : 4)) png_error(png, "unexpected row format");

  out.begin(static_cast<int>(width), static_cast<int>(height),
            linear ? 1000 * 65535 : 1000 * 255 * 255);
  rows.samples.assign(passes > 1 ? row_bytes * height : row_bytes, 0);
  rows.light.resize(width);
  auto lightness = [&](const uint8_t *p) {
    uint32_t value = 0;
    if (linear) {
      const uint32_t alpha = static_cast<uint32_t>(p[6] << 8 | p[7]);
      for (int c = 0; c < 3; c++) {
        value +=
            kWeights[c] * (static_cast<uint32_t>(p[2 * c] << 8 | p[2 * c + 1]) + 65535u - alpha);
      }
    } else {
      const uint32_t alpha = p[3];
      for (int c = 0; c < 3; c++) value += kWeights[c] * (p[c] * alpha + 255 * (255 - alpha));
    }
    return value;
  };
  auto deliver = [&](png_uint_32 y, const uint8_t *row) {
    for (png_uint_32 x = 0; x < width; x++) rows.light[x] = lightness(row + x * (linear ? 8 : 4));
    out.row(static_cast<int>(y), rows.light.data());
  };
  if (passes > 1) {
    for (int pass = 0; pass < passes; pass++) {
      for (png_uint_32 y = 0; y < height; y++)
        png_read_row(png, &rows.samples[y * row_bytes], nullptr);
    }
    for (png_uint_32 y = 0; y < height; y++) deliver(y, &rows.samples[y * row_bytes]);
  } else {
    for (png_uint_32 y = 0; y < height; y++) {
      png_read_row(png, rows.samples.data(), nullptr);
      deliver(y, rows.samples.data());
    }
  }
  png_read_end(png, nullptr);
  return true;
}

// A picture kept whole, as the rows come.
class WholePicture : public LightRows {
 public:
  explicit WholePicture(Picture &picture) : picture_(picture) {}
  void begin(int width, int height, uint32_t white) override {
    picture_.width = width;
    picture_.height = height;
    picture_.white = white;
    picture_.light.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  }
  void row(int y, const uint32_t *light) override {
    std::copy(light, light + picture_.width,
              picture_.light.begin() + static_cast<ptrdiff_t>(y) * picture_.width);
  }

 private:
  Picture &picture_;
};

}  // namespace

bool decode_png_rows(std::string_view bytes, LightRows &out, std::string &error,
                     const ReadLimits &limits) {
  PngInput in;
  in.bytes = bytes;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, png_input_failed, png_input_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "corrupt PNG: out of memory";
    return false;
  }
  PngRows rows;
  const bool ok = read_png_rows(png, info, in, rows, out, error, limits);
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

bool decode_picture_rows(std::string_view bytes, LightRows &out, std::string &error,
                         const ReadLimits &limits) {
  if (bytes.substr(0, kPngSignature.size()) == kPngSignature) {
    return decode_png_rows(bytes, out, error, limits);
  }
  auto picture = decode_picture(bytes, error, limits);
  if (!picture) return false;
  out.begin(picture->width, picture->height, picture->white);
  for (int y = 0; y < picture->height; y++) {
    out.row(y,
            picture->light.data() + static_cast<size_t>(y) * static_cast<size_t>(picture->width));
  }
  return true;
}

namespace {

std::optional<Picture> decode_png(std::string_view bytes, std::string &error,
                                  const ReadLimits &limits) {
  Picture picture;
  WholePicture whole(picture);
  if (!decode_png_rows(bytes, whole, error, limits)) return std::nullopt;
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
