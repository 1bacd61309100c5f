// Fuzz target for the image readers behind img2bitmap: PNG, PBM/PGM/PPM and
// the C table that --to-pbm reads back. Every input goes to both the picture
// reader and the table parser; what they accept must hold together:
// - a picture has the size it claims, within the limits, every pixel between
//   black and white, and converts (scaled, thresholded, dithered) to a 1-bit
//   image of the size fit_size() gives, which survives the banded layout;
// - a table has exactly the bytes its size needs and, written out again by
//   format_table(), reads back the same.
// Any failure must come with a message of one line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bitmap_image.h"

using namespace pcd8544::tools;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_error(const std::string &error) {
  check(!error.empty() && error.find('\n') == std::string::npos);
}

// A lower pixel limit than the tool's keeps each run quick; the checks
// before allocation are the same.
constexpr size_t kFuzzPixels = size_t{1} << 20;

void pictures(std::string_view bytes) {
  std::string error;
  const auto picture = decode_picture(bytes, error, {.max_pixels = kFuzzPixels});
  if (!picture) {
    check_error(error);
    return;
  }
  check(picture->width >= 0 && picture->height >= 0 && picture->width <= kMaxImageSide &&
        picture->height <= kMaxImageSide && picture->white > 0);
  check(picture->light.size() ==
        static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height));
  for (uint32_t v : picture->light) check(v <= picture->white);
  if (picture->width == 0 || picture->height == 0) return;

  // The box and the rules from the input's last byte, so that the fuzzer
  // steers them too.
  const uint8_t knob = bytes.empty() ? 0 : static_cast<uint8_t>(bytes.back());
  Conversion conversion;
  conversion.box_width = 1 + knob % 84;
  conversion.box_height = 1 + (knob / 4) % 48;
  conversion.threshold = 1 + knob;
  conversion.dither = knob & 1;
  conversion.invert = knob & 2;
  const Image image = to_one_bit(*picture, conversion);
  const Size size =
      fit_size(picture->width, picture->height, conversion.box_width, conversion.box_height);
  check(image.width == size.width && image.height == size.height);
  check(size.width >= 1 && size.height >= 1);
  check((size.width <= conversion.box_width && size.height <= conversion.box_height) ||
        (size.width == picture->width && size.height == picture->height));
  check(image.ink.size() == static_cast<size_t>(image.width) * image.height);
  check(from_banded(to_banded(image), image.width, image.height) == image);
  // Read a row at a time, the same picture.
  Size original;
  const auto streamed =
      convert_picture(bytes, conversion, error, &original, {.max_pixels = kFuzzPixels});
  check(streamed && *streamed == image && original == Size{picture->width, picture->height});
}

void tables(std::string_view bytes) {
  std::string error;
  const auto table = parse_table(bytes, error);
  if (!table) {
    check_error(error);
    return;
  }
  check(table->bytes.size() == banded_size(table->width, table->height));
  check(!table->name.empty());
  if (table->width < 1 || table->height < 1 || table->width > 255 || table->height > 255) return;
  const Image image = from_banded(table->bytes, table->width, table->height);
  const std::string source = format_table(table->name, image);
  const auto again = parse_table(source, error);
  check(again && again->name == table->name && again->width == table->width &&
        again->height == table->height);
  check(from_banded(again->bytes, again->width, again->height) == image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  pictures(bytes);
  tables(bytes);
  return 0;
}
