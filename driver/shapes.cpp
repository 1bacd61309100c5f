// shapes.cpp - the shapes: lines and rectangles, circles, spans and the fast
// horizontal and vertical lines, triangles, rounded rectangles and ellipses.
// Every shape only writes the frame buffer.
#include "pcd8544_private.h"

// The same writer for the rectangles, with the colour's ink (Ink) or
// background decided once per rectangle rather than once per pixel, and the
// frame buffer's address loaded once: both leave the inner loops, where a
// filled rectangle spends all its time. (The disc gains nothing from it:
// there the compiler already shares each row's work between the two
// columns of a span.) The probe still sees every pixel with its colour.
template <bool Ink>
static inline void write_pixel(uint8_t *frame, uint8_t x, uint8_t y, uint8_t color) {
#ifdef PCD8544_PROBE
  if (pcd8544_probe_on_setpixel) pcd8544_probe_on_setpixel(x, y, color);
#else
  (void)color;
#endif
  if (x >= LCDWIDTH || y >= LCDHEIGHT) return;
  const uint8_t mask = static_cast<uint8_t>(1u << (y % 8));
  uint8_t &byte = frame[x + (y / 8) * LCDWIDTH];
  if (Ink)
    byte |= mask;
  else
    byte &= static_cast<uint8_t>(~mask);
}

// ---- Lines and rectangles -------------------------------------------------

// Shapes compute their coordinates in int, below 0 and past 255; the pixel
// writer takes them reduced modulo 256, so a shape that runs off the left or
// top edge wraps to large values and is clipped like one that runs off the
// right or bottom edge.
static void plot_wrapped(int x, int y, uint8_t color) {
  my_setpixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y), color);
}

// The same, with the colour's ink or background decided by the caller.
template <bool Ink>
static inline void plot_wrapped(uint8_t *frame, int x, int y, uint8_t color) {
  write_pixel<Ink>(frame, static_cast<uint8_t>(x), static_cast<uint8_t>(y), color);
}

static void swap_bytes(uint8_t &a, uint8_t &b) {
  const uint8_t t = a;
  a = b;
  b = t;
}

// Bresenham's walk along the longer axis, always towards larger values, so a
// line and its reverse are the same pixels. The error term is 16 bits wide:
// with 8 bits it would leave -128..127 for runs above 128, which only lines
// with an endpoint off the panel have, and bend them; up to a run of 128 the
// two widths draw the same pixels.
//
// visit(x, y) gets each pixel in int, 0-255, in the order of the walk; the
// line reports its endpoints, the triangles their own box instead. Err is
// the working type: int16_t for LCDdrawline() as it always was, int for the
// triangles, which x86 runs faster; every value fits 16 bits, so the pixels
// are the same.
template <typename Err, typename Visit>
static inline void line_walk(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, bool report,
                             Visit &&visit) {
  const int rise = y1 > y0 ? y1 - y0 : y0 - y1;
  const int run = x1 > x0 ? x1 - x0 : x0 - x1;
  const bool steep = rise > run;
  if (steep) {
    swap_bytes(x0, y0);
    swap_bytes(x1, y1);
  }
  if (x0 > x1) {
    swap_bytes(x0, x1);
    swap_bytes(y0, y1);
  }
  if (report) updateBoundingBox(x0, y0, x1, y1);

  const Err dx = static_cast<Err>(x1 - x0);
  const Err dy = static_cast<Err>(y1 > y0 ? y1 - y0 : y0 - y1);
  Err err = static_cast<Err>(dx / 2);
  const int ystep = y0 < y1 ? 1 : -1;
  int y = y0;

  // x counts in int so that a line ending at 255 stops after that column.
  for (int x = x0; x <= x1; x++) {
    if (steep)
      visit(y, x);
    else
      visit(x, y);
    err = static_cast<Err>(err - dy);
    if (err < 0) {
      y += ystep;
      err = static_cast<Err>(err + dx);
    }
  }
}

void LCDdrawline(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t color) {
  line_walk<int16_t>(x0, y0, x1, y1, true, [color](int x, int y) { plot_wrapped(x, y, color); });
}

