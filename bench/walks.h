// walks.h - the floor the driver's shapes are measured against: the plain
// walks of tests/support/shape_walks.h, which hand the pixel writer the same
// calls in the same order, and below the same plain per-pixel loops for the
// later shapes, each with a bare pixel writer inlined into it and no extent
// report. Each is a function of its own, called with run-time arguments, so
// neither side is folded into the benchmark's loop.
#ifndef PCD8544_BENCH_WALKS_H
#define PCD8544_BENCH_WALKS_H

#include <algorithm>
#include <cstdint>

#include "PCD8544.h"
#include "shape_walks.h"

namespace pcd8544::walks {

// The later shapes' plain loops: every pixel of the figure, in the simplest
// order, through the caller's pixel writer (the tests hold the driver's
// shapes by their pixels instead).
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

// The polygon: its edges as lines, then every row's pixels strictly between
// pairs of crossings (exact, as fractions), one by one.
template <typename Pixel>
void drawpolygon(const uint8_t *xy, int n, uint8_t color, Pixel &&pixel) {
  for (int i = 0; i < n; i++) {
    const int j = (i + 1) % n;
    line(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1],
         [&](int x, int y) { pixel(u8(x), u8(y), color); });
  }
}

template <typename Pixel>
void fillpolygon(const uint8_t *xy, int n, uint8_t color, Pixel &&pixel) {
  drawpolygon(xy, n, color, pixel);
  int top = 255, bottom = 0;
  for (int i = 0; i < n; i++)
    top = std::min<int>(top, xy[2 * i + 1]), bottom = std::max<int>(bottom, xy[2 * i + 1]);
  for (int y = top; y <= bottom; y++) {
    int num[255], den[255], k = 0;
    for (int i = 0; i < n; i++) {
      const int j = (i + 1) % n;
      int xa = xy[2 * i], ya = xy[2 * i + 1], xb = xy[2 * j], yb = xy[2 * j + 1];
      if (ya == yb) continue;
      if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
      if (y < ya || y >= yb) continue;
      num[k] = xa * (yb - ya) + (y - ya) * (xb - xa);
      den[k] = yb - ya;
      for (int m = k++; m > 0 && num[m - 1] * den[m] > num[m] * den[m - 1]; m--)
        std::swap(num[m], num[m - 1]), std::swap(den[m], den[m - 1]);
    }
    for (int m = 0; m + 1 < k; m += 2)
      for (int x = num[m] / den[m] + 1; x <= (num[m + 1] + den[m + 1] - 1) / den[m + 1] - 1; x++)
        pixel(u8(x), u8(y), color);
  }
}

}  // namespace pcd8544::walks

namespace pcd8544::bench {

// The pixel writer's rule and nothing else, for one colour: ink (Ink) or
// background. Each bare walk decides that once per call.
template <bool Ink>
inline void bare_pixel(uint8_t x, uint8_t y, uint8_t) {
  if (x >= LCDWIDTH || y >= LCDHEIGHT) return;
  const auto mask = static_cast<uint8_t>(1u << (y % 8));
  uint8_t &byte = pcd8544_buffer[x + (y / 8) * LCDWIDTH];
  if (Ink)
    byte |= mask;
  else
    byte &= static_cast<uint8_t>(~mask);
}

// Handed to the walks as objects of their own types, not as function
// pointers, so that they are inlined into them.
template <bool Ink>
inline constexpr auto bare_writer =
    [](uint8_t x, uint8_t y, uint8_t c) { bare_pixel<Ink>(x, y, c); };
inline constexpr auto no_extent = [](uint8_t, uint8_t, uint8_t, uint8_t) {};

[[gnu::noipa]] inline void bare_fillrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h,
                                         uint8_t color) {
  if (color)
    walks::fillrect(x, y, w, h, color, bare_writer<true>, no_extent);
  else
    walks::fillrect(x, y, w, h, color, bare_writer<false>, no_extent);
}

[[gnu::noipa]] inline void bare_drawrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h,
                                         uint8_t color) {
  if (color)
    walks::drawrect(x, y, w, h, color, bare_writer<true>, no_extent);
  else
    walks::drawrect(x, y, w, h, color, bare_writer<false>, no_extent);
}

[[gnu::noipa]] inline void bare_fillcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color) {
  if (color)
    walks::fillcircle(x0, y0, r, color, bare_writer<true>, no_extent);
  else
    walks::fillcircle(x0, y0, r, color, bare_writer<false>, no_extent);
}

