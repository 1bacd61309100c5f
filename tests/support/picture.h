// picture.h - ASCII-art pictures of the frame buffer, for tests.
//
// Two kinds of picture:
//   buffer_picture()  what the frame buffer holds: '#' dark, '.' light;
//   PixelWrites       what a drawing call wrote, pixel by pixel: '#' written
//                     dark, '.' written light, ' ' never touched. This catches
//                     a shape that writes pixels it should not, even in the
//                     background colour.
#ifndef PCD8544_TESTS_PICTURE_H
#define PCD8544_TESTS_PICTURE_H

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pcd8544::test {

// Rows joined by '\n', each row ended by '\n': the form every picture here
// takes, so that a failing comparison prints as a picture.
std::string picture(std::initializer_list<std::string_view> rows);

// The region (x, y, w, h) of a banded 84-wide buffer (the frame buffer by
// default) as a picture.
std::string buffer_picture(int x = 0, int y = 0, int w = 84, int h = 48,
                           const uint8_t *buffer = nullptr);

// Fills the frame buffer with one byte value (0x00 clear, 0xFF all dark).
void fill_buffer(uint8_t value);

// Records every my_setpixel() call while it lives.
class PixelWrites {
 public:
  struct Write {
    uint8_t x, y, color;
    bool operator==(const Write &) const = default;
  };
  PixelWrites();
  ~PixelWrites();
  PixelWrites(const PixelWrites &) = delete;
  PixelWrites &operator=(const PixelWrites &) = delete;

  const std::vector<Write> &writes() const { return writes_; }
  // The region as a three-state picture of the last write to each pixel.
  std::string picture(int x = 0, int y = 0, int w = 84, int h = 48) const;
  void clear() { writes_.clear(); }

 private:
  static void on_setpixel(uint8_t x, uint8_t y, uint8_t color);
  std::vector<Write> writes_;
};

// Records every updateBoundingBox() report while it lives.
class ExtentReports {
 public:
  ExtentReports();
  ~ExtentReports();
  ExtentReports(const ExtentReports &) = delete;
  ExtentReports &operator=(const ExtentReports &) = delete;

  const std::vector<std::array<uint8_t, 4>> &reports() const { return reports_; }

 private:
  static void on_extent(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
  std::vector<std::array<uint8_t, 4>> reports_;
};

}  // namespace pcd8544::test

#endif
