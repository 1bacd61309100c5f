// driver_ops_fuzz.cpp - a stream of drawing operations with arbitrary
// arguments, each checked against a shadow of the frame buffer.
//
// The probe reports every call of the pixel writer, before its bounds check.
// The shadow applies those calls the way the writer must: a pixel on the
// panel is set or cleared, anything else is dropped. After each operation the
// frame buffer must equal the shadow, so no operation changes a byte by any
// other road and nothing off the panel lands in it (a wrapped coordinate, a
// write past a bank). AddressSanitizer's guard zones around the buffer and
// around each bitmap and string (allocated at their exact size) catch any
// access outside them.
//
// The shapes that write byte-wise runs (the fast lines, the filled triangle,
// both rounded rectangles, the filled ellipse) do not report those pixels to
// the probe. Their shadow is the figure itself: the pixels the shape sets on
// a clear buffer, written in the operation's colour. That figure must be the
// one the shape's own rules give, built here from the per-pixel shapes the
// probe does see (lines, circles, the ellipse's outline).
//
// Each operation that takes a colour is also drawn twice more from the same
// text state: with a colour that is not 0 on a clear buffer and with colour 0
// on a full one. The two results must be exact complements: colour 0 clears
// precisely what any other colour sets, and the text cursor ends in the same
// place both times.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "PCD8544.h"
#include "PCD8544_probe.h"

namespace {

constexpr size_t kBytes = LCDWIDTH * LCDBANKS;
using Buffer = std::array<uint8_t, kBytes>;

Buffer shadow;
int extent_reports = 0;
bool colour_checked = false;
uint8_t expected_colour = 0;
bool wrong_colour = false;

// Where the probe's pixels go: the shadow, nowhere (a shape drawn by runs),
// or a list (a reference shape).
bool shadow_from_probe = true;
std::vector<std::pair<int, int>> *collected = nullptr;

bool on_panel(uint8_t x, uint8_t y) { return x < LCDWIDTH && y < LCDHEIGHT; }

void on_setpixel(uint8_t x, uint8_t y, uint8_t color) {
  if (collected) {
    collected->emplace_back(x, y);
    return;
  }
  if (colour_checked && (color != 0) != (expected_colour != 0)) wrong_colour = true;
  if (!on_panel(x, y) || !shadow_from_probe) return;
  const uint8_t mask = static_cast<uint8_t>(1u << (y % 8));
  uint8_t &byte = shadow[x + (y / 8) * LCDWIDTH];
  byte = color ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

void on_extent(uint8_t, uint8_t, uint8_t, uint8_t) { extent_reports++; }

[[noreturn]] void fail(const char *what, int kind) {
  std::fprintf(stderr, "driver_ops_fuzz: operation %d: %s\n", kind, what);
  std::abort();
}

enum Kind : uint8_t {
  kSetPixel,
  kGetPixel,
  kClear,
  kLine,
  kRect,
  kFillRect,
  kCircle,
  kFillCircle,
  kChar,
  kWrite,
  kString,
  kStringP,
  kCursor,
  kBitmap,
  kTextColor,
  kTextSize,
  kHLine,
  kVLine,
  kTriangle,
  kFillTriangle,
  kRoundRect,
  kFillRoundRect,
  kEllipse,
  kFillEllipse,
  kLast = kFillEllipse,
};

struct Op {
  Kind kind;
  uint8_t a, b, c, d;  // coordinates, sizes, radius, code, as the kind uses them
  uint8_t e, f;        // a triangle's third vertex, a rounded rectangle's radius (e)
  uint8_t colour;
  std::vector<uint8_t> bytes;  // the bitmap, or the string with its end mark
};

// The shapes added with the fast lines: every one takes a colour and
// reports once.
bool is_later_shape(Kind k) { return k >= kHLine && k <= kFillEllipse; }
bool takes_colour(Kind k) {
  return k == kSetPixel || k == kLine || k == kRect || k == kFillRect || k == kCircle ||
         k == kFillCircle || k == kBitmap || is_later_shape(k);
}
bool is_text(Kind k) { return k == kChar || k == kWrite || k == kString || k == kStringP; }
bool draws_runs(Kind k) {
  return k == kHLine || k == kVLine || k == kFillTriangle || k == kRoundRect ||
         k == kFillRoundRect || k == kFillEllipse;
}
// Shapes that report their extent exactly once, whatever they draw.
bool reports_once(Kind k) {
  return k == kLine || k == kRect || k == kFillRect || k == kCircle || k == kFillCircle ||
         k == kBitmap || k == kClear || is_later_shape(k);
}

Op read_op(FuzzedDataProvider &in) {
  Op op{};
  op.kind = static_cast<Kind>(in.ConsumeIntegralInRange<uint8_t>(0, kLast));
  op.a = in.ConsumeIntegral<uint8_t>();
  op.b = in.ConsumeIntegral<uint8_t>();
  op.c = in.ConsumeIntegral<uint8_t>();
  op.d = in.ConsumeIntegral<uint8_t>();
  op.colour = in.ConsumeIntegral<uint8_t>();
  if (op.kind == kTriangle || op.kind == kFillTriangle || op.kind == kRoundRect ||
      op.kind == kFillRoundRect) {
    op.e = in.ConsumeIntegral<uint8_t>();
    op.f = in.ConsumeIntegral<uint8_t>();
  }
  if (op.kind == kBitmap) {
    // Exactly w * ceil(h / 8) bytes: reading one more is an overflow.
    const size_t size = static_cast<size_t>(op.c) * ((op.d + 7u) / 8u);
    op.bytes = in.ConsumeBytes<uint8_t>(size);
    op.bytes.resize(size, 0xA5);
  } else if (op.kind == kString || op.kind == kStringP) {
    op.bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 40));
    for (auto &byte : op.bytes)
      if (byte == 0) byte = 1;
    op.bytes.push_back(0);
  }
  return op;
}

