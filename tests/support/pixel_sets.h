// pixel_sets.h - what a drawing call wrote, as sets of pixels and as
// columns, for tests that compare shapes with one another.
#ifndef PCD8544_TESTS_PIXEL_SETS_H
#define PCD8544_TESTS_PIXEL_SETS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "PCD8544.h"
#include "picture.h"

namespace pcd8544::test {

// The pixels written, whatever their order or how often.
inline std::set<std::pair<int, int>> pixel_set(const PixelWrites &writes) {
  std::set<std::pair<int, int>> out;
  for (const auto &w : writes.writes()) out.insert({w.x, w.y});
  return out;
}

// The rows each column received, sorted, each once.
inline std::map<int, std::vector<int>> rows_by_column(const PixelWrites &writes) {
  std::map<int, std::vector<int>> out;
  for (const auto &w : writes.writes()) out[w.x].push_back(w.y);
  for (auto &[col, rows] : out) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  }
  return out;
}

// The filled figure of an outline with no wrapped pixels: each of its
// columns from its topmost to its bottommost pixel.
inline std::map<int, std::vector<int>> columns_filled(const PixelWrites &outline) {
  std::map<int, std::vector<int>> out;
  for (const auto &[col, rows] : rows_by_column(outline))
    for (int y = rows.front(); y <= rows.back(); y++) out[col].push_back(y);
  return out;
}

// A picture of the whole panel with exactly these pixels dark (those off the
// panel left out), for holding a drawing against an oracle's pixels.
inline std::string picture_of(const std::set<std::pair<int, int>> &pixels) {
  uint8_t buffer[LCDWIDTH * LCDBANKS] = {};
  for (const auto &[x, y] : pixels)
    if (x >= 0 && x < LCDWIDTH && y >= 0 && y < LCDHEIGHT)
      buffer[x + y / 8 * LCDWIDTH] |= static_cast<uint8_t>(1u << y % 8);
  return buffer_picture(0, 0, LCDWIDTH, LCDHEIGHT, buffer);
}

// The frame buffer's dark pixels.
inline std::set<std::pair<int, int>> dark_pixels() {
  std::set<std::pair<int, int>> out;
  for (int x = 0; x < LCDWIDTH; x++)
    for (int y = 0; y < LCDHEIGHT; y++)
      if ((pcd8544_buffer[x + y / 8 * LCDWIDTH] >> y % 8) & 1) out.insert({x, y});
  return out;
}

// What draw(colour) draws, as a picture of the region: '#' for each pixel it
// sets with colour 1 on a clear frame buffer. With colour 0 on a dark one it
// must clear exactly those, so a shape that writes a pixel it should not, in
// either colour, shows in one of the two.
template <typename Draw>
std::string drawn(Draw &&draw, int x = 0, int y = 0, int w = LCDWIDTH, int h = LCDHEIGHT) {
  fill_buffer(0);
  draw(uint8_t{1});
  const std::string region = buffer_picture(x, y, w, h), set = buffer_picture();
  fill_buffer(0xFF);
  draw(uint8_t{0});
  std::string cleared = buffer_picture();
  for (char &c : cleared) c = c == '#' ? '.' : c == '.' ? '#' : c;
  EXPECT_EQ(cleared, set) << "colour 0 does not clear exactly what colour 1 sets";
  return region;
}

}  // namespace pcd8544::test

#endif
