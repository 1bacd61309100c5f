// walks.h - the floor the driver's shapes are measured against: the plain
// walks of tests/support/shape_walks.h, which hand the pixel writer the same
// calls in the same order, with a bare pixel writer inlined into them and no
// extent report. Each is a function of its own, called with run-time
// arguments, so neither side is folded into the benchmark's loop.
#ifndef PCD8544_BENCH_WALKS_H
#define PCD8544_BENCH_WALKS_H

#include <cstdint>

#include "PCD8544.h"
#include "shape_walks.h"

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
};
#undef PCD8544_BENCH_CASE

}  // namespace pcd8544::bench

#endif
