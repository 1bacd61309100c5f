// render.cpp - pictures of the glass: ASCII art for tests, Unicode half
// blocks for a terminal, PNG for documents.
#include <png.h>

#include <cstring>
#include <vector>

#include "pcd8544_emulator.h"

namespace pcd8544::emu {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

// A green-backlit panel: light pixels let the backlight through, dark ones
// look grey-blue. Sheets set frames apart with the dark grey of a bezel.
constexpr Rgb kBacklight{0x9C, 0xC8, 0x6A};
constexpr Rgb kDarkPixel{0x2E, 0x3A, 0x4C};
constexpr Rgb kBezel{0x30, 0x30, 0x30};

// From a to b by amount/255.
Rgb blend(Rgb a, Rgb b, int amount) {
  auto mix = [amount](uint8_t from, uint8_t to) {
    return static_cast<uint8_t>(from + (to - from) * amount / 255);
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

constexpr int kMaxScale = 64;

// An RGB image being put together for libpng.
struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;

  Canvas(int w, int h, Rgb fill) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {
    for (size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] = fill.r;
      rgb[i + 1] = fill.g;
      rgb[i + 2] = fill.b;
    }
  }

  void put(int x, int y, Rgb c) {
    uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
};

// Paints one glass with its top-left corner at (left, top), dark pixels as
// dark as its ink, light ones as its haze. From scale 4 up, a dark pixel has
// a one-pixel seam on its right and bottom, half way to a light pixel, as
// the gaps between the segments of a real panel show.
void paint(Canvas &canvas, const Glass &glass, int left, int top, int scale) {
  const Rgb light = blend(kBacklight, kDarkPixel, glass.haze);
  const Rgb dark_pixel = blend(kBacklight, kDarkPixel, glass.ink);
  const Rgb seam_colour = blend(dark_pixel, light, 128);
  const int seam = scale >= 4 ? 1 : 0;
  for (int y = 0; y < kHeight * scale; y++) {
    for (int x = 0; x < kWidth * scale; x++) {
      const bool dark = glass.dark[(y / scale) * kWidth + x / scale];
      const bool in_seam = x % scale >= scale - seam || y % scale >= scale - seam;
      canvas.put(left + x, top + y, !dark ? light : in_seam ? seam_colour : dark_pixel);
    }
  }
}

bool fail(std::string *error, const std::string &text) {
  if (error) *error = text;
  return false;
}

bool save(const Canvas &canvas, const std::string &path, std::string *error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(canvas.width);
  image.height = static_cast<png_uint_32>(canvas.height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, canvas.rgb.data(), 0, nullptr)) {
    const std::string why = image.message[0] ? image.message : "unknown libpng error";
    png_image_free(&image);
    return fail(error, "cannot write PNG '" + path + "': " + why);
  }
  return true;
}

bool check_scale(int scale, std::string *error) {
  if (scale >= 1 && scale <= kMaxScale) return true;
  return fail(error, "PNG scale must be 1 to " + std::to_string(kMaxScale) + ", not " +
                         std::to_string(scale));
}

}  // namespace

Glass glass(const Controller &panel) {
  Glass g;
  g.lit = panel.glass_lit();
  g.ink = panel.glass_ink();
  g.haze = panel.glass_haze();
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) g.dark[y * kWidth + x] = panel.glass_pixel(x, y);
  }
  return g;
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

std::string render_unicode(const Controller &panel) {
  // Index: upper pixel dark + 2 * lower pixel dark.
  static const char *const kCells[4] = {" ", "\u2580", "\u2584", "\u2588"};
  std::string rule;
  for (int x = 0; x < kWidth; x++) rule += "\u2500";

  std::string text = "\u250C" + rule + "\u2510\n";
  for (int y = 0; y < kHeight; y += 2) {
    text += "\u2502";
    for (int x = 0; x < kWidth; x++) {
      text += kCells[(panel.glass_pixel(x, y) ? 1 : 0) + (panel.glass_pixel(x, y + 1) ? 2 : 0)];
    }
    text += "\u2502\n";
  }
  text += "\u2514" + rule + "\u2518\n";
  return text;
}

bool write_png(const Controller &panel, const std::string &path, int scale, std::string *error) {
  if (!check_scale(scale, error)) return false;
  Canvas canvas(kWidth * scale, kHeight * scale, kBacklight);
  paint(canvas, glass(panel), 0, 0, scale);
  return save(canvas, path, error);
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
  const int cell_w = kWidth * scale, cell_h = kHeight * scale;
  const long long width = gap + static_cast<long long>(columns) * (cell_w + gap);
  const long long height = gap + static_cast<long long>(rows) * (cell_h + gap);
  // libpng and memory both have their limits; a sheet this big is a mistake.
  if (width * height > (1LL << 28)) {
    return fail(error, "PNG sheet '" + path + "' would be too large (" + std::to_string(count) +
                           " frames at scale " + std::to_string(scale) + ")");
  }
  Canvas canvas(static_cast<int>(width), static_cast<int>(height), kBezel);
  for (int i = 0; i < count; i++) {
    paint(canvas, frames[i], gap + (i % columns) * (cell_w + gap),
          gap + (i / columns) * (cell_h + gap), scale);
  }
  return save(canvas, path, error);
}

}  // namespace pcd8544::emu
