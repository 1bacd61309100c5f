// shapes.cpp - the shapes: lines and rectangles, circles, the fast
// horizontal and vertical lines, triangles, rounded rectangles, ellipses and
// polygons. Every shape only writes the draw target, through its pen (see
// canvas.cpp): pixel by pixel with pen_plot(), or a run of pixels at a time
// with pen_row() and pen_column().
#include "pcd8544_private.h"

// ---- Lines and rectangles -------------------------------------------------

// Shapes compute their coordinates in int, below 0 and past 255, and hand
// them to a plotter (see the private header), which takes them reduced
// modulo 256.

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
  with_plotter(pen_begin(color, false), [=](auto plot) {
    line_walk<int16_t>(x0, y0, x1, y1, true, [plot](int x, int y) { plot(x, y); });
  });
}

// Both rectangles walk every pixel through the pixel writer, on the panel or
// not; the report's right and bottom lie one past the last column and row.
// The outline writes its corners twice; in XOR mode, where that would flip
// them back, the sides leave out the corners instead (unless they are one
// row or column, where nothing is left to leave out).
void LCDdrawrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  if (w > 1 && h > 1 && pcd8544_drawing_xor()) {
    with_plotter(pen_begin(color, false), [=](auto plot) {
      const int right = x + w - 1;
      const int bottom = y + h - 1;
      for (int i = x; i <= right; i++) {
        plot(i, y);
        plot(i, bottom);
      }
      for (int j = y + 1; j < bottom; j++) {
        plot(x, j);
        plot(right, j);
      }
    });
  } else if (w > 0 && h > 0) {
    const pen p = pen_begin(color, true);
    with_plotter(p, [=](auto plot) {
      const int right = x + w - 1;
      const int bottom = y + h - 1;
      for (int i = x; i <= right; i++) {
        plot(i, y);
        plot(i, bottom);
      }
      for (int j = y; j <= bottom; j++) {
        plot(x, j);
        plot(right, j);
      }
    });
    pen_end(p);
  }
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + h));
}

void LCDfillrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  with_plotter(pen_begin(color, false), [=](auto plot) {
    for (int i = x; i < x + w; i++) {
      for (int j = y; j < y + h; j++) plot(i, j);
    }
  });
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

// The octants meet where x reaches y, whose points then come twice.
void LCDdrawcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color) {
  circle_walk c = circle_begin(x0, y0, r);
  const pen p = pen_begin(color, true);
  with_plotter(p, [=](auto plot) mutable {
    plot(x0, y0 + r);
    plot(x0, y0 - r);
    plot(x0 + r, y0);
    plot(x0 - r, y0);

    while (c.x < c.y) {
      circle_step(c);
      plot(x0 + c.x, y0 + c.y);
      plot(x0 - c.x, y0 + c.y);
      plot(x0 + c.x, y0 - c.y);
      plot(x0 - c.x, y0 - c.y);
      plot(x0 + c.y, y0 + c.x);
      plot(x0 - c.y, y0 + c.x);
      plot(x0 + c.y, y0 - c.x);
      plot(x0 - c.y, y0 - c.x);
    }
  });
  pen_end(p);
}

// The two columns x0 + dx and x0 - dx from row y0 - dy down to y0 + dy, row
// by row, right column first.
template <typename Plot>
static inline void fill_span_pair(const Plot &plot, uint8_t x0, uint8_t y0, int dx, int dy) {
  for (int row = y0 - dy; row <= y0 + dy; row++) {
    plot(x0 + dx, row);
    plot(x0 - dx, row);
  }
}

// The disc as vertical spans between the outline's mirrored points. Spans
// overlap from step to step; every write has the same colour, so the
// overlaps change nothing.
void LCDfillcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color) {
  circle_walk c = circle_begin(x0, y0, r);
  const pen p = pen_begin(color, true);
  with_plotter(p, [=](auto plot) mutable {
    for (int row = y0 - r; row <= y0 + r; row++) plot(x0, row);

    while (c.x < c.y) {
      circle_step(c);
      fill_span_pair(plot, x0, y0, c.x, c.y);
      fill_span_pair(plot, x0, y0, c.y, c.x);
    }
  });
  pen_end(p);
}

// ---- Fast lines -------------------------------------------------------------

// A run of at most 255 pixels never comes back to its first one. Each line
// reports what the one-row or one-column LCDfillrect() reports, after its
// pixels.
void LCDdrawhline(uint8_t x, uint8_t y, uint8_t w, uint8_t color) {
  pen_row(pen_begin(color, false), y, x, x + w - 1);
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + 1));
}

