// shape_walks.h - the line, rectangle and disc walks written as plainly as
// they can be: every pixel handed to a pixel writer of the caller's, in the
// order the driver hands them to its own, and the extent report where the
// driver makes it. Tests hold the driver's calls against these; the
// benchmarks use them, with a bare pixel writer, as the floor the driver is
// measured against.
#ifndef PCD8544_TESTS_SHAPE_WALKS_H
#define PCD8544_TESTS_SHAPE_WALKS_H

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace pcd8544::walks {

// Pixel(x, y, color) and Extent(a, b, c, d) are called with 8-bit values;
// the walks count in int and reduce each coordinate modulo 256.
inline uint8_t u8(int v) { return static_cast<uint8_t>(v); }

template <typename Pixel, typename Extent>
void fillrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color, Pixel &&pixel,
              Extent &&extent) {
  for (int i = x; i < x + w; i++)
    for (int j = y; j < y + h; j++) pixel(u8(i), u8(j), color);
  extent(x, y, u8(x + w), u8(y + h));
}

template <typename Pixel, typename Extent>
void drawrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color, Pixel &&pixel,
              Extent &&extent) {
  if (w > 0 && h > 0) {
    for (int i = x; i <= x + w - 1; i++) {
      pixel(u8(i), y, color);
      pixel(u8(i), u8(y + h - 1), color);
    }
    for (int j = y; j <= y + h - 1; j++) {
      pixel(x, u8(j), color);
      pixel(u8(x + w - 1), u8(j), color);
    }
  }
  extent(x, y, u8(x + w), u8(y + h));
}

// The midpoint walk in plain int (the driver's working values are 16 bits
// wide, which holds every value a radius up to 255 reaches).
template <typename Pixel, typename Extent>
void fillcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color, Pixel &&pixel, Extent &&extent) {
  extent(u8(x0 - r), u8(y0 - r), u8(x0 + r), u8(y0 + r));
  int f = 1 - r, fx = 1, fy = -2 * r, x = 0, y = r;
  for (int row = y0 - r; row <= y0 + r; row++) pixel(x0, u8(row), color);
  auto spans = [&](int dx, int dy) {
    for (int row = y0 - dy; row <= y0 + dy; row++) {
      pixel(u8(x0 + dx), u8(row), color);
      pixel(u8(x0 - dx), u8(row), color);
    }
  };
  while (x < y) {
    if (f >= 0) {
      y--;
      fy += 2;
      f += fy;
    }
    x++;
    fx += 2;
    f += fx;
    spans(x, y);
    spans(y, x);
  }
}

// Bresenham's walk as LCDdrawline() makes it: along the longer axis, towards
// the larger coordinate, the error term starting at half the run. Each pixel
// goes to visit(x, y) in int, 0-255.
template <typename Visit>
void line(int x0, int y0, int x1, int y1, Visit &&visit) {
  const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int dx = x1 - x0, dy = std::abs(y1 - y0), ystep = y0 < y1 ? 1 : -1;
  int err = dx / 2, y = y0;
  for (int x = x0; x <= x1; x++) {
    if (steep)
      visit(y, x);
    else
      visit(x, y);
    err -= dy;
    if (err < 0) {
      y += ystep;
      err += dx;
    }
  }
}

// The line with its report: the endpoints ordered along the walk, x and y
// exchanged for a steep line.
template <typename Pixel, typename Extent>
void drawline(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t color, Pixel &&pixel,
              Extent &&extent) {
  int a0 = x0, b0 = y0, a1 = x1, b1 = y1;
  if (std::abs(b1 - b0) > std::abs(a1 - a0)) {
    std::swap(a0, b0);
    std::swap(a1, b1);
  }
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  extent(u8(a0), u8(b0), u8(a1), u8(b1));
  line(x0, y0, x1, y1, [&](int x, int y) { pixel(u8(x), u8(y), color); });
}

}  // namespace pcd8544::walks

#endif