void run(const Op &op, uint8_t colour) {
  const auto *text = reinterpret_cast<const char *>(op.bytes.data());
  switch (op.kind) {
    case kSetPixel:
      LCDsetPixel(op.a, op.b, colour);
      break;
    case kGetPixel:
    case kCursor:
      break;
    case kTextColor:
      LCDsetTextColor(op.colour);
      break;
    case kTextSize:
      LCDsetTextSize(op.c);
      break;
    case kClear:
      LCDclear();
      break;
    case kLine:
      LCDdrawline(op.a, op.b, op.c, op.d, colour);
      break;
    case kRect:
      LCDdrawrect(op.a, op.b, op.c, op.d, colour);
      break;
    case kFillRect:
      LCDfillrect(op.a, op.b, op.c, op.d, colour);
      break;
    case kCircle:
      LCDdrawcircle(op.a, op.b, op.c, colour);
      break;
    case kFillCircle:
      LCDfillcircle(op.a, op.b, op.c, colour);
      break;
    case kChar:
      LCDdrawchar(op.a, op.b, op.c);
      break;
    case kWrite:
      LCDwrite(op.c);
      break;
    case kString:
      LCDdrawstring(op.a, op.b, text);
      break;
    case kStringP:
      LCDdrawstring_P(op.a, op.b, text);
      break;
    case kHLine:
      LCDdrawhline(op.a, op.b, op.c, colour);
      break;
    case kVLine:
      LCDdrawvline(op.a, op.b, op.c, colour);
      break;
    case kTriangle:
      LCDdrawtriangle(op.a, op.b, op.c, op.d, op.e, op.f, colour);
      break;
    case kFillTriangle:
      LCDfilltriangle(op.a, op.b, op.c, op.d, op.e, op.f, colour);
      break;
    case kRoundRect:
      LCDdrawroundrect(op.a, op.b, op.c, op.d, op.e, colour);
      break;
    case kFillRoundRect:
      LCDfillroundrect(op.a, op.b, op.c, op.d, op.e, colour);
      break;
    case kEllipse:
      LCDdrawellipse(op.a, op.b, op.c, op.d, colour);
      break;
    case kFillEllipse:
      LCDfillellipse(op.a, op.b, op.c, op.d, colour);
      break;
    case kBitmap: {
      // A bitmap of no bytes still needs a pointer that is not read.
      static const uint8_t none = 0;
      LCDdrawbitmap(op.a, op.b, op.bytes.empty() ? &none : op.bytes.data(), op.c, op.d, colour);
      break;
    }
  }
}

Buffer frame() {
  Buffer b;
  std::memcpy(b.data(), pcd8544_buffer, kBytes);
  return b;
}

