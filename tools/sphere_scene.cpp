// sphere_scene - draws the colour picture that docs/bitmaps.md turns into a
// panel bitmap: a shaded red sphere with its shadow on a green floor under a
// blue sky, 512 x 512, RGB. Made here rather than taken from anywhere, so the
// docs need no picture of unknown origin.
//   sphere_scene OUT.png
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 512;

struct Vec {
  double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unit(Vec a) { return a * (1 / std::sqrt(dot(a, a))); }

uint8_t channel(double v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sphere_scene OUT.png\n");
    return 2;
  }
  const Vec light = unit({-0.55, 0.65, 0.55});  // up, left and towards the viewer
  const double cx = 280, cy = 230, radius = 150, horizon = 330;
  std::vector<uint8_t> rgb;
  rgb.reserve(kSide * kSide * 3);
  for (int py = 0; py < kSide; py++) {
    for (int px = 0; px < kSide; px++) {
      double r, g, b;
      const double dx = (px - cx) / radius, dy = (cy - py) / radius;
      if (dx * dx + dy * dy <= 1) {
        // The sphere: diffuse orange-red with a white highlight.
        const Vec n{dx, dy, std::sqrt(1 - dx * dx - dy * dy)};
        const double diffuse = std::max(0.0, dot(n, light));
        const Vec reflected = n * (2 * dot(n, light)) - light;
        const double specular = std::pow(std::max(0.0, reflected.z), 30);
        r = 0.06 + 1.00 * diffuse + specular;
        g = 0.03 + 0.55 * diffuse + specular;
        b = 0.02 + 0.30 * diffuse + specular;
      } else if (py < horizon) {
        // The sky: blue above, pale at the horizon.
        const double t = py / horizon;
        r = 0.45 + 0.5 * t;
        g = 0.65 + 0.33 * t;
        b = 0.95 + 0.05 * t;
      } else {
        // The floor: green, lighter far away, with the sphere's soft shadow
        // (an ellipse below and right of it, away from the light).
        const double t = (py - horizon) / (kSide - horizon);
        const double sx = (px - (cx + 90)) / 190.0, sy = (py - (horizon + 110)) / 55.0;
        const double shade = 1 - 0.6 * std::exp(-(sx * sx + sy * sy) * 1.5);
        r = (0.45 + 0.1 * t) * shade;
        g = (0.80 + 0.15 * t) * shade;
        b = (0.35 + 0.1 * t) * shade;
      }
      rgb.insert(rgb.end(), {channel(r), channel(g), channel(b)});
    }
  }

  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = kSide;
  png.height = kSide;
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, argv[1], 0, rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "sphere_scene: %s: %s\n", argv[1], png.message);
    return 1;
  }
  return 0;
}
