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

}  // namespace pcd8544::bench

#endif