// Both rectangles walk every pixel through the pixel writer, on the panel or
// not; the report's right and bottom lie one past the last column and row.
//
// The walks are templates over the colour's ink or background, decided once
// per call: the writer still gets every pixel, with the colour as given.
template <bool Ink>
static void outline_walk(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  uint8_t *const frame = pcd8544_buffer;
  const int right = x + w - 1;
  const int bottom = y + h - 1;
  for (int i = x; i <= right; i++) {
    plot_wrapped<Ink>(frame, i, y, color);
    plot_wrapped<Ink>(frame, i, bottom, color);
  }
  for (int j = y; j <= bottom; j++) {
    plot_wrapped<Ink>(frame, x, j, color);
    plot_wrapped<Ink>(frame, right, j, color);
  }
}

void LCDdrawrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  if (w > 0 && h > 0) {
    if (color)
      outline_walk<true>(x, y, w, h, color);
    else
      outline_walk<false>(x, y, w, h, color);
  }
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + h));
}

template <bool Ink>
static void fill_walk(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  uint8_t *const frame = pcd8544_buffer;
  for (int i = x; i < x + w; i++) {
    for (int j = y; j < y + h; j++) plot_wrapped<Ink>(frame, i, j, color);
  }
}

void LCDfillrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  if (color)
    fill_walk<true>(x, y, w, h, color);
  else
    fill_walk<false>(x, y, w, h, color);
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + h));
}

// ---- Circles --------------------------------------------------------------

// The midpoint walk over one octant, from the top of the circle (0, r)
// towards the diagonal: x is the column offset, y the row offset, f the
// decision value with its increments fx and fy. All 16 bits wide: with 8
// bits f leaves -128..127 above radius 76 and the figure stops being a
// circle; up to 76 the two widths draw the same pixels.
struct circle_walk {
  int16_t x, y, f, fx, fy;
};

// The walk at the top of the circle of radius r.
static circle_walk circle_start(uint8_t r) {
  return {0, static_cast<int16_t>(r), static_cast<int16_t>(1 - r), 1, static_cast<int16_t>(-2 * r)};
}

// Reports the circle's square, then sets the walk at the top of the circle.
static circle_walk circle_begin(uint8_t x0, uint8_t y0, uint8_t r) {
  updateBoundingBox(static_cast<uint8_t>(x0 - r), static_cast<uint8_t>(y0 - r),
                    static_cast<uint8_t>(x0 + r), static_cast<uint8_t>(y0 + r));
  return circle_start(r);
}

// One column step; the row steps in as well when f is not negative.
static void circle_step(circle_walk &c) {
  if (c.f >= 0) {
    c.y--;
    c.fy = static_cast<int16_t>(c.fy + 2);
    c.f = static_cast<int16_t>(c.f + c.fy);
  }
  c.x++;
  c.fx = static_cast<int16_t>(c.fx + 2);
  c.f = static_cast<int16_t>(c.f + c.fx);
}

void LCDdrawcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color) {
  circle_walk c = circle_begin(x0, y0, r);

  plot_wrapped(x0, y0 + r, color);
  plot_wrapped(x0, y0 - r, color);
  plot_wrapped(x0 + r, y0, color);
  plot_wrapped(x0 - r, y0, color);

  while (c.x < c.y) {
    circle_step(c);
    plot_wrapped(x0 + c.x, y0 + c.y, color);
    plot_wrapped(x0 - c.x, y0 + c.y, color);
    plot_wrapped(x0 + c.x, y0 - c.y, color);
    plot_wrapped(x0 - c.x, y0 - c.y, color);
    plot_wrapped(x0 + c.y, y0 + c.x, color);
    plot_wrapped(x0 - c.y, y0 + c.x, color);
    plot_wrapped(x0 + c.y, y0 - c.x, color);
    plot_wrapped(x0 - c.y, y0 - c.x, color);
  }
}

// The two columns x0 + dx and x0 - dx from row y0 - dy down to y0 + dy, row
// by row, right column first.
static void fill_span_pair(uint8_t x0, uint8_t y0, int dx, int dy, uint8_t color) {
  for (int row = y0 - dy; row <= y0 + dy; row++) {
    plot_wrapped(x0 + dx, row, color);
    plot_wrapped(x0 - dx, row, color);
  }
}

