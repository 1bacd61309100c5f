// one_bit.cpp - scaling, threshold and dithering, the banded layout and the
// PBM writers.
#include "one_bit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace pcd8544::tools {

// One scale serves both sides, the smaller of the two ratios, so neither side leaves the box: 200
// x 100 in 84 x 48 has ratios 0.42 and 0.48 and becomes 84 x 42. Sides of 0 or less return early,
// before the divisions. The box sides must be at least 1, since std::clamp() needs its upper bound
// no lower than its lower one.
Size fit_size(int width, int height, int box_width, int box_height) {
  if (width <= 0 || height <= 0 || (width <= box_width && height <= box_height))
    return {width, height};
  const double scale =
      std::min(static_cast<double>(box_width) / width, static_cast<double>(box_height) / height);
  // The lower bound matters for thin pictures: 1000 x 2 in an 84 x 48 box scales by 0.084, and its
  // height of 0.168 would round to 0.
  return {std::clamp(static_cast<int>(std::lround(width * scale)), 1, box_width),
          std::clamp(static_cast<int>(std::lround(height * scale)), 1, box_height)};
}

namespace {

// A picture at a new size on a 0-255 scale, each new pixel the average of
// the area it covers: a row at a time, first along the row, then added into
// the one or two new rows that the old one overlaps. Holds the new picture
// and one row of it, never the old one.
class Resampler {
 public:
  // Works out once, for each new column, which old columns it covers and with what weight, so
  // add_row() only has to sum. white is a divisor and must not be 0.
  Resampler(int width, int height, uint32_t white, Size size)
      : height_(height),
        size_(size),
        to_255_(255.0 / white),
        columns_(static_cast<size_t>(size.width)),
        out_(static_cast<size_t>(size.width) * static_cast<size_t>(size.height)),
        row_(static_cast<size_t>(size.width)) {
    for (int o = 0; o < size.width; o++) {
      // The new column covers the old columns from x0 to x1. From 5 columns to 2, column 0 covers
      // 0 to 2.5 and takes old columns 0, 1 and 2 with weights 0.4, 0.4 and 0.2. The weights of
      // one new column add up to 1, which makes the sum an average.
      const double x0 = static_cast<double>(o) * width / size.width;
      const double x1 = static_cast<double>(o + 1) * width / size.width;
      for (int i = static_cast<int>(x0); i < width && i < x1; i++) {
        const double overlap = std::min(x1, i + 1.0) - std::max(x0, static_cast<double>(i));
        if (overlap > 0) columns_[static_cast<size_t>(o)].push_back({i, overlap / (x1 - x0)});
      }
    }
  }

  // Adds into running sums, so each old row must be given exactly once; a row given twice would
  // count twice, and a missing one would darken the result.
  void add_row(int y, const uint32_t *old_row) {
    for (size_t o = 0; o < row_.size(); o++) {
      double sum = 0;
      for (const Part &part : columns_[o]) sum += part.weight * old_row[part.from];
      row_[o] = sum * to_255_;
    }
    // The old row's extent is measured in new rows, so the overlap is already its weight and needs
    // no division. From 5 rows to 2, old row 2 spans 0.8 to 1.2 and gives 0.2 to new row 0 and 0.2
    // to new row 1.
    const double y0 = static_cast<double>(y) * size_.height / height_;
    const double y1 = static_cast<double>(y + 1) * size_.height / height_;
    for (int o = static_cast<int>(y0); o < size_.height && o < y1; o++) {
      const double overlap = std::min(y1, o + 1.0) - std::max(y0, static_cast<double>(o));
      if (overlap <= 0) continue;
      double *new_row = &out_[static_cast<size_t>(o) * row_.size()];
      for (size_t x = 0; x < row_.size(); x++) new_row[x] += overlap * row_[x];
    }
  }

  // These are finished averages only once every old row has been added.
  const std::vector<double> &levels() const { return out_; }

