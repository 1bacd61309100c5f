// picture_read.h - pictures read from PNG and PBM/PGM/PPM files, as shades
// of grey: whole, or (PNG) a row at a time for a reader that needs no more.
#ifndef PCD8544_TOOLS_PICTURE_READ_H
#define PCD8544_TOOLS_PICTURE_READ_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pcd8544::tools {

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

// A reader of a picture a row at a time: begin() with its size and scale
// (white, as in Picture), then each row of lightness, top to bottom.
class LightRows {
 public:
  virtual ~LightRows() = default;
  virtual void begin(int width, int height, uint32_t white) = 0;
  virtual void row(int y, const uint32_t *light) = 0;
};

// The same readers, handing the picture to out a row at a time. A PNG is
// decoded row by row (an interlaced one, whose passes each fill in part of
// every row, whole), so that it costs a few rows; a PBM, PGM or PPM is read
// whole first. False, with error as above, on failure, which may come after
// some rows.
bool decode_png_rows(std::string_view bytes, LightRows &out, std::string &error,
                     const ReadLimits &limits = {});
bool decode_picture_rows(std::string_view bytes, LightRows &out, std::string &error,
                         const ReadLimits &limits = {});

// Reads a whole file of at most kMaxFileBytes; on failure sets error as above.
bool read_file(const std::string &path, std::string &bytes, std::string &error);

}  // namespace pcd8544::tools

#endif