void LCDdrawvline(uint8_t x, uint8_t y, uint8_t h, uint8_t color) {
  pen_column(pen_begin(color, false), x, y, y + h - 1);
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

// A vertex belongs to both of its edges.
void LCDdrawtriangle(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                     uint8_t color) {
  triangle_report(x0, y0, x1, y1, x2, y2);
  const pen p = pen_begin(color, true);
  with_plotter(p, [=](auto plot) {
    const auto visit = [plot](int x, int y) { plot(x, y); };
    line_walk<int>(x0, y0, x1, y1, false, visit);
    line_walk<int>(x1, y1, x2, y2, false, visit);
    line_walk<int>(x2, y2, x0, y0, false, visit);
  });
  pen_end(p);
}

// The three edges are walked first, each pixel only widening its row's span;
// then every row of the box is one horizontal span, each pixel once. Rows
// and columns stay in 0..255, so the spans are 256 bytes each way at most,
// on the stack.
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
  const pen p = pen_begin(color, false);
  for (int y = top; y <= bottom; y++) pen_row(p, y, left[y], right[y]);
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
template <typename Plot>
static inline void corner_arcs(const Plot &plot, const round_corners &k) {
  circle_walk c = circle_start(k.r);
  while (c.x < c.y) {
    circle_step(c);
    plot(k.cr + c.x, k.cb + c.y);
    plot(k.cl - c.x, k.cb + c.y);
    plot(k.cr + c.x, k.ct - c.y);
    plot(k.cl - c.x, k.ct - c.y);
    plot(k.cr + c.y, k.cb + c.x);
    plot(k.cl - c.y, k.cb + c.x);
    plot(k.cr + c.y, k.ct - c.x);
    plot(k.cl - c.y, k.ct - c.x);
  }
}

// The straight edges as runs, the arcs pixel by pixel. With radius 0 the
// edges meet at the corners, and the arcs' octants meet as a circle's do.
void LCDdrawroundrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r, uint8_t color) {
  if (w > 0 && h > 0) {
    const round_corners k = round_begin(x, y, w, h, r);
    const pen p = pen_begin(color, true);
    pen_row(p, k.top, k.cl, k.cr);
    pen_row(p, k.bottom, k.cl, k.cr);
    pen_column(p, k.left, k.ct, k.cb);
    pen_column(p, k.right, k.ct, k.cb);
    with_plotter(p, [&k](auto plot) { corner_arcs(plot, k); });
    pen_end(p);
  }
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + h));
}

