// png_file.h - PNG files read back as RGB, for tests of what the emulator
// writes.
#ifndef PCD8544_TESTS_PNG_FILE_H
#define PCD8544_TESTS_PNG_FILE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcd8544::test {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // row after row, three bytes a pixel

  std::array<uint8_t, 3> at(int x, int y) const;
  // Sum of the three channels: enough to tell a dark pixel from a light one.
  int brightness(int x, int y) const;
};

// The image, or nothing when the file is missing or no PNG.
std::optional<RgbImage> read_png(const std::string &path);

}  // namespace pcd8544::test

#endif
