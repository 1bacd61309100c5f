/*
 * Turns PNG and Netpbm data into one-bit bitmaps and writes those as PBM text, raw PBM or a C
 * table of banded bytes, which it can also read back. The decoders reduce each file to a Picture
 * whose light values run from 0 (black) to white, a scale that differs by format. to_one_bit
 * shrinks that raster if it exceeds the box and turns it into ink by threshold or dithering; the
 * encoders work on the resulting Image. Functions that can fail return false or an empty optional
 * and leave a one-line reason in error, so error means something only after a failure.
 */
#include "bitmap_image.h"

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

namespace pcd8544::tools {
namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr const char *kFormats = "expected PNG, PBM, PGM or PPM";

// A fixed ASCII set instead of std::isspace, so the result does not depend on the locale and bytes
// above 0x7f, negative where char is signed, are valid arguments.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A byte for a message: itself if printable, else its value.
std::string quoted(char c) {
  // The cast matters: std::isprint is undefined for negative values other than EOF, which a plain
  // char above 0x7f may be.
  if (std::isprint(static_cast<unsigned char>(c))) return std::string("'") + c + "'";
  static const char digits[] = "0123456789abcdef";
  const auto u = static_cast<unsigned char>(c);
  return std::string("byte 0x") + digits[u >> 4] + digits[u & 15];
}

// Text from a file, for a message of one line: other bytes than printable
// ASCII as \xNN, and cut after 24 bytes.
std::string printable(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The limit counts input bytes; at four characters for an escaped byte the result is at most 24
  // * 4 + 3 = 99 characters long.
  for (char c : text.substr(0, 24)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 15];
    }
  }
  if (text.size() > 24) out += "...";
  return out;
}

// For Netpbm files a side beyond the limit arrives here already capped by PnmReader::number, so
// the message then shows kMaxImageSide + 1 and not the figure in the file.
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
  // Keeps a view, not a copy: the bytes must outlive the reader and any pointer taken from here().
  explicit PnmReader(std::string_view bytes) : bytes_(bytes) {}

  // The inner loop stops on the newline that ends a comment, and the next round of the outer loop
  // skips it as white space. It may stop at the end of the data, so callers test at_end() before
  // they look at a byte.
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
      // Capping at each digit keeps the product small however many digits follow, and the loop
      // still consumes them all, so the next read does not start inside this number. With limit
      // 65535, "99999" gives 65536, and further digits leave it there. The limit must be below the
      // largest uint32_t for limit + 1 to fit.
      value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(bytes_[pos_] - '0'),
                                 uint64_t{limit} + 1);
      pos_++;
    }
    return static_cast<uint32_t>(value);
  }

  bool at_end() const { return pos_ >= bytes_.size(); }
  // peek() and take() do not check the position; the caller must know that a byte is left.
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

