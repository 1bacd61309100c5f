// line_oracle.h - the Bresenham line as a closed form, for tests of the
// line and of the shapes built from lines.
#ifndef PCD8544_TESTS_LINE_ORACLE_H
#define PCD8544_TESTS_LINE_ORACLE_H

#include <cstdlib>
#include <utility>
#include <vector>

namespace pcd8544::test {

struct Point {
  int x, y;
  bool operator==(const Point &) const = default;
};

// After k steps along the longer axis the shorter one has stepped
// ceil((k * minor - major / 2) / major) times (never fewer than 0), i.e. the
// nearest pixel to the true line, a tie going back towards the start.
// Computed in plain int, for any length; the pixels come reduced modulo 256,
// in the order of the walk towards the larger coordinate.
inline std::vector<Point> true_line(int x0, int y0, int x1, int y1) {
  const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int major = x1 - x0, minor = std::abs(y1 - y0), step = y1 > y0 ? 1 : -1;
  std::vector<Point> out;
  for (int k = 0; k <= major; k++) {
    const int num = k * minor - major / 2;
    const int moved = num <= 0 ? 0 : (num + major - 1) / major;
    const int a = x0 + k, b = y0 + step * moved;
    out.push_back(steep ? Point{b & 0xFF, a & 0xFF} : Point{a & 0xFF, b & 0xFF});
  }
  return out;
}

}  // namespace pcd8544::test

#endif