 private:
  struct Part {
    int from;  // old column
    double weight;
  };
  // The old height, while size_ is the new size; the old width is needed only to build columns_.
  int height_;
  Size size_;
  double to_255_;
  std::vector<std::vector<Part>> columns_;
  std::vector<double> out_;
  // Scratch for add_row(): the current old row, already at the new width and on the 0-255 scale.
  std::vector<double> row_;
};

std::vector<double> resample(const Picture &picture, Size size) {
  Resampler resampler(picture.width, picture.height, picture.white, size);
  for (int y = 0; y < picture.height; y++) {
    resampler.add_row(y,
                      &picture.light[static_cast<size_t>(y) * static_cast<size_t>(picture.width)]);
  }
  return resampler.levels();
}

// Floyd-Steinberg on whole numbers (1/256 of a level), so that every machine
// makes the same pattern; the error is shared out in full, the 1/16 part
// taking what the truncated others leave.
void dither(const std::vector<int32_t> &level, Image &image) {
  constexpr int32_t kWhite = 255 * 256, kCut = 128 * 256;
  const size_t w = static_cast<size_t>(image.width);
  // The error for pixel x is kept at index x + 1. The spare cell at each end takes what falls off
  // the left or right edge, so the loop needs no edge tests; those cells are never read and that
  // error is dropped.
  std::vector<int32_t> here(w + 2), below(w + 2);
  for (int y = 0; y < image.height; y++) {
    for (size_t x = 0; x < w; x++) {
      const int32_t value = level[static_cast<size_t>(y) * w + x] + here[x + 1];
      const bool ink = value < kCut;
      image.ink[static_cast<size_t>(y) * w + x] = ink;
      // The error is negative for a pixel made white, which darkens its neighbours. With e = 10
      // the truncated shares are 4, 1 and 3, and below right gets the remaining 2, so the total
      // stays 10.
      const int32_t e = value - (ink ? 0 : kWhite);
      const int32_t right = e * 7 / 16, below_left = e * 3 / 16, down = e * 5 / 16;
      here[x + 2] += right;
      below[x] += below_left;
      below[x + 1] += down;
      below[x + 2] += e - right - below_left - down;
    }
    // The errors gathered for the next row become the current ones. The used row must then be
    // cleared, or its old errors would be added again one row further down.
    std::swap(here, below);
    std::fill(below.begin(), below.end(), 0);
  }
}

// A scaled picture's levels as the 1-bit image.
Image from_levels(const std::vector<double> &level, Size size, const Conversion &conversion) {
  Image image(size.width, size.height);
  const size_t count = image.ink.size();
  if (!conversion.dither) {
    for (size_t n = 0; n < count; n++) image.ink[n] = level[n] < conversion.threshold;
  } else {
    std::vector<int32_t> whole(count);
    // Converts to the 1/256 steps that dither() counts in: level 127.5 becomes 32640, just under
    // its cut of 32768.
    for (size_t n = 0; n < count; n++) whole[n] = static_cast<int32_t>(std::lround(level[n] * 256));
    dither(whole, image);
  }
  // Flipped after dithering, so the inverted result is the exact complement of the normal one.
  if (conversion.invert) image.ink.flip();
  return image;
}

}  // namespace

Image to_one_bit(const Picture &picture, const Conversion &conversion) {
  const Size size =
      fit_size(picture.width, picture.height, conversion.box_width, conversion.box_height);
  if (size.width != picture.width || size.height != picture.height) {
    return from_levels(resample(picture, size), size, conversion);
  }
  Image image(size.width, size.height);
  const size_t count = image.ink.size();
  if (!conversion.dither) {
    // Exact, on the file's own scale: light / white * 255 < threshold.
    for (size_t n = 0; n < count; n++) {
      // Multiplied out on both sides to avoid rounding, and in 64 bits because a 32-bit light
      // times 255 may not fit in 32. With white 15 and threshold 128, light 7 gives 1785 < 1920
      // and is ink; light 8 gives 2040 and is not.
      image.ink[n] = static_cast<uint64_t>(picture.light[n]) * 255 <
                     static_cast<uint64_t>(conversion.threshold) * picture.white;
    }
  } else {
    std::vector<int32_t> level(count);
    // Multiplying before dividing keeps the fraction: with white 15, light 7 becomes 30464,
    // whereas dividing first would give 0.
    for (size_t n = 0; n < count; n++)
      level[n] = static_cast<int32_t>(static_cast<uint64_t>(picture.light[n]) * (255 * 256) /
                                      picture.white);
    dither(level, image);
  }
  if (conversion.invert) image.ink.flip();
  return image;
}

