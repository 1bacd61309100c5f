// pixel_sets.h - what a drawing call wrote, as sets of pixels and as
// columns, for tests that compare shapes with one another.
#ifndef PCD8544_TESTS_PIXEL_SETS_H
#define PCD8544_TESTS_PIXEL_SETS_H

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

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

}  // namespace pcd8544::test

#endif
