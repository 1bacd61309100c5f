#include "png_file.h"

#include <png.h>

#include <cstring>

namespace pcd8544::test {

std::array<uint8_t, 3> RgbImage::at(int x, int y) const {
  const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

int RgbImage::brightness(int x, int y) const {
  const auto c = at(x, y);
  return c[0] + c[1] + c[2];
}

std::optional<RgbImage> read_png(const std::string &path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  RgbImage out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

}  // namespace pcd8544::test