bool same_state(pcd8544_text_state x, pcd8544_text_state y) {
  return x.cursor_x == y.cursor_x && x.cursor_y == y.cursor_y && x.textsize == y.textsize &&
         x.textcolor == y.textcolor;
}

// ---- The figures of the shapes drawn by runs ----------------------------------

// Pixel (x, y), each reduced modulo 256, where it lies on the panel.
void put(Buffer &b, int x, int y) {
  const auto ux = static_cast<uint8_t>(x), uy = static_cast<uint8_t>(y);
  if (on_panel(ux, uy)) b[ux + (uy / 8) * LCDWIDTH] |= static_cast<uint8_t>(1u << (uy % 8));
}

// The pixels a per-pixel shape hands the probe, drawn into a scratch target.
template <typename Draw>
std::vector<std::pair<int, int>> probe_points(Draw &&draw) {
  static Buffer scratch;
  std::vector<std::pair<int, int>> points;
  collected = &points;
  LCDsetDrawTarget(scratch.data());
  draw();
  LCDsetDrawTarget(nullptr);
  collected = nullptr;
  return points;
}

// A circle's or disc's pixels as offsets from its centre: drawn around
// (128, 128), where no radius to 127 wraps.
template <typename Draw>
std::vector<std::pair<int, int>> centred(Draw &&draw) {
  auto points = probe_points(draw);
  for (auto &[x, y] : points) x -= 128, y -= 128;
  return points;
}

void row_run(Buffer &b, int y, int from, int to) {
  for (int x = from; x <= to; x++) put(b, x, y);
}
void column_run(Buffer &b, int x, int from, int to) {
  for (int y = from; y <= to; y++) put(b, x, y);
}

// The rounded rectangle: the straight edges between the corners' centres,
// and the circle of the radius (cut to fit) split into its quadrants, each
// moved to its own corner; a point on an axis belongs to both sides. The
// fill: the columns between the centres, and the disc split the same way, a
// point on its row axis standing for the rows between the centres.
Buffer round_rect_figure(const Op &op, bool fill) {
  Buffer b{};
  if (op.c == 0 || op.d == 0) return b;
  const int side = op.c < op.d ? op.c : op.d;
  const int r = op.e < (side - 1) / 2 ? op.e : (side - 1) / 2;
  const int left = op.a, right = op.a + op.c - 1, top = op.b, bottom = op.b + op.d - 1;
  const int cl = left + r, cr = right - r, ct = top + r, cb = bottom - r;
  const auto u = static_cast<uint8_t>(r);
  if (!fill) {
    row_run(b, top, cl, cr);
    row_run(b, bottom, cl, cr);
    column_run(b, left, ct, cb);
    column_run(b, right, ct, cb);
    for (auto [dx, dy] : centred([u] { LCDdrawcircle(128, 128, u, 1); })) {
      for (int cx : {cl, cr})
        for (int cy : {ct, cb})
          if ((dx <= 0 || cx == cr) && (dx >= 0 || cx == cl) && (dy <= 0 || cy == cb) &&
              (dy >= 0 || cy == ct))
            put(b, cx + dx, cy + dy);
    }
    return b;
  }
  for (int x = cl; x <= cr; x++) column_run(b, x, top, bottom);
  for (auto [dx, dy] : centred([u] { LCDfillcircle(128, 128, u, 1); })) {
    if (dx == 0) continue;
    const int x = dx > 0 ? cr + dx : cl + dx;
    if (dy == 0)
      column_run(b, x, ct, cb);
    else
      put(b, x, dy > 0 ? cb + dy : ct + dy);
  }
  return b;
}

// The filled triangle: every row from the leftmost to the rightmost pixel
// of the three lines between its vertices (which never cross 255).
Buffer fill_triangle_figure(const Op &op) {
  int left[256], right[256];
  for (int y = 0; y < 256; y++) left[y] = 256, right[y] = -1;
  const auto points = probe_points([&op] {
    LCDdrawline(op.a, op.b, op.c, op.d, 1);
    LCDdrawline(op.c, op.d, op.e, op.f, 1);
    LCDdrawline(op.e, op.f, op.a, op.b, 1);
  });
  for (auto [x, y] : points) {
    if (x < left[y]) left[y] = x;
    if (x > right[y]) right[y] = x;
  }
  Buffer b{};
  for (int y = 0; y < 256; y++) row_run(b, y, left[y], right[y]);
  return b;
}