// Expects bytes to start with 'P' and a digit from 1 to 6, as decode_picture has checked; the
// digit indexes kPnmKinds directly, so '4' picks entry 3, raw PBM. The header is read in file
// order: width, height, then maxval unless the kind is PBM.
std::optional<Picture> decode_pnm(std::string_view bytes, std::string &error,
                                  const ReadLimits &limits) {
  const PnmKind &kind = kPnmKinds[bytes[1] - '1'];
  const std::string corrupt = std::string("corrupt ") + kind.name + ": ";
  PnmReader in(bytes);
  // Steps over the two characters of the magic number.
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
  // Multiplied in 64 bits, and tested together with the sides before any memory is sized by it. A
  // side of 0 is accepted and gives an empty raster.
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
    // number() has capped anything larger to 65536, so a nonzero value that gets here is known
    // only to be above 65535, and the message says no more than that.
    if (*m < 1 || *m > 65535) {
      error = corrupt + "maxval " + (*m ? "above 65535" : "0") + " (it must be 1 to 65535)";
      return std::nullopt;
    }
    maxval = *m;
  }

  Picture picture;
  picture.width = static_cast<int>(*width);
  picture.height = static_cast<int>(*height);
  // The light value of a fully white pixel. The weights in kWeights add up to 1000, so a colour
  // pixel with all three samples at maxval sums to 1000 * maxval; the largest, 65,535,000, fits in
  // 32 bits.
  picture.white = kind.bits ? 1 : kind.channels == 1 ? maxval : 1000 * maxval;
  const uint64_t samples = pixels * static_cast<uint64_t>(kind.channels);
  const char *unit = kind.bits ? " pixels)" : " samples)";

  // Stores sample n (in file order) of the value given.
  auto store = [&](uint64_t n, uint32_t value) {
    // PBM stores ink, the reverse of light, so 1 becomes 0. Colour samples are added up, n / 3
    // being the pixel and n % 3 the channel: sample 7 is the green of pixel 2. The raster must
    // therefore be zeroed before the first call.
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
    // Four grey samples need at least 7 bytes, as in "0 1 2 3", while four PBM pixels may stand as
    // "0110" in 4. When this is false, light stays empty and store must not be called.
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
        // One character is one pixel here, since PBM digits may touch; number() would read "0110"
        // as a single value.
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
        // The byte just peeked at is a digit, so number() cannot come back empty.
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
  // Takes exactly one byte. Skipping all white space and comments would eat into the raster, where
  // a sample may equal a space or '#'.
  in.take();
  // Rows are padded to whole bytes: a width of 10 takes 2 bytes, the last 6 bits unused.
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
        // For x = 10 this reads byte 1 of the row and shifts by 5, which is the third bit from the
        // left.
        store(y * *width + x, (raster[y * row_bytes + x / 8] >> (7 - x % 8)) & 1u);
      }
    }
    return picture;
  }
  for (uint64_t n = 0; n < samples; n++) {
    // Two-byte samples come most significant byte first: 0x01 0x2c is 300.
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
  // The bit depth is the first IHDR byte after the width and height, at offset 24.
  constexpr size_t kDepthAt = 8 + 8 + 8;  // signature, IHDR's length and type, width, height
  if (bytes.size() <= kDepthAt || static_cast<uint8_t>(bytes[kDepthAt]) != 16) return false;
  // Walks the chunks from just behind the signature. The condition guarantees the 8 bytes of
  // length and type that are read below; the chunk data itself is not touched.
  for (size_t at = 8; at + 8 <= bytes.size();) {
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data() + at);
    const uint64_t length =
        uint64_t{b[0]} << 24 | uint64_t{b[1]} << 16 | uint64_t{b[2]} << 8 | b[3];
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IDAT") return true;
    if (type == "gAMA" || type == "sRGB" || type == "iCCP") return false;
    // Length, type and checksum take 12 bytes besides the data, so each round moves forward even
    // when a chunk is empty.
    at += 12 + length;
  }
  // The chunks ran out before any image data; no gamma was found, and judging the damaged file is
  // left to libpng.
  return true;
}

// libpng's simplified API: it takes every colour type and bit depth, expands
// palettes and transparency, applies the file's gamma and hands back 8-bit
// sRGB with alpha, and reports errors as a message rather than by longjmp.
std::optional<Picture> decode_png(std::string_view bytes, std::string &error,
                                  const ReadLimits &limits) {
  // libpng requires the structure to be zeroed and its version set before the first call.
  // Beginning the read parses only the header, which lets the size be checked before the pixels
  // are decoded; each way out after that calls png_image_free.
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
    // A file of 100 bytes can inflate to about 103,200 bytes; with the slack of 1024 the bound is
    // 104,224, so claims of 833,800 pixels or more end here.
    error = "corrupt PNG: " + std::to_string(bytes.size()) + " bytes cannot hold " +
            std::to_string(png.width) + " x " + std::to_string(png.height) + " pixels";
    png_image_free(&png);
    return std::nullopt;
  }

  Picture picture;
  picture.width = static_cast<int>(png.width);
  picture.height = static_cast<int>(png.height);
  // The choice is made before png.format is set because the two ways need different buffers: four
  // 16-bit values a pixel here, four bytes a pixel below.
  if (sixteen_bits_without_gamma(bytes)) {
    // libpng takes such a file's samples as linear light and would brighten
    // them on the way to sRGB; read as linear they come back untouched, but
    // premultiplied by alpha, which is what compositing onto white needs.
    png.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
    std::vector<uint16_t> rgba(4 * pixels);
    // A row stride of 0 asks libpng for tightly packed rows, which the indexing by 4 * n relies
    // on.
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
      // The colour is already multiplied by alpha, so adding 65535 - alpha puts it on white: a
      // fully transparent pixel gives 0 + 65535, white, and an opaque one keeps its own value.
      for (int c = 0; c < 3; c++) value += kWeights[c] * (p[c] + 65535u - p[3]);
      picture.light[n] = value;
    }
    return picture;
  }

  // The RGBA bytes are read into the lightness raster itself (4 bytes a
  // pixel either way) and each pixel replaced by its lightness in place.
  picture.white = 1000 * 255 * 255;
  picture.light.resize(pixels);
  // The in-place read needs a raster element to be exactly as large as an RGBA pixel.
  static_assert(sizeof(uint32_t) == 4);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_finish_read(&png, nullptr, picture.light.data(), 0, nullptr)) {
    error = std::string("corrupt PNG: ") + png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  png_image_free(&png);
  // Access through unsigned char is allowed for any object, so the uint32_t raster may be read as
  // bytes.
  auto *rgba = reinterpret_cast<const unsigned char *>(picture.light.data());
  for (size_t n = 0; n < pixels; n++) {
    const unsigned char *p = rgba + 4 * n;
    // Element n occupies the same four bytes as p, so all of them must be read before light[n] is
    // written at the end of the round.
    const uint32_t alpha = p[3];
    uint32_t value = 0;
    // Composites onto white without dividing, which is why white carries the factor 255 twice. A
    // sample of 100 with alpha 128 gives 100 * 128 + 255 * 127 = 45185 of 65025, or about 177 on a
    // 0-255 scale.
    for (int c = 0; c < 3; c++) value += kWeights[c] * (p[c] * alpha + 255 * (255 - alpha));
    picture.light[n] = value;
  }
  return picture;
}

