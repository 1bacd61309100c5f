// bitmap_image.h - pictures for the panel: reading PNG and PBM/PGM/PPM files,
// scaling them down and turning them into 1-bit images (by a threshold or by
// Floyd-Steinberg dithering), converting to and from the banded layout that
// LCDdrawbitmap() and the frame buffer use, and writing and reading the C
// tables that hold such bitmaps.
//
// Banded layout: the rows are grouped into banks of 8, each bank holds one
// byte per column, left to right, and bit (y % 8) of the byte for column x in
// bank y / 8 is the pixel (x, y), bit 0 topmost. A w x h bitmap takes
// w * ceil(h / 8) bytes; the bits of the last bank below row h - 1 are 0.
//
// Used by tools/img2bitmap and tools/logogen, and by the tests.
#ifndef PCD8544_TOOLS_BITMAP_IMAGE_H
#define PCD8544_TOOLS_BITMAP_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pcd8544::tools {

// A 1-bit picture, row after row; true is ink (a dark pixel on the panel).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<bool> ink;

  Image() = default;
  Image(int w, int h) : width(w), height(h), ink(static_cast<size_t>(w) * h) {}
  bool at(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
  void set(int x, int y, bool value) { ink[static_cast<size_t>(y) * width + x] = value; }
  bool operator==(const Image &) const = default;
};

// A picture in shades of grey, as read from a file: the lightness of each
// pixel, row after row, from 0 (black) to `white`. The scale is the file's
// own (a PGM's maxval; for colour, 1000 times it, the luminance weights being
// thousandths), so that no precision is lost before the threshold.
//
// Colour becomes luminance (299 R + 587 G + 114 B) / 1000 on the file's
// (gamma-encoded) samples. A PNG with alpha is first composited onto white,
// the panel's light glass, channel by channel: a transparent pixel is white.
struct Picture {
  int width = 0;
  int height = 0;
  uint32_t white = 1;
  std::vector<uint32_t> light;
};

// What the readers accept. They check a file's claimed size against these
// limits and against the bytes it holds before they allocate its raster, so a
// header claiming a huge image costs nothing.
inline constexpr int kMaxImageSide = 65535;
inline constexpr size_t kMaxImagePixels = size_t{1} << 25;  // 32 Mi: a 8192 x 4096 photo
inline constexpr size_t kMaxFileBytes = size_t{256} << 20;
struct ReadLimits {
  size_t max_pixels = kMaxImagePixels;
};

// Reads a PNG (any colour type and bit depth libpng reads) or a PBM, PGM or
// PPM (plain P1-P3 or raw P4-P6, maxval up to 65535), telling the format by
// its first bytes. On failure returns nothing and sets error to one line
// without the file name: "cannot open: No such file or directory", "cannot
// read: Is a directory", "unknown image format (...)", "image too large
// (...)", "corrupt PGM: ...", "corrupt PNG: ...".
std::optional<Picture> decode_picture(std::string_view bytes, std::string &error,
                                      const ReadLimits &limits = {});
std::optional<Picture> load_picture(const std::string &path, std::string &error,
                                    const ReadLimits &limits = {});

// Reads a whole file of at most kMaxFileBytes; on failure sets error as above.
bool read_file(const std::string &path, std::string &bytes, std::string &error);

// How a picture becomes a 1-bit image:
// - Scaling: a picture wider or higher than the box is scaled down to fit it,
//   keeping its shape (each side rounded, at least 1); each new pixel is the
//   average lightness of the area it covers. A picture that fits is not
//   scaled, so a picture made for the panel keeps every pixel.
// - Without dithering a pixel is ink when its lightness, on a 0-255 scale, is
//   below the threshold (1 to 256).
// - With dithering (Floyd-Steinberg, rows top to bottom, each left to right)
//   a pixel is ink when its lightness plus the error carried to it is below
//   128, and the difference to black (0) or white (255) is passed on: 7/16 to
//   the right, 3/16 below left, 5/16 below, 1/16 below right.
// - Inverting swaps ink and no ink in the result.
struct Conversion {
  int box_width = 84;
  int box_height = 48;
  int threshold = 128;
  bool dither = false;
  bool invert = false;
};
Image to_one_bit(const Picture &picture, const Conversion &conversion);

// The size a width x height picture takes in the box, as described above.
struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size &) const = default;
};
Size fit_size(int width, int height, int box_width, int box_height);

// The 1-bit reading of a file at its own size, by a threshold: what the
// readers above and to_one_bit() make of it with no box and no dithering.
struct PngRules {
  int threshold = 128;
};
std::optional<Image> load_image(const std::string &path, std::string &error, PngRules rules = {});
std::optional<Image> decode_image(std::string_view bytes, std::string &error, PngRules rules = {});

// PBM writers: plain (P1, one pixel row per line, so it can be edited by eye)
// and raw (P4). Each comment line is written as "# line" after the magic.
std::string encode_pbm_plain(const Image &image, const std::vector<std::string> &comments = {});
std::string encode_pbm_raw(const Image &image);

// Banded layout, as described above. from_banded() reads exactly
// width * ceil(height / 8) bytes and ignores the bits below the last row.
std::vector<uint8_t> to_banded(const Image &image);
Image from_banded(std::span<const uint8_t> bytes, int width, int height);
inline size_t banded_size(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>((height + 7) / 8);
}

// A bitmap as C source:
//
//   // comment lines, each given line after "// "
//   const uint8_t NAME[] = {
//       /* bank 0, rows 0-7 */
//       /*  0 0110 */            one comment per pixel row, 1 = ink
//       ...
//       0x06, 0x09, ...          the bank's bytes, 12 to a line
//       ...
//   }; // W x H
//
// With sized set, the array is declared with its size: NAME[504].
struct TableFormat {
  std::vector<std::string> comments;
  bool sized = false;
};
std::string format_table(std::string_view name, const Image &image, const TableFormat &format = {});

// A table read back from C source in the form format_table() writes: the name
// after "uint8_t", the bytes between the braces (comments skipped, hex or
// decimal), and the size from the "// W x H" comment after the closing "};".
struct Table {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
};
std::optional<Table> parse_table(std::string_view source, std::string &error);

// Whether text can name a table in C and C++: a letter or '_', then letters,
// digits and '_', and not a keyword of either language.
bool is_c_identifier(std::string_view text);

// A C identifier made from a file name: its base name without the extension,
// every other character than a letter, digit or underscore replaced by '_',
// a leading '_' added before a digit and a trailing one after a keyword.
// "logo-2.png" gives "logo_2", "int.png" "int_".
std::string identifier_from_path(std::string_view path);

}  // namespace pcd8544::tools

#endif