// Hands walk the bare writer for the colour, decided once per call.
template <typename Walk>
inline void with_bare_writer(uint8_t color, Walk &&walk) {
  if (color)
    walk(bare_writer<true>);
  else
    walk(bare_writer<false>);
}

[[gnu::noipa]] inline void bare_drawhline(uint8_t x, uint8_t y, uint8_t w, uint8_t color) {
  with_bare_writer(color, [&](auto px) { walks::fillrect(x, y, w, 1, color, px, no_extent); });
}

[[gnu::noipa]] inline void bare_drawvline(uint8_t x, uint8_t y, uint8_t h, uint8_t color) {
  with_bare_writer(color, [&](auto px) { walks::fillrect(x, y, 1, h, color, px, no_extent); });
}

[[gnu::noipa]] inline void bare_drawtriangle(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1,
                                             uint8_t x2, uint8_t y2, uint8_t color) {
  with_bare_writer(
      color, [&](auto px) { walks::drawtriangle(x0, y0, x1, y1, x2, y2, color, px, no_extent); });
}

[[gnu::noipa]] inline void bare_filltriangle(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1,
                                             uint8_t x2, uint8_t y2, uint8_t color) {
  with_bare_writer(
      color, [&](auto px) { walks::filltriangle(x0, y0, x1, y1, x2, y2, color, px, no_extent); });
}

[[gnu::noipa]] inline void bare_drawroundrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r,
                                              uint8_t color) {
  with_bare_writer(color,
                   [&](auto px) { walks::drawroundrect(x, y, w, h, r, color, px, no_extent); });
}

[[gnu::noipa]] inline void bare_fillroundrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r,
                                              uint8_t color) {
  with_bare_writer(color,
                   [&](auto px) { walks::fillroundrect(x, y, w, h, r, color, px, no_extent); });
}

[[gnu::noipa]] inline void bare_drawellipse(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry,
                                            uint8_t color) {
  with_bare_writer(color,
                   [&](auto px) { walks::drawellipse(x0, y0, rx, ry, color, px, no_extent); });
}

[[gnu::noipa]] inline void bare_fillellipse(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry,
                                            uint8_t color) {
  with_bare_writer(color,
                   [&](auto px) { walks::fillellipse(x0, y0, rx, ry, color, px, no_extent); });
}

[[gnu::noipa]] inline void bare_drawpolygon(const uint8_t *xy, uint8_t n, uint8_t color) {
  with_bare_writer(color, [&](auto px) { walks::drawpolygon(xy, n, color, px); });
}

[[gnu::noipa]] inline void bare_fillpolygon(const uint8_t *xy, uint8_t n, uint8_t color) {
  with_bare_writer(color, [&](auto px) { walks::fillpolygon(xy, n, color, px); });
}

// The clipped and XOR paths' floors: the same plain walks with a writer
// that tests the clip window instead of the panel's edges, or that flips
// each pixel it is handed (a pixel a walk passes twice flips back: the
// floor of the cost, not of the picture).
inline constexpr uint8_t kClipLeft = 10, kClipTop = 5, kClipRight = 70, kClipBottom = 40;

template <bool Ink>
inline constexpr auto clipped_writer = [](uint8_t x, uint8_t y, uint8_t) {
  if (x < kClipLeft || x > kClipRight || y < kClipTop || y > kClipBottom) return;
  const auto mask = static_cast<uint8_t>(1u << (y % 8));
  uint8_t &byte = pcd8544_buffer[x + (y / 8) * LCDWIDTH];
  if (Ink)
    byte |= mask;
  else
    byte &= static_cast<uint8_t>(~mask);
};

inline constexpr auto xor_writer = [](uint8_t x, uint8_t y, uint8_t) {
  if (x >= LCDWIDTH || y >= LCDHEIGHT) return;
  pcd8544_buffer[x + (y / 8) * LCDWIDTH] ^= static_cast<uint8_t>(1u << (y % 8));
};

template <typename Walk>
inline void with_clipped_writer(uint8_t color, Walk &&walk) {
  if (color)
    walk(clipped_writer<true>);
  else
    walk(clipped_writer<false>);
}

// Each a function of its own, called with run-time arguments, as the other
// bare walks are.
[[gnu::noipa]] inline void clipped_fillrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h,
                                            uint8_t color) {
  with_clipped_writer(color, [&](auto px) { walks::fillrect(x, y, w, h, color, px, no_extent); });
}

[[gnu::noipa]] inline void clipped_fillcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color) {
  with_clipped_writer(color, [&](auto px) { walks::fillcircle(x0, y0, r, color, px, no_extent); });
}