std::string hex_byte(uint8_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "0x";
  out += digits[value >> 4];
  out += digits[value & 15];
  return out;
}

}  // namespace

// Replaces the contents of bytes. After a failed read bytes may hold the part that arrived before
// the error, so use it only when this returns true.
bool read_file(const std::string &path, std::string &bytes, std::string &error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Refuses an oversized regular file without reading it. For pipes and devices st_size does not
  // tell how much will come, so the loop below counts as well.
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
    // A signal arrived before any data did; the read is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close, which may change errno.
      error = std::string("cannot read: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    // Catches pipes, and files that grow after the fstat. It is checked before appending, so bytes
    // does not exceed kMaxFileBytes.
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

// Picks the decoder by content alone; a file's name plays no part.
std::optional<Picture> decode_picture(std::string_view bytes, std::string &error,
                                      const ReadLimits &limits) {
  // The byte after the digit must be white space or the start of a comment, so text that merely
  // begins with "P1x" is not taken for an image. The length test makes the three reads valid and
  // upholds what decode_pnm expects.
  if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
      (is_space(bytes[2]) || bytes[2] == '#')) {
    return decode_pnm(bytes, error, limits);
  }
  // substr shortens itself to the data there is, so input under 8 bytes compares unequal and is
  // not read past its end.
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

// Keeps the proportions and only ever shrinks: a picture that fits, or one with an empty side,
// comes back at its own size.
Size fit_size(int width, int height, int box_width, int box_height) {
  if (width <= 0 || height <= 0 || (width <= box_width && height <= box_height))
    return {width, height};
  // The tighter side decides: 200 x 100 in a box of 84 x 48 gives min(0.42, 0.48) = 0.42, hence 84
  // x 42.
  const double scale =
      std::min(static_cast<double>(box_width) / width, static_cast<double>(box_height) / height);
  // The lower bound keeps thin pictures alive: 1000 x 1 in a box 84 wide would round to a height
  // of 0. std::clamp needs both box sides to be at least 1 here.
  return {std::clamp(static_cast<int>(std::lround(width * scale)), 1, box_width),
          std::clamp(static_cast<int>(std::lround(height * scale)), 1, box_height)};
}

namespace {

// The picture at the new size on a 0-255 scale, each new pixel the average
// of the area it covers: a row at a time, first along the row, then added
// into the one or two new rows that the old one overlaps.
std::vector<double> resample(const Picture &picture, Size size) {
  const int w = picture.width, h = picture.height;
  // Divides by white, which must not be 0; the decoders set it to 1 or more.
  const double to_255 = 255.0 / picture.white;

  struct Part {
    int from;  // old column
    double weight;
  };
  // The shares of the old columns in each new one are worked out once and reused for every row.
  // From 5 columns to 2, new column 0 covers 0 to 2.5 and gets weights 0.4, 0.4 and 0.2. The
  // weights of a column add up to 1.
  std::vector<std::vector<Part>> columns(static_cast<size_t>(size.width));
  for (int o = 0; o < size.width; o++) {
    const double x0 = static_cast<double>(o) * w / size.width;
    const double x1 = static_cast<double>(o + 1) * w / size.width;
    for (int i = static_cast<int>(x0); i < w && i < x1; i++) {
      const double overlap = std::min(x1, i + 1.0) - std::max(x0, static_cast<double>(i));
      // Where a boundary falls on a whole column the overlap can come out as 0; such parts add
      // nothing and are dropped.
      if (overlap > 0) columns[static_cast<size_t>(o)].push_back({i, overlap / (x1 - x0)});
    }
  }

  std::vector<double> out(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  std::vector<double> row(static_cast<size_t>(size.width));
  for (int y = 0; y < h; y++) {
    const uint32_t *old_row = &picture.light[static_cast<size_t>(y) * static_cast<size_t>(w)];
    for (size_t o = 0; o < row.size(); o++) {
      double sum = 0;
      for (const Part &part : columns[o]) sum += part.weight * old_row[part.from];
      row[o] = sum * to_255;
    }
    // The span of the old row measured in new rows. The overlaps that fall into one new row add up
    // to 1, so no division is needed afterwards. From 5 rows to 2, old row 2 spans 0.8 to 1.2 and
    // gives 0.2 to each new row.
    const double y0 = static_cast<double>(y) * size.height / h;
    const double y1 = static_cast<double>(y + 1) * size.height / h;
    for (int o = static_cast<int>(y0); o < size.height && o < y1; o++) {
      const double overlap = std::min(y1, o + 1.0) - std::max(y0, static_cast<double>(o));
      if (overlap <= 0) continue;
      double *new_row = &out[static_cast<size_t>(o) * row.size()];
      for (size_t x = 0; x < row.size(); x++) new_row[x] += overlap * row[x];
    }
  }
  return out;
}

// Floyd-Steinberg on whole numbers (1/256 of a level), so that every machine
// makes the same pattern; the error is shared out in full, the 1/16 part
// taking what the truncated others leave.
void dither(const std::vector<int32_t> &level, Image &image) {
  constexpr int32_t kWhite = 255 * 256, kCut = 128 * 256;
  const size_t w = static_cast<size_t>(image.width);
  // Column x has its error at index x + 1. The extra slot at each end takes what spills over the
  // left and right edges and is not read, so that share is lost, as is the error pushed below the
  // last row.
  std::vector<int32_t> here(w + 2), below(w + 2);
  for (int y = 0; y < image.height; y++) {
    for (size_t x = 0; x < w; x++) {
      const int32_t value = level[static_cast<size_t>(y) * w + x] + here[x + 1];
      const bool ink = value < kCut;
      image.ink[static_cast<size_t>(y) * w + x] = ink;
      const int32_t e = value - (ink ? 0 : kWhite);
      // Integer division truncates towards zero. For e = 100 the parts are 43, 18 and 31, and the
      // last neighbour gets the remaining 8 where an exact sixteenth would be 6.25.
      const int32_t right = e * 7 / 16, below_left = e * 3 / 16, down = e * 5 / 16;
      here[x + 2] += right;
      below[x] += below_left;
      below[x + 1] += down;
      below[x + 2] += e - right - below_left - down;
    }
    std::swap(here, below);
    // After the swap, below holds the errors just used up; left in place they would be added a
    // second time two rows further down.
    std::fill(below.begin(), below.end(), 0);
  }
}

}  // namespace

// Takes one of three ways: an exact comparison when neither scaling nor dithering is needed, a
// comparison of averaged levels when scaled, or dithering. Dithering uses its own fixed cut at 128
// and ignores conversion.threshold.
Image to_one_bit(const Picture &picture, const Conversion &conversion) {
  const Size size =
      fit_size(picture.width, picture.height, conversion.box_width, conversion.box_height);
  Image image(size.width, size.height);
  const bool scaled = size.width != picture.width || size.height != picture.height;
  const size_t count = image.ink.size();

  if (!scaled && !conversion.dither) {
    // Exact, on the file's own scale: light / white * 255 < threshold.
    for (size_t n = 0; n < count; n++) {
      // Multiplying out avoids rounding: with white 100, light 50 and threshold 128, 12750 < 12800
      // makes ink, as 127.5 is below 128. The products need 64 bits, since light can reach
      // 65,535,000.
      image.ink[n] = uint64_t{picture.light[n]} * 255 <
                     static_cast<uint64_t>(conversion.threshold) * picture.white;
    }
  } else if (!conversion.dither) {
    const std::vector<double> level = resample(picture, size);
    for (size_t n = 0; n < count; n++) image.ink[n] = level[n] < conversion.threshold;
  } else {
    // Levels in the 1/256 steps that dither works in, so white is 255 * 256 = 65280.
    std::vector<int32_t> level(count);
    if (scaled) {
      const std::vector<double> resampled = resample(picture, size);
      for (size_t n = 0; n < count; n++)
        level[n] = static_cast<int32_t>(std::lround(resampled[n] * 256));
    } else {
      for (size_t n = 0; n < count; n++)
        level[n] = static_cast<int32_t>(uint64_t{picture.light[n]} * (255 * 256) / picture.white);
    }
    dither(level, image);
  }
  // Inverting comes last, so an inverted picture is the exact complement of the normal one, dither
  // pattern included.
  if (conversion.invert) image.ink.flip();
  return image;
}

// The box is the picture's own size, so fit_size leaves it alone and each pixel of the file
// becomes one pixel of the image.
std::optional<Image> decode_image(std::string_view bytes, std::string &error, PngRules rules) {
  const auto picture = decode_picture(bytes, error);
  if (!picture) return std::nullopt;
  return to_one_bit(
      *picture,
      {.box_width = picture->width, .box_height = picture->height, .threshold = rules.threshold});
}

std::optional<Image> load_image(const std::string &path, std::string &error, PngRules rules) {
  std::string bytes;
  if (!read_file(path, bytes, error)) return std::nullopt;
  return decode_image(bytes, error, rules);
}

// Each comment must be a single line: text after a newline inside it would lack the '#' and be
// read as part of the header. The digits are written without spaces, which decode_pnm accepts
// because it takes PBM pixels one character at a time.
std::string encode_pbm_plain(const Image &image, const std::vector<std::string> &comments) {
  std::string out = "P1\n";
  for (const auto &line : comments) {
    out += "# ";
    out += line;
    out += '\n';
  }
  out += std::to_string(image.width);
  out += ' ';
  out += std::to_string(image.height);
  out += '\n';
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) out += image.at(x, y) ? '1' : '0';
    out += '\n';
  }
  return out;
}

std::string encode_pbm_raw(const Image &image) {
  std::string out = "P4\n";
  out += std::to_string(image.width);
  out += ' ';
  out += std::to_string(image.height);
  out += '\n';
  // Rounds up to whole bytes a row, the same packing that decode_pnm reads; the padding bits stay
  // 0.
  const size_t row_bytes = static_cast<size_t>((image.width + 7) / 8);
  for (int y = 0; y < image.height; y++) {
    std::string row(row_bytes, '\0');
    for (int x = 0; x < image.width; x++) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (image.at(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    out += row;
  }
  return out;
}

// Each byte holds eight pixels of one column, the topmost in bit 0, and the bytes run left to
// right, band after band. If the height is not a multiple of 8, the high bits of the last band
// stay 0.
std::vector<uint8_t> to_banded(const Image &image) {
  std::vector<uint8_t> bytes(banded_size(image.width, image.height));
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) {
      if (image.at(x, y)) {
        // At width 84, the pixel x = 5, y = 10 lies in band 1: byte 5 + 84 = 89, bit 2.
        bytes[static_cast<size_t>(x + (y / 8) * image.width)] |=
            static_cast<uint8_t>(1u << (y % 8));
      }
    }
  }
  return bytes;
}

// The inverse of to_banded. The span must hold a byte for every column of every band, a partial
// last one included, since the index is not checked here; parse_table enforces that count for its
// tables.
Image from_banded(std::span<const uint8_t> bytes, int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      image.set(x, y, (bytes[static_cast<size_t>(x + (y / 8) * width)] >> (y % 8)) & 1u);
    }
  }
  return image;
}