// The disc as vertical spans between the outline's mirrored points. Spans
// overlap from step to step; every write has the same colour, so the
// overlaps change nothing.
void LCDfillcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color) {
  circle_walk c = circle_begin(x0, y0, r);

  for (int row = y0 - r; row <= y0 + r; row++) plot_wrapped(x0, row, color);

  while (c.x < c.y) {
    circle_step(c);
    fill_span_pair(x0, y0, c.x, c.y, color);
    fill_span_pair(x0, y0, c.y, c.x, color);
  }
}

// ---- Spans ----------------------------------------------------------------

// The faster shapes below write whole frame-buffer bytes: a run of rows in
// one column is at most one masked byte per bank, a run of columns in one row
// one masked byte per column. Each pixel still goes to the probe's pixel
// hook, in the shape's fixed order, before the bytes are written; off-panel
// pixels are handed to the hook and then skipped, as the pixel writer would.
#ifdef PCD8544_PROBE
static void probe_column(int x, int top, int bottom, uint8_t color) {
  if (!pcd8544_probe_on_setpixel) return;
  for (int y = top; y <= bottom; y++)
    pcd8544_probe_on_setpixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y), color);
}

static void probe_row(int y, int left, int right, uint8_t color) {
  if (!pcd8544_probe_on_setpixel) return;
  for (int x = left; x <= right; x++)
    pcd8544_probe_on_setpixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y), color);
}

// Two columns, row by row from top to bottom, column a before column b.
static void probe_column_pair(int a, int b, int top, int bottom, uint8_t color) {
  if (!pcd8544_probe_on_setpixel) return;
  for (int y = top; y <= bottom; y++) {
    pcd8544_probe_on_setpixel(static_cast<uint8_t>(a), static_cast<uint8_t>(y), color);
    pcd8544_probe_on_setpixel(static_cast<uint8_t>(b), static_cast<uint8_t>(y), color);
  }
}
#else
static inline void probe_column(int, int, int, uint8_t) {}
static inline void probe_row(int, int, int, uint8_t) {}
static inline void probe_column_pair(int, int, int, int, uint8_t) {}
#endif

// Rows top..bottom (0 <= top <= bottom <= 47) of panel column x.
template <bool Ink>
static inline void column_bits(uint8_t *frame, uint8_t x, unsigned top, unsigned bottom) {
  uint8_t *byte = frame + x + (top / 8) * LCDWIDTH;
  const unsigned last_bank = bottom / 8;
  unsigned mask = 0xFFu << (top % 8);
  for (unsigned bank = top / 8; bank <= last_bank; bank++, byte += LCDWIDTH) {
    if (bank == last_bank) mask &= 0xFFu >> (7 - bottom % 8);
    if (Ink)
      *byte = static_cast<uint8_t>(*byte | mask);
    else
      *byte = static_cast<uint8_t>(*byte & ~mask);
    mask = 0xFFu;
  }
}

// Columns left..right (0 <= left <= right <= 83) of panel row y.
template <bool Ink>
static inline void row_bits(uint8_t *frame, unsigned y, unsigned left, unsigned right) {
  uint8_t *byte = frame + (y / 8) * LCDWIDTH;
  const auto mask = static_cast<uint8_t>(1u << (y % 8));
  for (unsigned x = left; x <= right; x++) {
    if (Ink)
      byte[x] |= mask;
    else
      byte[x] &= static_cast<uint8_t>(~mask);
  }
}

// A run of coordinates from first to last, counted in int and reduced modulo
// 256 one by one, cut to 0..limit - 1: one piece from first's residue up, and
// a second from 0 where the run passes 255. A run of 256 or more covers every
// residue. part(from, to) gets each non-empty piece.
template <typename Part>
static inline void wrapped_run(int first, int last, unsigned limit, Part &&part) {
  if (first > last) return;
  if (last - first >= 255) {
    part(0u, limit - 1);
    return;
  }
  const unsigned start = static_cast<uint8_t>(first);
  const unsigned end = start + static_cast<unsigned>(last - first);
  if (start < limit) part(start, end < limit ? end : limit - 1);
  if (end > 255) part(0u, end - 256 < limit ? end - 256 : limit - 1);
}