[[gnu::noipa]] inline void clipped_fillpolygon(const uint8_t *xy, uint8_t n, uint8_t color) {
  with_clipped_writer(color, [&](auto px) { walks::fillpolygon(xy, n, color, px); });
}

[[gnu::noipa]] inline void xor_fillrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  walks::fillrect(x, y, w, h, color, xor_writer, no_extent);
}

[[gnu::noipa]] inline void xor_drawrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  walks::drawrect(x, y, w, h, color, xor_writer, no_extent);
}

[[gnu::noipa]] inline void xor_fillcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color) {
  walks::fillcircle(x0, y0, r, color, xor_writer, no_extent);
}

[[gnu::noipa]] inline void xor_fillpolygon(const uint8_t *xy, uint8_t n, uint8_t color) {
  walks::fillpolygon(xy, n, color, xor_writer);
}

// A five-pointed star across the panel, drawn in one stroke (its centre is
// outside by the even-odd rule), and a quadrilateral reaching far off it.
inline constexpr uint8_t kStar[] = {41, 0, 66, 47, 2, 17, 80, 17, 16, 47};
inline constexpr uint8_t kOffPanel[] = {10, 40, 60, 255, 200, 20, 120, 2};

// The shapes measured, as arguments: on the panel, and across its edges
// (mostly off it, where every pixel still goes through the writer).
struct RectCase {
  const char *name;
  uint8_t x, y, w, h;
};
inline constexpr RectCase kRects[] = {
    {"panel", 0, 0, 84, 48},
    {"wrapping", 200, 30, 100, 40},
};

struct DiscCase {
  const char *name;
  uint8_t x0, y0, r;
};
inline constexpr DiscCase kDiscs[] = {
    {"r23", 41, 23, 23},
    {"r60", 41, 23, 60},
};

// The shapes added later, each case one call of the driver and the same
// call of its bare walk, colour given at run time. shape/arg are the
// benchmark's name, shape_arg the instruction count's. An older driver
// (make bench OLD=...) has none of these calls: they are declared weak, and
// a case whose call the driver lacks is not present and not measured.
#pragma weak LCDdrawhline
#pragma weak LCDdrawvline
#pragma weak LCDdrawtriangle
#pragma weak LCDfilltriangle
#pragma weak LCDdrawroundrect
#pragma weak LCDfillroundrect
#pragma weak LCDdrawellipse
#pragma weak LCDfillellipse
#pragma weak LCDdrawpolygon
#pragma weak LCDfillpolygon
#pragma weak LCDsetClipWindow
#pragma weak LCDresetClipWindow
#pragma weak LCDsetDrawMode

