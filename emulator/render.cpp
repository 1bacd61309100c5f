// render.cpp - pictures of the glass: ASCII art for tests, Unicode half
// blocks and Braille for a terminal, PNG for documents.
#include <string>
#include <vector>

#include "capture.h"
#include "pcd8544_emulator.h"

namespace pcd8544::emu {
namespace {

constexpr int kMaxScale = 64;

bool fail(std::string *error, const std::string &text) {
  if (error) *error = text;
  return false;
}

bool check_scale(int scale, std::string *error) {
  if (scale >= 1 && scale <= kMaxScale) return true;
  return fail(error, "PNG scale must be 1 to " + std::to_string(kMaxScale) + ", not " +
                         std::to_string(scale));
}

// The frame around a picture w cells wide.
void append_rule(std::string &out, const char *left, const char *right, int w) {
  out += left;
  for (int x = 0; x < w; x++) out += "\u2500";
  out += right;
  out += '\n';
}

}  // namespace

Glass glass(const Controller &panel) {
  Glass g;
  capture_glass(panel, g);
  return g;
}

void capture_glass(const Controller &panel, Glass &g) {
  g.lit = panel.glass_lit();
  g.ink = panel.glass_ink();
  g.haze = panel.glass_haze();
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) g.dark[y * kWidth + x] = panel.glass_pixel(x, y);
  }
}

std::string render_ascii(const Controller &panel, char dark, char light) {
  std::string text;
  text.reserve((kWidth + 1) * kHeight);
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) text += panel.glass_pixel(x, y) ? dark : light;
    text += '\n';
  }
  return text;
}

void append_half_blocks(const Controller &panel, std::string &out) {
  // Index: upper pixel dark + 2 * lower pixel dark.
  static const char *const kCells[4] = {" ", "\u2580", "\u2584", "\u2588"};
  append_rule(out, "\u250C", "\u2510", kWidth);
  for (int y = 0; y < kHeight; y += 2) {
    out += "\u2502";
    for (int x = 0; x < kWidth; x++) {
      out += kCells[(panel.glass_pixel(x, y) ? 1 : 0) + (panel.glass_pixel(x, y + 1) ? 2 : 0)];
    }
    out += "\u2502\n";
  }
  append_rule(out, "\u2514", "\u2518", kWidth);
}

void append_braille(const Controller &panel, std::string &out) {
  // Braille dots of a cell, by pixel (column dx, row dy) within it.
  static constexpr uint8_t kDot[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  append_rule(out, "\u250C", "\u2510", kBrailleWidth);
  for (int y = 0; y < kHeight; y += 4) {
    out += "\u2502";
    for (int x = 0; x < kWidth; x += 2) {
      unsigned bits = 0;
      for (int dy = 0; dy < 4; dy++) {
        for (int dx = 0; dx < 2; dx++) {
          if (panel.glass_pixel(x + dx, y + dy)) bits |= kDot[dy][dx];
        }
      }
      // U+2800 + bits, in UTF-8.
      const char cell[4] = {'\xE2', static_cast<char>(0xA0 | (bits >> 6)),
                            static_cast<char>(0x80 | (bits & 0x3F)), '\0'};
      out += cell;
    }
    out += "\u2502\n";
  }
  append_rule(out, "\u2514", "\u2518", kBrailleWidth);
}

std::string render_unicode(const Controller &panel) {
  std::string text;
  append_half_blocks(panel, text);
  return text;
}

std::string render_braille(const Controller &panel) {
  std::string text;
  append_braille(panel, text);
  return text;
}

bool write_png(const Controller &panel, const std::string &path, int scale, std::string *error) {
  if (!check_scale(scale, error)) return false;
  const Glass g = glass(panel);
  GlassRows rows(&g, 1, 1, scale, false);
  PngEncoder encoder;
  return encoder.write(path.c_str(), rows.width(), rows.height(), rows, error);
}

bool write_png_sheet(const std::vector<Glass> &frames, const std::string &path, int columns,
                     int scale, std::string *error) {
  if (!check_scale(scale, error)) return false;
  if (frames.empty()) return fail(error, "no frames for the PNG sheet '" + path + "'");
  if (columns < 1) return fail(error, "a PNG sheet needs at least one column");
  const int count = static_cast<int>(frames.size());
  if (columns > count) columns = count;
  const int rows = (count + columns - 1) / columns;
  const int gap = 2 * scale;
  const long long width = gap + static_cast<long long>(columns) * (kWidth * scale + gap);
  const long long height = gap + static_cast<long long>(rows) * (kHeight * scale + gap);
  // libpng and memory both have their limits; a sheet this big is a mistake.
  if (width * height > kMaxSheetPixels) {
    return fail(error, "PNG sheet '" + path + "' would be too large (" + std::to_string(count) +
                           " frames at scale " + std::to_string(scale) + ")");
  }
  GlassRows sheet(frames.data(), count, columns, scale, true);
  PngEncoder encoder;
  return encoder.write(path.c_str(), sheet.width(), sheet.height(), sheet, error);
}

}  // namespace pcd8544::emu
