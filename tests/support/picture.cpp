#include "picture.h"

#include <cstring>

#include "PCD8544.h"
#include "PCD8544_probe.h"

namespace pcd8544::test {
namespace {
PixelWrites *active_writes = nullptr;
ExtentReports *active_extents = nullptr;
}  // namespace

std::string picture(std::initializer_list<std::string_view> rows) {
  std::string out;
  for (auto row : rows) {
    out += row;
    out += '\n';
  }
  return out;
}

std::string buffer_picture(int x, int y, int w, int h, const uint8_t *buffer) {
  if (!buffer) buffer = pcd8544_buffer;
  std::string out;
  for (int row = y; row < y + h; row++) {
    for (int col = x; col < x + w; col++) {
      const bool dark = (buffer[col + (row / 8) * LCDWIDTH] >> (row % 8)) & 1;
      out += dark ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

void fill_buffer(uint8_t value) { std::memset(pcd8544_buffer, value, sizeof pcd8544_buffer); }

PixelWrites::PixelWrites() {
  active_writes = this;
  pcd8544_probe_on_setpixel = &PixelWrites::on_setpixel;
}

PixelWrites::~PixelWrites() {
  pcd8544_probe_on_setpixel = nullptr;
  active_writes = nullptr;
}

void PixelWrites::on_setpixel(uint8_t x, uint8_t y, uint8_t color) {
  if (active_writes) active_writes->writes_.push_back({x, y, color});
}

std::string PixelWrites::picture(int x, int y, int w, int h) const {
  std::vector<std::string> grid(static_cast<size_t>(h), std::string(static_cast<size_t>(w), ' '));
  for (const auto &wr : writes_) {
    if (wr.x < x || wr.x >= x + w || wr.y < y || wr.y >= y + h) continue;
    grid[static_cast<size_t>(wr.y - y)][static_cast<size_t>(wr.x - x)] = wr.color ? '#' : '.';
  }
  std::string out;
  for (const auto &row : grid) out += row + '\n';
  return out;
}

ExtentReports::ExtentReports() {
  active_extents = this;
  pcd8544_probe_on_extent = &ExtentReports::on_extent;
}

ExtentReports::~ExtentReports() {
  pcd8544_probe_on_extent = nullptr;
  active_extents = nullptr;
}

void ExtentReports::on_extent(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  if (active_extents) active_extents->reports_.push_back({a, b, c, d});
}

}  // namespace pcd8544::test