struct CallCase {
  const char *shape, *arg;
  bool (*present)();  // whether the driver has the call
  void (*driver)(uint8_t color);
  void (*bare)(uint8_t color);
};
// clang-format off
#define PCD8544_BENCH_CASE(shape, arg, ...)                                   \
  CallCase{#shape, #arg, [] { return &LCD##shape != nullptr; },              \
           [](uint8_t c) { LCD##shape(__VA_ARGS__, c); },                     \
           [](uint8_t c) { bare_##shape(__VA_ARGS__, c); }}
// clang-format on
inline constexpr CallCase kCalls[] = {
    // The whole width or height, and a line that wraps past 255.
    PCD8544_BENCH_CASE(drawhline, panel, 0, 20, 84),
    PCD8544_BENCH_CASE(drawhline, wrapping, 200, 20, 150),
    PCD8544_BENCH_CASE(drawvline, panel, 41, 0, 48),
    PCD8544_BENCH_CASE(drawvline, wrapping, 41, 200, 150),
    // Across the panel, and one whose far vertex lies beyond it.
    PCD8544_BENCH_CASE(drawtriangle, panel, 0, 47, 41, 0, 83, 40),
    PCD8544_BENCH_CASE(drawtriangle, offpanel, 10, 40, 60, 255, 200, 20),
    PCD8544_BENCH_CASE(filltriangle, panel, 0, 47, 41, 0, 83, 40),
    PCD8544_BENCH_CASE(filltriangle, offpanel, 10, 40, 60, 255, 200, 20),
    // The panel with radius 8, and the wrapping rectangle of kRects.
    PCD8544_BENCH_CASE(drawroundrect, panel, 0, 0, 84, 48, 8),
    PCD8544_BENCH_CASE(drawroundrect, wrapping, 200, 30, 100, 40, 10),
    PCD8544_BENCH_CASE(fillroundrect, panel, 0, 0, 84, 48, 8),
    PCD8544_BENCH_CASE(fillroundrect, wrapping, 200, 30, 100, 40, 10),
    // The panel's own ellipse, and one mostly off it.
    PCD8544_BENCH_CASE(drawellipse, e41x23, 41, 23, 41, 23),
    PCD8544_BENCH_CASE(drawellipse, e100x60, 41, 23, 100, 60),
    PCD8544_BENCH_CASE(fillellipse, e41x23, 41, 23, 41, 23),
    PCD8544_BENCH_CASE(fillellipse, e100x60, 41, 23, 100, 60),
    // The star, and the quadrilateral mostly off the panel.
    PCD8544_BENCH_CASE(drawpolygon, star, kStar, 5),
    PCD8544_BENCH_CASE(fillpolygon, star, kStar, 5),
    PCD8544_BENCH_CASE(fillpolygon, offpanel, kOffPanel, 4),
    // Clipped to (10, 5)-(70, 40): the whole panel's fill, the disc of
    // radius 23 and the star.
    CallCase{"fillrect", "clipped", [] { return &LCDsetClipWindow != nullptr; },
             [](uint8_t c) {
               LCDsetClipWindow(kClipLeft, kClipTop, kClipRight, kClipBottom);
               LCDfillrect(0, 0, 84, 48, c);
               LCDresetClipWindow();
             },
             [](uint8_t c) {
               with_clipped_writer(
                   c, [&](auto px) { walks::fillrect(0, 0, 84, 48, c, px, no_extent); });
             }},
    CallCase{"fillcircle", "clipped", [] { return &LCDsetClipWindow != nullptr; },
             [](uint8_t c) {
               LCDsetClipWindow(kClipLeft, kClipTop, kClipRight, kClipBottom);
               LCDfillcircle(41, 23, 23, c);
               LCDresetClipWindow();
             },
             [](uint8_t c) {
               with_clipped_writer(
                   c, [&](auto px) { walks::fillcircle(41, 23, 23, c, px, no_extent); });
             }},
    CallCase{"fillpolygon", "clipped", [] { return &LCDsetClipWindow != nullptr; },
             [](uint8_t c) {
               LCDsetClipWindow(kClipLeft, kClipTop, kClipRight, kClipBottom);
               LCDfillpolygon(kStar, 5, c);
               LCDresetClipWindow();
             },
             [](uint8_t c) {
               with_clipped_writer(c, [&](auto px) { walks::fillpolygon(kStar, 5, c, px); });
             }},
    // XOR mode: the fill of the panel and the outline of its border (each
    // pixel once, flipped in place; the outline's corners, passed twice,
    // through the XOR layer), the disc of radius 23 and the star (through
    // the layer).
    CallCase{"fillrect", "xor", [] { return &LCDsetDrawMode != nullptr; },
             [](uint8_t c) {
               LCDsetDrawMode(LCD_DRAW_XOR);
               LCDfillrect(0, 0, 84, 48, c);
               LCDsetDrawMode(LCD_DRAW_NORMAL);
             },
             [](uint8_t c) { xor_fillrect(0, 0, 84, 48, c); }},
    CallCase{"drawrect", "xor", [] { return &LCDsetDrawMode != nullptr; },
             [](uint8_t c) {
               LCDsetDrawMode(LCD_DRAW_XOR);
               LCDdrawrect(0, 0, 84, 48, c);
               LCDsetDrawMode(LCD_DRAW_NORMAL);
             },
             [](uint8_t c) { xor_drawrect(0, 0, 84, 48, c); }},
    CallCase{"fillcircle", "xor", [] { return &LCDsetDrawMode != nullptr; },
             [](uint8_t c) {
               LCDsetDrawMode(LCD_DRAW_XOR);
               LCDfillcircle(41, 23, 23, c);
               LCDsetDrawMode(LCD_DRAW_NORMAL);
             },
             [](uint8_t c) { xor_fillcircle(41, 23, 23, c); }},
    CallCase{"fillpolygon", "xor", [] { return &LCDsetDrawMode != nullptr; },
             [](uint8_t c) {
               LCDsetDrawMode(LCD_DRAW_XOR);
               LCDfillpolygon(kStar, 5, c);
               LCDsetDrawMode(LCD_DRAW_NORMAL);
             },
             [](uint8_t c) { xor_fillpolygon(kStar, 5, c); }},
};
#undef PCD8544_BENCH_CASE

}  // namespace pcd8544::bench

#endif