namespace {

// to_one_bit() as the rows come: a picture that fits the box is kept (it is
// no bigger than the result), one to be scaled goes straight into the
// resampler.
class RowConverter : public LightRows {
 public:
  // Needs begin() first, then row() for the rows, and only then result().
  explicit RowConverter(const Conversion &conversion) : conversion_(conversion) {}
  void begin(int width, int height, uint32_t white) override {
    size_ = fit_size(width, height, conversion_.box_width, conversion_.box_height);
    picture_.width = width;
    picture_.height = height;
    picture_.white = white;
    // The resampler can be built only now that the size is known. Whether it exists is what tells
    // row() and result() which of the two ways this picture takes.
    if (size_.width != width || size_.height != height) {
      resampler_.emplace(width, height, white, size_);
    } else {
      picture_.light.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
  }
  // light must hold one value per column of the old picture; they are summed or copied before the
  // call returns, so the pointer is not kept.
  void row(int y, const uint32_t *light) override {
    if (resampler_) {
      resampler_->add_row(y, light);
    } else {
      std::copy(light, light + picture_.width,
                picture_.light.begin() + static_cast<ptrdiff_t>(y) * picture_.width);
    }
  }
  // An unscaled picture goes through to_one_bit(), which finds that it fits the box and uses the
  // exact integer test. For a scaled one picture_.light is empty, so only the resampler's levels
  // can be used.
  Image result() const {
    return resampler_ ? from_levels(resampler_->levels(), size_, conversion_)
                      : to_one_bit(picture_, conversion_);
  }
  Size original() const { return {picture_.width, picture_.height}; }

 private:
  Conversion conversion_;
  Size size_;
  Picture picture_;  // its size, and its pixels when it is not scaled
  std::optional<Resampler> resampler_;
};

}  // namespace

std::optional<Image> convert_picture(std::string_view bytes, const Conversion &conversion,
                                     std::string &error, Size *original, const ReadLimits &limits) {
  RowConverter converter(conversion);
  if (!decode_picture_rows(bytes, converter, error, limits)) return std::nullopt;
  // Reached only on success, so a failed read leaves *original untouched.
  if (original) *original = converter.original();
  return converter.result();
}

// With the picture's own size as the box, fit_size() changes nothing and each pixel is decided by
// the threshold alone. Unlike convert_picture(), this holds the whole picture.
std::optional<Image> decode_image(std::string_view bytes, std::string &error, PngRules rules) {
  const auto picture = decode_picture(bytes, error);
  if (!picture) return std::nullopt;
  return to_one_bit(
      *picture,
      {.box_width = picture->width, .box_height = picture->height, .threshold = rules.threshold});
}

std::optional<Image> load_image(const std::string &path, std::string &error, PngRules rules) {
  std::string bytes;
  if (!read_file(path, bytes, error)) return std::nullopt;
  return decode_image(bytes, error, rules);
}

// A comment must be a single line: text after a '\n' inside it would lack the "# " and be read as
// picture data. In PBM 1 is black, so ink is written without inversion.
std::string encode_pbm_plain(const Image &image, const std::vector<std::string> &comments) {
  std::string out = "P1\n";
  for (const auto &line : comments) {
    out += "# ";
    out += line;
    out += '\n';
  }
  out += std::to_string(image.width);
  out += ' ';
  out += std::to_string(image.height);
  out += '\n';
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) out += image.at(x, y) ? '1' : '0';
    out += '\n';
  }
  return out;
}

std::string encode_pbm_raw(const Image &image) {
  std::string out = "P4\n";
  out += std::to_string(image.width);
  out += ' ';
  out += std::to_string(image.height);
  out += '\n';
  // Raw PBM starts each row on a new byte: 84 pixels take 11 bytes, and the last 4 bits stay 0.
  const size_t row_bytes = static_cast<size_t>((image.width + 7) / 8);
  for (int y = 0; y < image.height; y++) {
    std::string row(row_bytes, '\0');
    for (int x = 0; x < image.width; x++) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (image.at(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    out += row;
  }
  return out;
}

std::vector<uint8_t> to_banded(const Image &image) {
  std::vector<uint8_t> bytes(banded_size(image.width, image.height));
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) {
      if (image.at(x, y)) {
        // At width 84, pixel (3, 10) lies in bank 1 and sets bit 2 of byte 3 + 84 = 87.
        bytes[static_cast<size_t>(x + (y / 8) * image.width)] |=
            static_cast<uint8_t>(1u << (y % 8));
      }
    }
  }
  return bytes;
}

// Undoes to_banded() when given the same width and height. bytes must hold at least
// banded_size(width, height) entries, as the indexing relies on it.
Image from_banded(std::span<const uint8_t> bytes, int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      image.set(x, y, (bytes[static_cast<size_t>(x + (y / 8) * width)] >> (y % 8)) & 1u);
    }
  }
  return image;
}

}  // namespace pcd8544::tools