// Appends rather than adding strings up: GCC 12 at -O3 warns falsely
// (-Wrestrict, its bug 105329) on the inlined "literal" + std::string.
std::string format_table(std::string_view name, const Image &image, const TableFormat &format) {
  constexpr int kBytesPerLine = 12;
  const std::vector<uint8_t> bytes = to_banded(image);
  // Row labels are padded to the width of the last one, so the drawn pixels line up: with 48 rows
  // the last label is 47, two characters. The max keeps an image without rows from measuring "-1".
  const size_t label_width = std::to_string(std::max(image.height - 1, 0)).size();

  std::string out;
  for (const auto &line : format.comments) {
    out += "// ";
    out += line;
    out += '\n';
  }
  out += "const uint8_t ";
  out += name;
  out += '[';
  if (format.sized) out += std::to_string(bytes.size());
  out += "] = {\n";
  for (int bank = 0; bank * 8 < image.height; bank++) {
    const int top = bank * 8;
    // The last bank may be short: with 12 rows, bank 1 covers rows 8 to 11. With 9 rows it is row
    // 8 alone, which is why the heading has a singular form.
    const int bottom = std::min(top + 7, image.height - 1);
    out += "    /* bank ";
    out += std::to_string(bank);
    out += top == bottom ? ", row " : ", rows ";
    out += std::to_string(top);
    if (top != bottom) {
      out += '-';
      out += std::to_string(bottom);
    }
    out += " */\n";
    // The picture is drawn inside block comments, which parse_table skips; only the hex values
    // below carry data.
    for (int y = top; y <= bottom; y++) {
      const std::string label = std::to_string(y);
      out += "    /* ";
      out.append(label_width - label.size(), ' ');
      out += label;
      out += ' ';
      for (int x = 0; x < image.width; x++) out += image.at(x, y) ? '1' : '0';
      out += " */\n";
    }
    for (int x = 0; x < image.width; x += kBytesPerLine) {
      out += "   ";
      for (int i = x; i < std::min(x + kBytesPerLine, image.width); i++) {
        out += ' ';
        out += hex_byte(bytes[static_cast<size_t>(i + bank * image.width)]);
        out += ',';
      }
      out += '\n';
    }
  }
  // This trailer is more than a remark: parse_table takes the width and height from it, so its
  // form must stay in step with the check there.
  out += "}; // ";
  out += std::to_string(image.width);
  out += " x ";
  out += std::to_string(image.height);
  out += '\n';
  return out;
}
// Reads back what format_table writes and tolerates hand edits to spacing, comments and number
// bases. The size comes from the comment behind the closing brace and must agree with the number
// of bytes.
std::optional<Table> parse_table(std::string_view source, std::string &error) {
  Table table;

  // The declaration: "uint8_t", white space, the name, "[".
  auto is_name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  size_t pos = 0;
  // Tries each "uint8_t" until one is followed by a name and '['. In "uint8_t x = 3; const uint8_t
  // logo[] = {" the first is passed over because '=' follows its name.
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
  // An empty name means that the loop found no declaration.
  const size_t open = table.name.empty() ? std::string_view::npos : source.find('{', pos);
  if (open == std::string_view::npos) {
    error = "no 'uint8_t NAME[] = {' declaration";
    return std::nullopt;
  }

  // The bytes: comma-separated numbers, with comments between them.
  std::string token;
  auto take_token = [&]() -> bool {
    const size_t first = token.find_first_not_of(" \t\r\n");
    // A blank token succeeds without adding a byte. That permits a trailing comma before '}'; the
    // comma branch below rejects blank entries itself.
    if (first == std::string::npos) {
      token.clear();
      return true;
    }
    const std::string number = token.substr(first, token.find_last_not_of(" \t\r\n") - first + 1);
    token.clear();
    char *end = nullptr;
    errno = 0;
    // Base 0 accepts decimal, hexadecimal with 0x and octal with a leading 0, so 010 is 8, as in
    // C. errno is cleared first because strtoul sets it on overflow but does not reset it on
    // success.
    const unsigned long value = std::strtoul(number.c_str(), &end, 0);
    // The end test refuses leftovers, such as "1 2" where a comma is missing. The minus sign needs
    // its own test because strtoul accepts it and wraps the value round to a positive one.
    if (errno || *end != '\0' || value > 255 || number[0] == '-') {
      error = '\'';
      error += printable(number);
      error += "' is not a byte value";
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
      // A comment without an end leaves closed false, and the table is reported as not closed.
      if (end == std::string_view::npos) break;
      pos = end + 2;
    } else if (source.substr(pos, 2) == "//") {
      while (pos < source.size() && source[pos] != '\n') pos++;
    } else if (source[pos] == ',') {
      // Copied because take_token clears the token, and whether it was blank is still needed
      // afterwards.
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
  // Only blanks short of a newline were skipped, so the size comment has to stand on the same line
  // as the brace. The semicolon is optional.
  if (pos < source.size() && source[pos] == ';') pos++;
  const size_t line_end = std::min(source.find('\n', pos), source.size());
  const std::string rest(source.substr(pos, line_end - pos));
  std::istringstream size_comment(rest);
  std::string slashes, times;
  long width = -1, height = -1;
  size_comment >> slashes >> width >> times >> height;
  // The stream state is tested too, as a missing or overflowing number makes the extraction fail.
  // The slashes and the 'x' must be set off by white space, because they are read as separate
  // words; text after the height is ignored.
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

namespace {

// Keywords of C (C23) and C++ (C++20): a table's name must be neither.
constexpr std::string_view kKeywords[] = {
    "_Alignas",
    "_Alignof",
    "_Atomic",
    "_BitInt",
    "_Bool",
    "_Complex",
    "_Decimal128",
    "_Decimal32",
    "_Decimal64",
    "_Generic",
    "_Imaginary",
    "_Noreturn",
    "_Static_assert",
    "_Thread_local",
    "alignas",
    "alignof",
    "and",
    "and_eq",
    "asm",
    "auto",
    "bitand",
    "bitor",
    "bool",
    "break",
    "case",
    "catch",
    "char",
    "char16_t",
    "char32_t",
    "char8_t",
    "class",
    "co_await",
    "co_return",
    "co_yield",
    "compl",
    "concept",
    "const",
    "const_cast",
    "consteval",
    "constexpr",
    "constinit",
    "continue",
    "decltype",
    "default",
    "delete",
    "do",
    "double",
    "dynamic_cast",
    "else",
    "enum",
    "explicit",
    "export",
    "extern",
    "false",
    "float",
    "for",
    "friend",
    "goto",
    "if",
    "inline",
    "int",
    "long",
    "mutable",
    "namespace",
    "new",
    "noexcept",
    "not",
    "not_eq",
    "nullptr",
    "operator",
    "or",
    "or_eq",
    "private",
    "protected",
    "public",
    "register",
    "reinterpret_cast",
    "requires",
    "restrict",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "static_cast",
    "struct",
    "switch",
    "template",
    "this",
    "thread_local",
    "throw",
    "true",
    "try",
    "typedef",
    "typeid",
    "typename",
    "typeof",
    "typeof_unqual",
    "union",
    "unsigned",
    "using",
    "virtual",
    "void",
    "volatile",
    "wchar_t",
    "while",
    "xor",
    "xor_eq",
};

// A plain linear search, so the list does not depend on being sorted.
bool is_keyword(std::string_view text) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), text) != std::end(kKeywords);
}

// ASCII only and independent of the locale, unlike the std::isalnum test inside parse_table.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_';
}

}  // namespace

// The test for empty text must come first, since text[0] is read right after it.
bool is_c_identifier(std::string_view text) {
  return !text.empty() && !is_digit(text[0]) &&
         std::all_of(text.begin(), text.end(), is_name_char) && !is_keyword(text);
}

// Builds a name that is_c_identifier accepts: "art/8-ball.png" becomes "_8_ball" and "int.pbm"
// becomes "int_". Different paths can end up with the same name, as "a-b.png" and "a_b.png" do.
std::string identifier_from_path(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  // A dot in first place is not an extension: ".logo" stays whole and becomes "_logo".
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  std::string name;
  // Works byte by byte, so a character that takes two bytes in UTF-8 turns into two underscores.
  for (char c : base) name += is_name_char(c) ? c : '_';
  // Reached when the path is empty or ends in a slash; it also guards the read of name[0] below.
  if (name.empty()) return "bitmap";
  if (is_digit(name[0])) name.insert(0, "_");
  if (is_keyword(name)) name += '_';
  return name;
}

}  // namespace pcd8544::tools