// Columns as runs; the corners' columns overlap from step to step, as a
// disc's spans do.
void LCDfillroundrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r, uint8_t color) {
  if (w > 0 && h > 0) {
    const round_corners k = round_begin(x, y, w, h, r);
    const pen p = pen_begin(color, true);
    for (int i = k.cl; i <= k.cr; i++) pen_column(p, i, k.top, k.bottom);
    circle_walk c = circle_start(k.r);
    while (c.x < c.y) {
      circle_step(c);
      pen_column(p, k.cr + c.x, k.ct - c.y, k.cb + c.y);
      pen_column(p, k.cl - c.x, k.ct - c.y, k.cb + c.y);
      pen_column(p, k.cr + c.y, k.ct - c.x, k.cb + c.x);
      pen_column(p, k.cl - c.y, k.ct - c.x, k.cb + c.x);
    }
    pen_end(p);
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

// Each point is written once, mirrored across the axes, except that with a
// radius of 128 or more the mirror images can meet modulo 256.
static bool ellipse_overlaps(uint8_t rx, uint8_t ry) { return rx >= 128 || ry >= 128; }

void LCDdrawellipse(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry, uint8_t color) {
  ellipse_report(x0, y0, rx, ry);
  const pen p = pen_begin(color, ellipse_overlaps(rx, ry));
  with_plotter(p, [=](auto plot) {
    ellipse_walk(rx, ry, [plot, x0, y0](int x, int y, bool) {
      plot(x0 + x, y0 + y);
      if (x > 0) plot(x0 - x, y0 + y);
      if (y > 0) {
        plot(x0 + x, y0 - y);
        if (x > 0) plot(x0 - x, y0 - y);
      }
    });
  });
  pen_end(p);
}

void LCDfillellipse(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry, uint8_t color) {
  ellipse_report(x0, y0, rx, ry);
  const pen p = pen_begin(color, ellipse_overlaps(rx, ry));
  ellipse_walk(rx, ry, [&p, x0, y0](int x, int y, bool first) {
    if (!first) return;
    pen_column(p, x0 + x, y0 - y, y0 + y);
    if (x > 0) pen_column(p, x0 - x, y0 - y, y0 + y);
  });
  pen_end(p);
}

// ---- Polygons -----------------------------------------------------------------

// The points' box, the one report of either polygon; none for no points.
static void polygon_report(const uint8_t *xy, uint8_t points) {
  uint8_t left = 255, top = 255, right = 0, bottom = 0;
  for (unsigned i = 0; i < points; i++) {
    const uint8_t x = xy[2 * i], y = xy[2 * i + 1];
    if (x < left) left = x;
    if (x > right) right = x;
    if (y < top) top = y;
    if (y > bottom) bottom = y;
  }
  updateBoundingBox(left, top, right, bottom);
}

// Each point to the next, the last back to the first: LCDdrawline()'s walk,
// in int as the triangles take it. A point belongs to both of its edges.
static void polygon_edges(const pen &p, const uint8_t *xy, uint8_t points) {
  with_plotter(p, [=](auto plot) {
    const auto visit = [plot](int x, int y) { plot(x, y); };
    for (unsigned i = 0; i < points; i++) {
      const unsigned j = i + 1 < points ? i + 1 : 0;
      line_walk<int>(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1], false, visit);
    }
  });
}

void LCDdrawpolygon(const uint8_t *xy, uint8_t points, uint8_t color) {
  if (points == 0) return;
  polygon_report(xy, points);
  const pen p = pen_begin(color, true);
  polygon_edges(p, xy, points);
  pen_end(p);
}

// Where an edge crosses a row: at column num / den, den > 0, exactly.
struct crossing {
  int num, den;
};

// The fill is the outline and, row by row, the pixels strictly between
// pairs of crossings (the even-odd rule at the pixels' centres). An edge
// crosses row y when y lies in [its upper end, its lower end): each
// crossing of a pixel's row to its right is counted once, even where the
// row passes through a point, and horizontal edges cross nothing. A pixel
// whose centre lies on an edge is on that edge's line, which the outline
// draws: so the fill is exactly the outline and what it encloses, whichever
// side such a pixel would fall on. Only the rows the clip window holds are
// scanned; every coordinate lies in 0..255, so nothing wraps.
void LCDfillpolygon(const uint8_t *xy, uint8_t points, uint8_t color) {
  if (points == 0) return;
  polygon_report(xy, points);
  const pen p = pen_begin(color, true);
  polygon_edges(p, xy, points);
  int top = 255, bottom = 0;
  for (unsigned i = 0; i < points; i++) {
    if (xy[2 * i + 1] < top) top = xy[2 * i + 1];
    if (xy[2 * i + 1] > bottom) bottom = xy[2 * i + 1];
  }
  if (top < p.top) top = p.top;
  if (bottom > p.top + p.rows_1) bottom = p.top + p.rows_1;
  crossing at[255];
  for (int y = top; y <= bottom; y++) {
    unsigned n = 0;
    for (unsigned i = 0; i < points; i++) {
      const unsigned j = i + 1 < points ? i + 1 : 0;
      int xa = xy[2 * i], ya = xy[2 * i + 1], xb = xy[2 * j], yb = xy[2 * j + 1];
      if (ya == yb) continue;
      if (ya > yb) {
        const int tx = xa, ty = ya;
        xa = xb, ya = yb, xb = tx, yb = ty;
      }
      if (y < ya || y >= yb) continue;
      const crossing c = {xa * (yb - ya) + (y - ya) * (xb - xa), yb - ya};
      // Kept in order as they come: an insertion, left to right.
      unsigned k = n++;
      while (k > 0 && at[k - 1].num * c.den > c.num * at[k - 1].den) {
        at[k] = at[k - 1];
        k--;
      }
      at[k] = c;
    }
    for (unsigned k = 0; k + 1 < n; k += 2) {
      // Columns strictly right of the first crossing and left of the second.
      const int from = at[k].num / at[k].den + 1;
      const int to = (at[k + 1].num + at[k + 1].den - 1) / at[k + 1].den - 1;
      if (from <= to) pen_row(p, y, from, to);
    }
  }
  pen_end(p);
}