// The filled ellipse with both radii below 128: every column of the outline
// (drawn around (128, 128), where it does not wrap) from its topmost to its
// bottommost pixel. With a larger radius its pieces meet modulo 256 and the
// figure is only checked to hold the outline (and, below, to keep to the
// reported box).
bool fill_ellipse_figure(const Op &op, Buffer &b) {
  b = Buffer{};
  const uint8_t rx = op.c, ry = op.d;
  if (rx >= 128 || ry >= 128) {
    const auto outline = probe_points([&] { LCDdrawellipse(op.a, op.b, op.c, op.d, 1); });
    for (auto [x, y] : outline) put(b, x, y);
    return false;
  }
  int reach[128];
  for (int &h : reach) h = -1;
  for (auto [dx, dy] : centred([=] { LCDdrawellipse(128, 128, rx, ry, 1); })) {
    const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    if (ay > reach[ax]) reach[ax] = ay;
  }
  for (int dx = 0; dx < 128; dx++)
    if (reach[dx] >= 0) {
      column_run(b, op.a + dx, op.b - reach[dx], op.b + reach[dx]);
      column_run(b, op.a - dx, op.b - reach[dx], op.b + reach[dx]);
    }
  return true;
}

// Whether the pixel (x, y) of the panel lies in the box from (x0, y0) by
// w, h pixels modulo 256.
bool in_box(int x, int y, int x0, int y0, int w, int h) {
  const bool column = w > 255 || static_cast<uint8_t>(x - x0) < w;
  return column && (h > 255 || static_cast<uint8_t>(y - y0) < h);
}

// The figure a shape drawn by runs set on a clear buffer is the one its
// rules give.
void check_figure(const Op &op, const Buffer &drawn) {
  Buffer want{};
  bool exact = true;
  switch (op.kind) {
    case kHLine:
      row_run(want, op.b, op.a, op.a + op.c - 1);
      break;
    case kVLine:
      column_run(want, op.a, op.b, op.b + op.c - 1);
      break;
    case kFillTriangle:
      want = fill_triangle_figure(op);
      break;
    case kRoundRect:
    case kFillRoundRect:
      want = round_rect_figure(op, op.kind == kFillRoundRect);
      break;
    case kFillEllipse:
      exact = fill_ellipse_figure(op, want);
      break;
    default:
      return;
  }
  if (exact) {
    if (drawn != want) fail("the figure is not the shape's pixels", op.kind);
    return;
  }
  for (size_t i = 0; i < kBytes; i++) {
    if ((want[i] & ~drawn[i]) != 0) fail("the fill misses its outline", op.kind);
    for (int bit = 0; bit < 8; bit++) {
      const int x = static_cast<int>(i % LCDWIDTH), y = static_cast<int>(i / LCDWIDTH) * 8 + bit;
      if ((drawn[i] >> bit & 1u) &&
          !in_box(x, y, op.a - op.c, op.b - op.d, 2 * op.c + 1, 2 * op.d + 1))
        fail("the fill leaves its box", op.kind);
    }
  }
}

// Draws op with colour `ink` (not 0) on a clear buffer and with colour 0 on a
// full one, from the same text state; the results must be complements.
// Returns the first: the operation's figure.
Buffer check_complement(const Op &op, pcd8544_text_state state) {
  const uint8_t ink = op.colour ? op.colour : 1;
  colour_checked = false;

  std::memset(pcd8544_buffer, 0x00, kBytes);
  if (is_text(op.kind)) state.textcolor = ink;
  pcd8544_probe_set_text_state(state);
  run(op, ink);
  const Buffer set = frame();
  auto after_set = pcd8544_probe_get_text_state();

  std::memset(pcd8544_buffer, 0xFF, kBytes);
  if (is_text(op.kind)) state.textcolor = 0;
  pcd8544_probe_set_text_state(state);
  run(op, 0);
  const Buffer cleared = frame();
  auto after_clear = pcd8544_probe_get_text_state();

  for (size_t i = 0; i < kBytes; i++) {
    if (set[i] != static_cast<uint8_t>(~cleared[i]))
      fail("colour 0 is not the complement", op.kind);
  }
  after_set.textcolor = after_clear.textcolor = 0;
  if (!same_state(after_set, after_clear)) fail("the cursor depends on the colour", op.kind);
  return set;
}