// The rows top..bottom of column x (each coordinate modulo 256), written as
// bytes; no hook call.
template <bool Ink>
static void column_span(uint8_t *frame, int x, int top, int bottom) {
  const auto col = static_cast<uint8_t>(x);
  if (col >= LCDWIDTH) return;
  wrapped_run(top, bottom, LCDHEIGHT,
              [frame, col](unsigned a, unsigned b) { column_bits<Ink>(frame, col, a, b); });
}

// The columns left..right of row y (each coordinate modulo 256), as bytes.
template <bool Ink>
static void row_span(uint8_t *frame, int y, int left, int right) {
  const auto row = static_cast<uint8_t>(y);
  if (row >= LCDHEIGHT) return;
  wrapped_run(left, right, LCDWIDTH,
              [frame, row](unsigned a, unsigned b) { row_bits<Ink>(frame, row, a, b); });
}

// A vertical and a horizontal span, hook calls and bytes.
static void column_of(int x, int top, int bottom, uint8_t color) {
  probe_column(x, top, bottom, color);
  if (color)
    column_span<true>(pcd8544_buffer, x, top, bottom);
  else
    column_span<false>(pcd8544_buffer, x, top, bottom);
}

static void row_of(int y, int left, int right, uint8_t color) {
  probe_row(y, left, right, color);
  if (color)
    row_span<true>(pcd8544_buffer, y, left, right);
  else
    row_span<false>(pcd8544_buffer, y, left, right);
}

// ---- Fast lines -------------------------------------------------------------

void LCDdrawhline(uint8_t x, uint8_t y, uint8_t w, uint8_t color) {
  row_of(y, x, x + w - 1, color);
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + 1));
}

void LCDdrawvline(uint8_t x, uint8_t y, uint8_t h, uint8_t color) {
  column_of(x, y, y + h - 1, color);
  updateBoundingBox(x, y, static_cast<uint8_t>(x + 1), static_cast<uint8_t>(y + h));
}

// ---- Triangles --------------------------------------------------------------

static uint8_t min3(uint8_t a, uint8_t b, uint8_t c) {
  const uint8_t m = a < b ? a : b;
  return m < c ? m : c;
}

static uint8_t max3(uint8_t a, uint8_t b, uint8_t c) {
  const uint8_t m = a > b ? a : b;
  return m > c ? m : c;
}

// The vertices' box, the one report of either triangle. Edges run between
// the vertices as given, never across 255, so the box holds every pixel.
static void triangle_report(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t x2,
                            uint8_t y2) {
  updateBoundingBox(min3(x0, x1, x2), min3(y0, y1, y2), max3(x0, x1, x2), max3(y0, y1, y2));
}

// The outline's writes with the colour's ink or background decided once.
template <bool Ink>
static void triangle_walk(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                          uint8_t color) {
  uint8_t *const frame = pcd8544_buffer;
  const auto plot = [frame, color](int x, int y) { plot_wrapped<Ink>(frame, x, y, color); };
  line_walk<int>(x0, y0, x1, y1, false, plot);
  line_walk<int>(x1, y1, x2, y2, false, plot);
  line_walk<int>(x2, y2, x0, y0, false, plot);
}

void LCDdrawtriangle(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                     uint8_t color) {
  triangle_report(x0, y0, x1, y1, x2, y2);
  if (color)
    triangle_walk<true>(x0, y0, x1, y1, x2, y2, color);
  else
    triangle_walk<false>(x0, y0, x1, y1, x2, y2, color);
}

// The three edges are walked first, each pixel only widening its row's span;
// then every row of the box is one horizontal span. Rows and columns stay in
// 0..255, so the spans are 256 bytes each way at most, on the stack.
void LCDfilltriangle(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                     uint8_t color) {
  triangle_report(x0, y0, x1, y1, x2, y2);
  const uint8_t top = min3(y0, y1, y2);
  const uint8_t bottom = max3(y0, y1, y2);
  uint8_t left[256], right[256];
  for (int y = top; y <= bottom; y++) {
    left[y] = 255;
    right[y] = 0;
  }
  const auto widen = [&left, &right](int x, int y) {
    if (x < left[y]) left[y] = static_cast<uint8_t>(x);
    if (x > right[y]) right[y] = static_cast<uint8_t>(x);
  };
  line_walk<int>(x0, y0, x1, y1, false, widen);
  line_walk<int>(x1, y1, x2, y2, false, widen);
  line_walk<int>(x2, y2, x0, y0, false, widen);
  for (int y = top; y <= bottom; y++) row_of(y, left[y], right[y], color);
}

