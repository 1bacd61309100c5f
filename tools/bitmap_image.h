// bitmap_image.h - 1-bit images for the panel: reading PBM and PNG files,
// converting to and from the banded layout that LCDdrawbitmap() and the frame
// buffer use, and writing and reading the C tables that hold such bitmaps.
//
// Banded layout: the rows are grouped into banks of 8, each bank holds one
// byte per column, left to right, and bit (y % 8) of the byte for column x in
// bank y / 8 is the pixel (x, y), bit 0 topmost. A w x h bitmap takes
// w * ceil(h / 8) bytes; the bits of the last bank below row h - 1 are 0.
//
// Used by tools/img2bitmap and tools/logogen, and by the tests.
#ifndef PCD8544_TOOLS_BITMAP_IMAGE_H
#define PCD8544_TOOLS_BITMAP_IMAGE_H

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

// Largest width or height the readers accept at all; the size limits of a
// bitmap (1-255) are checked by the caller, which can name them.
inline constexpr int kMaxImageSide = 65535;

// How a PNG's pixels become ink. The image is read as 8-bit sRGB with alpha;
// a pixel is ink when its alpha is at least 128 (more opaque than not) and
// its luminance (299 R + 587 G + 114 B) / 1000 is below the threshold. Fully
// or mostly transparent pixels are never ink, whatever their colour.
struct PngRules {
  int threshold = 128;
};

// Reads a PBM (plain P1 or raw P4) or a PNG, telling the format by its first
// bytes. On failure returns nothing and sets error to one line without the
// file name: "cannot open: No such file or directory", "unknown image format
// (expected PBM P1, PBM P4 or PNG)", "corrupt PBM: ...", "corrupt PNG: ...".
std::optional<Image> load_image(const std::string &path, std::string &error, PngRules rules = {});

// The same, from the bytes of a file.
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

// A C identifier made from a file name: its base name without the extension,
// every other character than a letter, digit or underscore replaced by '_',
// and a leading '_' added before a digit. "logo-2.png" gives "logo_2".
std::string identifier_from_path(std::string_view path);

}  // namespace pcd8544::tools

#endif