void check(const Op &op) {
  const pcd8544_text_state before = pcd8544_probe_get_text_state();
  const Buffer saved = frame();

  Buffer figure{};
  if (takes_colour(op.kind) || is_text(op.kind)) {
    figure = check_complement(op, before);
    std::memcpy(pcd8544_buffer, saved.data(), kBytes);
    pcd8544_probe_set_text_state(before);
  }

  shadow = saved;
  shadow_from_probe = !draws_runs(op.kind);
  if (!shadow_from_probe) {
    check_figure(op, figure);
    for (size_t i = 0; i < kBytes; i++)
      shadow[i] = op.colour ? static_cast<uint8_t>(shadow[i] | figure[i])
                            : static_cast<uint8_t>(shadow[i] & ~figure[i]);
  }
  extent_reports = 0;
  wrong_colour = false;
  colour_checked = takes_colour(op.kind);
  expected_colour = op.colour;
  if (op.kind == kClear) shadow.fill(0);
  if (op.kind == kCursor) LCDsetCursor(op.a, op.b);
  run(op, op.colour);
  colour_checked = false;
  shadow_from_probe = true;

  if (frame() != shadow) fail("the frame buffer changed outside the pixel writer's rules", op.kind);
  if (wrong_colour) fail("a pixel was written in the other colour", op.kind);
  if (reports_once(op.kind) && extent_reports != 1) fail("extent not reported once", op.kind);
  if (op.kind == kSetPixel && extent_reports != (on_panel(op.a, op.b) ? 1 : 0)) {
    fail("a pixel's extent report", op.kind);
  }
  if (op.kind == kGetPixel) {
    const uint8_t got = LCDgetPixel(op.a, op.b);
    const uint8_t want =
        on_panel(op.a, op.b) ? (shadow[op.a + (op.b / 8) * LCDWIDTH] >> (op.b % 8)) & 1u : 0;
    if (got != want) fail("LCDgetPixel disagrees with the buffer", op.kind);
  }
  const pcd8544_text_state after = pcd8544_probe_get_text_state();
  if (op.kind == kTextColor) {
    if ((after.textcolor != 0) != (op.colour != 0)) fail("LCDsetTextColor", op.kind);
  } else if (op.kind == kTextSize) {
    const int want = op.c < 1 ? 1 : op.c > 4 ? 4 : op.c;
    if (after.textsize != want) fail("LCDsetTextSize", op.kind);
  } else if (after.textsize != before.textsize || after.textcolor != before.textcolor) {
    fail("text size or colour changed", op.kind);
  }
  if (op.kind == kClear && (after.cursor_x != 0 || after.cursor_y != 0)) {
    fail("LCDclear left the cursor", op.kind);
  }
  if (op.kind == kCursor && (after.cursor_x != op.a || after.cursor_y != op.b)) {
    fail("LCDsetCursor", op.kind);
  }
  if (!is_text(op.kind) && op.kind != kClear && op.kind != kCursor &&
      (after.cursor_x != before.cursor_x || after.cursor_y != before.cursor_y)) {
    fail("a shape moved the text cursor", op.kind);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  pcd8544_probe_reset();
  pcd8544_probe_on_setpixel = on_setpixel;
  pcd8544_probe_on_extent = on_extent;
  // The text state as LCDInit leaves it, the cursor anywhere, then the
  // text size the input asks for (0 and above 4 included); the buffer
  // starts from whatever the input says.
  pcd8544_text_state state{};
  state.cursor_x = in.ConsumeIntegral<uint8_t>();
  state.cursor_y = in.ConsumeIntegral<uint8_t>();
  state.textsize = 1;
  state.textcolor = 1;
  pcd8544_probe_set_text_state(state);
  LCDsetTextSize(in.ConsumeIntegral<uint8_t>());
  const auto start = in.ConsumeBytes<uint8_t>(in.ConsumeBool() ? kBytes : 0);
  if (!start.empty()) std::memcpy(pcd8544_buffer, start.data(), start.size());

  for (int ops = 0; ops < 64 && in.remaining_bytes() > 0; ops++) check(read_op(in));
  pcd8544_probe_reset();
  return 0;
}