// ---- Rounded rectangles -----------------------------------------------------

// The corners' centres: the rectangle shrunk by the radius on every side,
// in int (they wrap modulo 256 where the pixels are written).
struct round_corners {
  int left, right, top, bottom;  // the rectangle's own edges
  int cl, cr, ct, cb;            // the corners' centres
  uint8_t r;
};

// The radius is cut to (min(w, h) - 1) / 2: the most with which the four
// corners' centres still lie in order (cl <= cr, ct <= cb).
static round_corners round_begin(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r) {
  const uint8_t side = w < h ? w : h;
  const auto most = static_cast<uint8_t>((side - 1) / 2);
  if (r > most) r = most;
  const int right = x + w - 1, bottom = y + h - 1;
  return {x, right, y, bottom, x + r, right - r, y + r, bottom - r, r};
}

// The four corners' arcs: LCDdrawcircle()'s steps, each of its eight points
// around the centre of its own corner.
template <bool Ink>
static void corner_arcs(const round_corners &k, uint8_t color) {
  uint8_t *const frame = pcd8544_buffer;
  circle_walk c = circle_start(k.r);
  while (c.x < c.y) {
    circle_step(c);
    plot_wrapped<Ink>(frame, k.cr + c.x, k.cb + c.y, color);
    plot_wrapped<Ink>(frame, k.cl - c.x, k.cb + c.y, color);
    plot_wrapped<Ink>(frame, k.cr + c.x, k.ct - c.y, color);
    plot_wrapped<Ink>(frame, k.cl - c.x, k.ct - c.y, color);
    plot_wrapped<Ink>(frame, k.cr + c.y, k.cb + c.x, color);
    plot_wrapped<Ink>(frame, k.cl - c.y, k.cb + c.x, color);
    plot_wrapped<Ink>(frame, k.cr + c.y, k.ct - c.x, color);
    plot_wrapped<Ink>(frame, k.cl - c.y, k.ct - c.x, color);
  }
}

void LCDdrawroundrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r, uint8_t color) {
  if (w > 0 && h > 0) {
    const round_corners k = round_begin(x, y, w, h, r);
#ifdef PCD8544_PROBE
    if (pcd8544_probe_on_setpixel) {
      for (int i = k.cl; i <= k.cr; i++) {
        pcd8544_probe_on_setpixel(static_cast<uint8_t>(i), static_cast<uint8_t>(k.top), color);
        pcd8544_probe_on_setpixel(static_cast<uint8_t>(i), static_cast<uint8_t>(k.bottom), color);
      }
    }
#endif
    probe_column_pair(k.left, k.right, k.ct, k.cb, color);
    if (color) {
      row_span<true>(pcd8544_buffer, k.top, k.cl, k.cr);
      row_span<true>(pcd8544_buffer, k.bottom, k.cl, k.cr);
      column_span<true>(pcd8544_buffer, k.left, k.ct, k.cb);
      column_span<true>(pcd8544_buffer, k.right, k.ct, k.cb);
    } else {
      row_span<false>(pcd8544_buffer, k.top, k.cl, k.cr);
      row_span<false>(pcd8544_buffer, k.bottom, k.cl, k.cr);
      column_span<false>(pcd8544_buffer, k.left, k.ct, k.cb);
      column_span<false>(pcd8544_buffer, k.right, k.ct, k.cb);
    }
    if (color)
      corner_arcs<true>(k, color);
    else
      corner_arcs<false>(k, color);
  }
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + h));
}

// Columns right and left from row top to row bottom, row by row, right
// column first for the hook; then written as bytes.
static void column_pair(int right, int left, int top, int bottom, uint8_t color) {
  probe_column_pair(right, left, top, bottom, color);
  if (color) {
    column_span<true>(pcd8544_buffer, right, top, bottom);
    column_span<true>(pcd8544_buffer, left, top, bottom);
  } else {
    column_span<false>(pcd8544_buffer, right, top, bottom);
    column_span<false>(pcd8544_buffer, left, top, bottom);
  }
}

void LCDfillroundrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r, uint8_t color) {
  if (w > 0 && h > 0) {
    const round_corners k = round_begin(x, y, w, h, r);
    for (int i = k.cl; i <= k.cr; i++) column_of(i, k.top, k.bottom, color);
    circle_walk c = circle_start(k.r);
    while (c.x < c.y) {
      circle_step(c);
      column_pair(k.cr + c.x, k.cl - c.x, k.ct - c.y, k.cb + c.y, color);
      column_pair(k.cr + c.y, k.cl - c.y, k.ct - c.x, k.cb + c.x, color);
    }
  }
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + h));
}

// ---- Ellipses ---------------------------------------------------------------

// The midpoint walk over one quadrant of the ellipse with radii a (across)
// and b (down), from its top (0, b) to its right end (a, 0). Region 1, where
// the curve is flatter than 45 degrees, steps x and decides y by the sign of
// d = 4 F(x + 1, y - 1/2); region 2 steps y and decides x by the sign of
// 4 F(x + 1/2, y - 1), with F(x, y) = b^2 x^2 + a^2 y^2 - a^2 b^2. A tie
// takes the diagonal step. A flat ellipse can reach row 0 short of x = a
// (radii 10 and 1 reach it at x = 9); the walk then runs along row 0 to a,
// so the figure always spans the full width it reports.
//
// The values are 32 bits wide. Every product is a square of a radius (at
// most 65 025) times a small multiple of a coordinate, at most 133 171 200
// over all radii 0-255, and so is every decision value: under 2^27, where
// 16 bits cannot even hold a radius squared.
//
// visit(x, y, first) gets each point; first is true for the first (and so
// the lowest-reaching) point of each x.
template <typename Visit>
static inline void ellipse_walk(uint8_t a, uint8_t b, Visit &&visit) {
  const int32_t a2 = static_cast<int32_t>(a) * a, b2 = static_cast<int32_t>(b) * b;
  int32_t x = 0, y = b;
  int32_t d = 4 * b2 - 4 * a2 * b + a2;
  while (b2 * x < a2 * y) {
    visit(x, y, true);
    if (d < 0) {
      d += 4 * b2 * (2 * x + 3);
    } else {
      d += 4 * b2 * (2 * x + 3) - a2 * (8 * y - 8);
      y--;
    }
    x++;
  }
  d -= b2 * (4 * x + 3) + a2 * (4 * y - 3);
  bool first = true;
  for (;;) {
    visit(x, y, first);
    if (y == 0) break;
    first = d <= 0;
    if (first) {
      d += b2 * (8 * x + 8);
      x++;
    }
    d -= 4 * a2 * (2 * y - 3);
    y--;
  }
  while (x < a) visit(++x, 0, true);
}

static void ellipse_report(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry) {
  updateBoundingBox(static_cast<uint8_t>(x0 - rx), static_cast<uint8_t>(y0 - ry),
                    static_cast<uint8_t>(x0 + rx), static_cast<uint8_t>(y0 + ry));
}

template <bool Ink>
static void ellipse_outline(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry, uint8_t color) {
  uint8_t *const frame = pcd8544_buffer;
  ellipse_walk(rx, ry, [frame, x0, y0, color](int x, int y, bool) {
    plot_wrapped<Ink>(frame, x0 + x, y0 + y, color);
    if (x > 0) plot_wrapped<Ink>(frame, x0 - x, y0 + y, color);
    if (y > 0) {
      plot_wrapped<Ink>(frame, x0 + x, y0 - y, color);
      if (x > 0) plot_wrapped<Ink>(frame, x0 - x, y0 - y, color);
    }
  });
}

void LCDdrawellipse(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry, uint8_t color) {
  ellipse_report(x0, y0, rx, ry);
  if (color)
    ellipse_outline<true>(x0, y0, rx, ry, color);
  else
    ellipse_outline<false>(x0, y0, rx, ry, color);
}

void LCDfillellipse(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry, uint8_t color) {
  ellipse_report(x0, y0, rx, ry);
  ellipse_walk(rx, ry, [x0, y0, color](int x, int y, bool first) {
    if (!first) return;
    column_of(x0 + x, y0 - y, y0 + y, color);
    if (x > 0) column_of(x0 - x, y0 - y, y0 + y, color);
  });
}
