// one_bit.h - pictures made 1-bit for the panel: scaled down to a box, then
// by a threshold or Floyd-Steinberg dithering; the banded layout of
// LCDdrawbitmap() and the frame buffer; PBM writers.
//
// Banded layout: the rows are grouped into banks of 8, each bank holds one
// byte per column, left to right, and bit (y % 8) of the byte for column x in
// bank y / 8 is the pixel (x, y), bit 0 topmost. A w x h bitmap takes
// w * ceil(h / 8) bytes; the bits of the last bank below row h - 1 are 0.
#ifndef PCD8544_TOOLS_ONE_BIT_H
#define PCD8544_TOOLS_ONE_BIT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture_read.h"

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

// to_one_bit() of the picture in bytes (a file's content, as decode_picture()
// takes it), read a row at a time: a picture that is scaled down is never
// held whole, so a PNG costs a few of its rows and the result. original, if
// given, receives the picture's own size. On failure, nothing and error as
// decode_picture() sets it.
std::optional<Image> convert_picture(std::string_view bytes, const Conversion &conversion,
                                     std::string &error, Size *original = nullptr,
                                     const ReadLimits &limits = {});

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

}  // namespace pcd8544::tools

#endif
