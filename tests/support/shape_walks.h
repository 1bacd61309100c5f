// shape_walks.h - the rectangle and disc walks written as plainly as they
// can be: every pixel handed to a pixel writer of the caller's, in the order
// the driver hands them to its own, and the extent report where the driver
// makes it. Tests hold the driver's calls against these; the benchmarks use
// them, with a bare pixel writer, as the floor the driver is measured
// against.
#ifndef PCD8544_TESTS_SHAPE_WALKS_H
#define PCD8544_TESTS_SHAPE_WALKS_H

#include <algorithm>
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

template <typename Extent>
void triangle_extent(int x0, int y0, int x1, int y1, int x2, int y2, Extent &&extent) {
  extent(u8(std::min({x0, x1, x2})), u8(std::min({y0, y1, y2})), u8(std::max({x0, x1, x2})),
         u8(std::max({y0, y1, y2})));
}

template <typename Pixel, typename Extent>
void drawtriangle(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                  uint8_t color, Pixel &&pixel, Extent &&extent) {
  triangle_extent(x0, y0, x1, y1, x2, y2, extent);
  auto plot = [&](int x, int y) { pixel(u8(x), u8(y), color); };
  line(x0, y0, x1, y1, plot);
  line(x1, y1, x2, y2, plot);
  line(x2, y2, x0, y0, plot);
}

// Each row from its leftmost to its rightmost edge pixel, top row first.
template <typename Pixel, typename Extent>
void filltriangle(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                  uint8_t color, Pixel &&pixel, Extent &&extent) {
  triangle_extent(x0, y0, x1, y1, x2, y2, extent);
  const int top = std::min({y0, y1, y2}), bottom = std::max({y0, y1, y2});
  int left[256], right[256];
  for (int y = top; y <= bottom; y++) {
    left[y] = 256;
    right[y] = -1;
  }
  auto widen = [&](int x, int y) {
    left[y] = std::min(left[y], x);
    right[y] = std::max(right[y], x);
  };
  line(x0, y0, x1, y1, widen);
  line(x1, y1, x2, y2, widen);
  line(x2, y2, x0, y0, widen);
  for (int y = top; y <= bottom; y++)
    for (int x = left[y]; x <= right[y]; x++) pixel(u8(x), u8(y), color);
}

// The midpoint circle's steps after its start at (0, r): step(x, y) for each.
template <typename Step>
void circle_steps(int r, Step &&step) {
  int f = 1 - r, fx = 1, fy = -2 * r, x = 0, y = r;
  while (x < y) {
    if (f >= 0) {
      y--;
      fy += 2;
      f += fy;
    }
    x++;
    fx += 2;
    f += fx;
    step(x, y);
  }
}

inline int round_radius(uint8_t w, uint8_t h, uint8_t r) {
  return std::min<int>(r, (std::min(w, h) - 1) / 2);
}

template <typename Pixel, typename Extent>
void drawroundrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r, uint8_t color,
                   Pixel &&pixel, Extent &&extent) {
  if (w > 0 && h > 0) {
    const int k = round_radius(w, h, r);
    const int right = x + w - 1, bottom = y + h - 1;
    const int cl = x + k, cr = right - k, ct = y + k, cb = bottom - k;
    for (int i = cl; i <= cr; i++) {
      pixel(u8(i), y, color);
      pixel(u8(i), u8(bottom), color);
    }
    for (int j = ct; j <= cb; j++) {
      pixel(x, u8(j), color);
      pixel(u8(right), u8(j), color);
    }
    circle_steps(k, [&](int dx, int dy) {
      pixel(u8(cr + dx), u8(cb + dy), color);
      pixel(u8(cl - dx), u8(cb + dy), color);
      pixel(u8(cr + dx), u8(ct - dy), color);
      pixel(u8(cl - dx), u8(ct - dy), color);
      pixel(u8(cr + dy), u8(cb + dx), color);
      pixel(u8(cl - dy), u8(cb + dx), color);
      pixel(u8(cr + dy), u8(ct - dx), color);
      pixel(u8(cl - dy), u8(ct - dx), color);
    });
  }
  extent(x, y, u8(x + w), u8(y + h));
}

template <typename Pixel, typename Extent>
void fillroundrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r, uint8_t color,
                   Pixel &&pixel, Extent &&extent) {
  if (w > 0 && h > 0) {
    const int k = round_radius(w, h, r);
    const int right = x + w - 1, bottom = y + h - 1;
    const int cl = x + k, cr = right - k, ct = y + k, cb = bottom - k;
    for (int i = cl; i <= cr; i++)
      for (int j = y; j <= bottom; j++) pixel(u8(i), u8(j), color);
    auto pair = [&](int dx, int dy) {
      for (int row = ct - dy; row <= cb + dy; row++) {
        pixel(u8(cr + dx), u8(row), color);
        pixel(u8(cl - dx), u8(row), color);
      }
    };
    circle_steps(k, [&](int dx, int dy) {
      pair(dx, dy);
      pair(dy, dx);
    });
  }
  extent(x, y, u8(x + w), u8(y + h));
}

// The quadrant walk of the midpoint ellipse with the driver's incremental
// decision values, in int: visit(x, y, first), first for the first point of
// each x.
template <typename Visit>
void ellipse_quadrant(int a, int b, Visit &&visit) {
  const int a2 = a * a, b2 = b * b;
  int x = 0, y = b, d = 4 * b2 - 4 * a2 * b + a2;
  while (b2 * x < a2 * y) {
    visit(x, y, true);
    if (d >= 0) {
      d -= a2 * (8 * y - 8);
      y--;
    }
    d += 4 * b2 * (2 * x + 3);
    x++;
  }
  d -= b2 * (4 * x + 3) + a2 * (4 * y - 3);
  bool first = true;
  while (true) {
    visit(x, y, first);
    if (y == 0) break;
    first = d <= 0;
    if (first) d += b2 * (8 * x + 8), x++;
    d -= 4 * a2 * (2 * y - 3);
    y--;
  }
  while (x < a) visit(++x, 0, true);
}

template <typename Pixel, typename Extent>
void drawellipse(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry, uint8_t color, Pixel &&pixel,
                 Extent &&extent) {
  extent(u8(x0 - rx), u8(y0 - ry), u8(x0 + rx), u8(y0 + ry));
  ellipse_quadrant(rx, ry, [&](int x, int y, bool) {
    pixel(u8(x0 + x), u8(y0 + y), color);
    if (x > 0) pixel(u8(x0 - x), u8(y0 + y), color);
    if (y > 0) pixel(u8(x0 + x), u8(y0 - y), color);
    if (x > 0 && y > 0) pixel(u8(x0 - x), u8(y0 - y), color);
  });
}

template <typename Pixel, typename Extent>
void fillellipse(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry, uint8_t color, Pixel &&pixel,
                 Extent &&extent) {
  extent(u8(x0 - rx), u8(y0 - ry), u8(x0 + rx), u8(y0 + ry));
  ellipse_quadrant(rx, ry, [&](int x, int y, bool first) {
    if (!first) return;
    for (int row = y0 - y; row <= y0 + y; row++) pixel(u8(x0 + x), u8(row), color);
    if (x > 0)
      for (int row = y0 - y; row <= y0 + y; row++) pixel(u8(x0 - x), u8(row), color);
  });
}

}  // namespace pcd8544::walks

#endif
