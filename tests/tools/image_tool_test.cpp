// The image tool: PNG and PBM/PGM/PPM in, scaled, thresholded or dithered,
// banded tables out and back, and its errors. The command-line cases run the
// real img2bitmap binary.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap_image.h"
#include "temp_folder.h"

namespace pcd8544::tools {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// '#' is ink.
Image image_of(std::initializer_list<std::string_view> rows) {
  // The first row sets the width, so later rows must be at least as long: a shorter one would be
  // indexed past its end, and a longer one loses its tail. The list needs at least one row,
  // because begin() is dereferenced before the loop.
  Image image(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()));
  int y = 0;
  for (auto row : rows) {
    for (int x = 0; x < image.width; x++) image.set(x, y, row[static_cast<size_t>(x)] == '#');
    y++;
  }
  return image;
}

// The image as rows of '#' and '.', so that a failure prints a picture.
std::string picture_of(const Image &image) {
  // A newline follows each row, the last one included, so the expected strings in the tests end in
  // "\n" too.
  std::string out;
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) out += image.at(x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

// A failed decode becomes a text that no picture can equal. The comparison then fails and prints
// it instead of dereferencing an empty optional.
std::string picture_of(const std::optional<Image> &image) {
  return image ? picture_of(*image) : "(no image)\n";
}

// A PNG in memory, from 8-bit samples in libpng's simplified formats.
std::string encode_png(int width, int height, png_uint_32 format, const std::vector<uint8_t> &px) {
  // libpng wants the png_image zeroed and its version set before the first call; it rejects a
  // structure whose version does not match.
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = format;
  png_alloc_size_t size = 0;
  // The first of two passes: this one measures how many bytes the PNG takes, the next writes them
  // into a string of that size. It is a macro that takes the structure and the size by name, hence
  // no address operators. The stride of 0 means rows packed without gaps.
  EXPECT_TRUE(png_image_write_get_memory_size(png, size, 0, px.data(), 0, nullptr));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, px.data(), 0, nullptr))
      << png.message;
  // The write stores in size the bytes it really produced, and the string is cut to that count so
  // that no padding follows the PNG.
  out.resize(size);
  return out;
}

// The image as a grey PNG: ink black, the rest white.
std::string encode_png(const Image &image) {
  // Ink becomes 0 and blank 255, the two ends of the scale, so the decoder gets the same ink back
  // at any threshold from 1 to 255.
  std::vector<uint8_t> grey;
  for (bool ink : image.ink) grey.push_back(ink ? 0 : 255);
  return encode_png(image.width, image.height, PNG_FORMAT_GRAY, grey);
}

// libpng's write callback for a PNG in memory: the std::string given as
// the writer's io pointer takes the bytes.
void append_png_bytes(png_structp png, png_bytep data, png_size_t size) {
  // libpng hands over the file in pieces, and appending keeps their order. The string must outlive
  // the writer; write_png and wide_png both keep it as a local declared before the writer.
  static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<char *>(data), size);
}

// A PNG in memory through libpng's full writer, for the colour types and bit
// depths the simplified one does not make. samples: each pixel's channels
// (grey, grey + alpha, RGB, RGBA or a palette index), row after row, at the
// depth given.
struct PngLayout {
  // One of libpng's PNG_COLOR_TYPE_ values. It also fixes how many entries of samples make up a
  // pixel, from 1 for grey or a palette index to 4 for RGBA.
  int color_type;
  int depth;
  // Must hold width * height * channels values, each within the depth: write_png indexes it
  // without a check, and a value too wide for its depth would spill into the neighbouring sample's
  // bits.
  std::vector<uint16_t> samples;
  std::vector<png_color> palette = {};
  // Entry n is the alpha of palette entry n. The list may be shorter than the palette; PNG treats
  // the entries beyond it as opaque.
  std::vector<uint8_t> palette_alpha = {};
  bool interlaced = false;
  double gamma = 0;   // a gAMA chunk with this file gamma, 0 for none
  bool srgb = false;  // an sRGB chunk
};

// Packs the samples into rows as PNG stores them, then sends header, colour chunks, pixels and end
// through libpng into a string. A libpng error is recorded as a test failure and gives an empty
// string.
std::string write_png(int width, int height, const PngLayout &layout) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A palette pixel has a single channel, its index, which is why it falls to the last branch with
  // 1.
  const int channels = layout.color_type == PNG_COLOR_TYPE_GRAY         ? 1
                       : layout.color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : layout.color_type == PNG_COLOR_TYPE_RGB        ? 3
                       : layout.color_type == PNG_COLOR_TYPE_RGBA       ? 4
                                                                        : 1;
  // Rounds a row up to whole bytes, since each PNG row starts on a byte boundary. Seven 4-bit
  // samples are 28 bits, and (28 + 7) / 8 gives 4 bytes.
  const size_t row_bytes = (static_cast<size_t>(width) * channels * layout.depth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height),
                                          std::vector<png_byte>(row_bytes));
  for (int y = 0; y < height; y++) {
    for (int n = 0; n < width * channels; n++) {
      const uint16_t v = layout.samples[static_cast<size_t>(y * width * channels + n)];
      auto &row = rows[static_cast<size_t>(y)];
      // PNG stores 16-bit samples high byte first, so the two halves are written explicitly and
      // the result does not depend on the machine's byte order.
      if (layout.depth == 16) {
        row[2 * n] = static_cast<png_byte>(v >> 8);
        row[2 * n + 1] = static_cast<png_byte>(v & 255);
      } else {
        // Samples below 8 bits fill a byte from its high end. At depth 2, sample 1 starts at bit 2
        // and shifts left by 8 - 2 - 2 = 4, so a value of 3 lands as 0x30. At depth 8 the shift is
        // 0.
        const int bit = n * layout.depth;
        // The bits are OR-ed in, which relies on the rows having been created full of zeros.
        row[bit / 8] |= static_cast<png_byte>(v << (8 - layout.depth - bit % 8));
      }
    }
  }
  // png_write_image takes one pointer per row and goes over them once per interlace pass, so the
  // rows must stay in place until it returns.
  std::vector<png_bytep> pointers;
  for (auto &row : rows) pointers.push_back(row.data());
  // libpng reports an error by jumping back here. The vectors and the output string are built
  // before this point and no object with a destructor is created after it, so the jump skips no
  // cleanup and the return destroys them as usual.
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not write the test image";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append_png_bytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               layout.depth, layout.color_type,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PNG requires a palette for the palette colour type, and the transparency below refers to its
  // entries, so the palette is set first.
  if (!layout.palette.empty()) {
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  }
  if (!layout.palette_alpha.empty()) {
    png_set_tRNS(png, info, layout.palette_alpha.data(),
                 static_cast<int>(layout.palette_alpha.size()), nullptr);
  }
  // The gamma and sRGB settings must come before png_write_info, which writes the chunks that
  // precede the pixels.
  if (layout.gamma > 0) png_set_gAMA(png, info, layout.gamma);
  if (layout.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Each pixel's lightness on a 0-255 scale, rounded.
std::vector<int> levels_of(const Picture &picture) {
  // White differs between pictures, so a sample means something only relative to it: 32768 against
  // a white of 65535 is 127.502, which rounds to 128. The product is taken in double because a
  // light value of 65535000 times 255 would not fit 32 bits.
  std::vector<int> out;
  for (uint32_t v : picture.light)
    out.push_back(static_cast<int>(std::lround(v * 255.0 / picture.white)));
  return out;
}

// A picture from levels on a 0-255 scale.
Picture picture_from_levels(int width, int height, const std::vector<int> &levels) {
  // With white at 255 the levels are stored as they stand. An empty list is allowed when the
  // caller appends the samples itself, as the dithering test does; otherwise there must be width *
  // height of them, row after row.
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.white = 255;
  for (int v : levels) picture.light.push_back(static_cast<uint32_t>(v));
  return picture;
}

// 13 x 11: neither size a multiple of 8, no symmetry to hide a flipped axis.
const Image kSample = image_of({
    "#............",
    "##..........#",
    "#.#........#.",
    "#..#......#..",
    "#...#....#...",
    "#....####....",
    "#............",
    "#############",
    ".............",
    "#.#.#.#.#.#.#",
    "..........###",
});

// Twelve rows take two banks of three column bytes. Column 0 has ink in rows 0 and 7, so its first
// byte is 0x01 + 0x80 = 0x81. Row 11 is bit 3 of the second bank, which gives the 0x08 in columns
// 1 and 2.
TEST(BandedLayout, PacksEightRowsPerColumnByteBitZeroOnTop) {
  const Image image = image_of({
      "#..",
      ".#.",
      "..#",
      "...",
      "...",
      "...",
      "...",
      "###",
      "#..",
      "...",
      "...",
      ".##",
  });
  EXPECT_EQ(to_banded(image), (std::vector<uint8_t>{0x81, 0x82, 0x84, 0x01, 0x08, 0x08}));
  // Bits below the last row are not part of the picture.
  const std::vector<uint8_t> noisy = {0x81, 0x82, 0x84, 0xf1, 0x78, 0x88};
  // The second bank holds just rows 8 to 11, its low four bits. 0xf1, 0x78 and 0x88 reduce to
  // 0x01, 0x08 and 0x08, the clean bytes above, so the same picture must come back.
  EXPECT_EQ(picture_of(from_banded(noisy, 3, 12)), picture_of(image));
}

TEST(DecodeImage, ReadsPlainAndRawPbmAndPng) {
  const Image expected = image_of({
      "#.#",
      ".#.",
  });
  // In PBM a 1 is ink. The raw rows use the top three bits of a byte each: 0xa0 starts with 101
  // and 0x40 with 010. The PNG cases say the same with black for ink.
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"P1", "P1\n3 2\n1 0 1\n0 1 0\n"},
      {"P1, comments and packed digits", "P1 # a comment\n# another\n3\n2\n101010"},
      {"P4, rows padded to whole bytes", std::string("P4\n3 2\n\xa0\x40", 9)},
      {"PNG, grey", encode_png(expected)},
      {"PNG, RGBA", encode_png(3, 2, PNG_FORMAT_RGBA,
                               {0,   0,   0,   255, 255, 255, 255, 255, 0,   0,   0,   255,  //
                                255, 255, 255, 255, 0,   0,   0,   255, 255, 255, 255, 255})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(picture_of(decode_image(c.bytes, error)), picture_of(expected)) << error;
  }
}

// A PNG pixel is ink when at least half opaque and darker than the threshold.
TEST(DecodeImage, PngInkIsOpaqueAndDarkerThanTheThreshold) {
  // Values sit on both sides of the default threshold of 128. Blended over white, black at alpha
  // 128 gives 127 and is ink, while at alpha 127 it gives 128 and is not. Colours weigh 299, 587
  // and 114 thousandths: red is 255 * 0.299 = 76.2, green 149.7.
  const struct {
    const char *what;
    uint8_t r, g, b, a;
    bool ink;
  } pixels[] = {
      {"black", 0, 0, 0, 255, true},
      {"white", 255, 255, 255, 255, false},
      {"grey 127", 127, 127, 127, 255, true},
      {"grey 128", 128, 128, 128, 255, false},
      {"red, luminance 76", 255, 0, 0, 255, true},
      {"green, luminance 149", 0, 255, 0, 255, false},
      {"black, alpha 128", 0, 0, 0, 128, true},
      {"black, alpha 127", 0, 0, 0, 127, false},
      {"black, transparent", 0, 0, 0, 0, false},
  };
  std::vector<uint8_t> rgba;
  // One pixel per case in a single row, so a column number of the decoded image is also the index
  // of its case.
  for (const auto &p : pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
  const std::string png = encode_png(static_cast<int>(std::size(pixels)), 1, PNG_FORMAT_RGBA, rgba);

  std::string error;
  const auto image = decode_image(png, error);
  // An ASSERT ends the test here, before the loop dereferences an image that was not decoded.
  ASSERT_TRUE(image) << error;
  for (int x = 0; x < image->width; x++)
    EXPECT_EQ(image->at(x, 0), pixels[x].ink) << pixels[x].what;

  // Column 5 is the green pixel. Its luminance of 149.7 is above the default of 128 but below 200,
  // so raising the threshold turns it to ink.
  const auto lighter = decode_image(png, error, {.threshold = 200});
  ASSERT_TRUE(lighter) << error;
  EXPECT_TRUE(lighter->at(5, 0)) << "green is ink below a threshold of 200";
}

// Four pixels, black, white, a dark grey (96 of 255) and a light one (200),
// in every colour type and depth; the alpha cases make the last pixel
// transparent (white) and the third half transparent over white.
TEST(DecodePicture, ReadsEveryPngColourTypeAsLightness) {
  // Row after row of a 2 x 2 image: black and white on top, the dark and the light grey below.
  const std::vector<int> opaque = {0, 255, 96, 200};
  // 96 half covered (alpha 128) over white: (96 * 128 + 255 * 127) / 255.
  const std::vector<int> alpha = {0, 255, 175, 255};
  const std::vector<png_color> palette = {
      {0, 0, 0}, {255, 255, 255}, {96, 96, 96}, {200, 200, 200}};
  // Stretches 8-bit samples to 16 bits without changing their share of white, since 255 * 257 =
  // 65535. 96 becomes 24672, which is again 96 on the 0-255 scale.
  const auto wide = [](std::vector<uint16_t> v) {
    for (auto &s : v) s = static_cast<uint16_t>(s * 257);
    return v;
  };
  const struct {
    const char *what;
    PngLayout layout;
    // The low depths cannot express 96 and 200, so they have levels of their own: at 2 bits a step
    // is 85, giving 85 and 170 for 1 and 2; at 4 bits it is 17, so 6 gives 102 and 12 gives 204.
    // Pure blue weighs 255 * 0.114 = 29.
    std::vector<int> levels;
  } cases[] = {
      {"grey, 8 bits", {PNG_COLOR_TYPE_GRAY, 8, {0, 255, 96, 200}}, opaque},
      {"grey, 16 bits", {PNG_COLOR_TYPE_GRAY, 16, wide({0, 255, 96, 200})}, opaque},
      {"grey, 1 bit", {PNG_COLOR_TYPE_GRAY, 1, {0, 1, 0, 1}}, {0, 255, 0, 255}},
      {"grey, 2 bits", {PNG_COLOR_TYPE_GRAY, 2, {0, 3, 1, 2}}, {0, 255, 85, 170}},
      {"grey, 4 bits", {PNG_COLOR_TYPE_GRAY, 4, {0, 15, 6, 12}}, {0, 255, 102, 204}},
      {"grey + alpha, 8 bits",
       {PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 255, 255, 255, 96, 128, 0, 0}},
       alpha},
      {"grey + alpha, 16 bits",
       {PNG_COLOR_TYPE_GRAY_ALPHA, 16, wide({0, 255, 255, 255, 96, 128, 0, 0})},
       alpha},
      {"RGB, 8 bits",
       {PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 255, 255, 255, 96, 96, 96, 255, 0, 0}},
       {0, 255, 96, 76}},
      {"RGB, 16 bits",
       {PNG_COLOR_TYPE_RGB, 16, wide({0, 0, 0, 255, 255, 255, 96, 96, 96, 0, 0, 255})},
       {0, 255, 96, 29}},
      {"RGBA, 8 bits",
       {PNG_COLOR_TYPE_RGBA, 8, {0, 0, 0, 255, 255, 255, 255, 255, 96, 96, 96, 128, 9, 9, 9, 0}},
       alpha},
      {"RGBA, 16 bits",
       {PNG_COLOR_TYPE_RGBA, 16,
        wide({0, 0, 0, 255, 255, 255, 255, 255, 96, 96, 96, 128, 9, 9, 9, 0})},
       alpha},
      {"palette, 8 bits", {PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3}, palette}, opaque},
      {"palette, 2 bits", {PNG_COLOR_TYPE_PALETTE, 2, {0, 1, 2, 3}, palette}, opaque},
      {"palette with transparency",
       {PNG_COLOR_TYPE_PALETTE, 4, {0, 1, 2, 3}, palette, {255, 255, 128, 0}},
       alpha},
      {"grey, interlaced", {PNG_COLOR_TYPE_GRAY, 8, {0, 255, 96, 200}, {}, {}, true}, opaque},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto picture = decode_picture(write_png(2, 2, c.layout), error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(picture->height, 2);
    const std::vector<int> got = levels_of(*picture);
    // One level of slack covers rounding, as with the half transparent grey, whose exact value is
    // 175.19.
    for (size_t n = 0; n < got.size(); n++) EXPECT_NEAR(got[n], c.levels[n], 1) << "pixel " << n;
  }
}

// What libpng's simplified reader makes of a PNG, as lightness: the reading
// the row by row decoder must give sample for sample.
std::optional<Picture> simplified_reading(const std::string &bytes) {
  // Reads the file with libpng's own whole-image API, then does the blending over white and the
  // weighing here in integers. The result can therefore be compared with the decoder's samples for
  // equality, without a tolerance. Empty when libpng refuses the file.
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
  // Byte 24 is the bit depth in the PNG header: 8 bytes of signature, 4 of length, 4 of chunk
  // type, then 4 each of width and height come before it.
  const bool sixteen = static_cast<uint8_t>(bytes[24]) == 16;
  // libpng takes a 16-bit file without colour information as linear, so asking for linear output
  // leaves its samples unchanged. With a gAMA or sRGB chunk the values would be converted, and the
  // 8-bit branch is used instead.
  const bool linear =
      sixteen && bytes.find("gAMA") == std::string::npos && bytes.find("sRGB") == std::string::npos;
  Picture picture;
  picture.width = static_cast<int>(png.width);
  picture.height = static_cast<int>(png.height);
  // Widened to size_t before multiplying, so that the product is not computed in 32 bits.
  const size_t pixels = size_t{png.width} * png.height;
  // The luminance shares of red, green and blue in thousandths. They add up to 1000, which is
  // where the factor 1000 in both values of white comes from.
  const uint32_t weights[3] = {299, 587, 114};
  png.format = linear ? PNG_FORMAT_LINEAR_RGB_ALPHA : PNG_FORMAT_RGBA;
  if (linear) {
    std::vector<uint16_t> rgba(4 * pixels);
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return std::nullopt;
    picture.white = 1000 * 65535;
    for (size_t n = 0; n < pixels; n++) {
      uint32_t v = 0;
      // libpng's linear format has the colour already multiplied by alpha, so blending over white
      // just adds what alpha leaves uncovered. A fully transparent pixel is 0 + 65535 - 0 in each
      // channel, 65535000 once weighed, which is exactly white.
      for (int c = 0; c < 3; c++) v += weights[c] * (rgba[4 * n + c] + 65535u - rgba[4 * n + 3]);
      picture.light.push_back(v);
    }
  } else {
    std::vector<uint8_t> rgba(4 * pixels);
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return std::nullopt;
    // The 8-bit format is not premultiplied, so each channel is multiplied by alpha here and white
    // gains a second factor of 255. It comes to 65025000, which fits 32 bits.
    picture.white = 1000 * 255 * 255;
    for (size_t n = 0; n < pixels; n++) {
      const uint32_t a = rgba[4 * n + 3];
      uint32_t v = 0;
      // For black at alpha 128 each channel gives 0 * 128 + 255 * 127 = 32385. Weighed, that is
      // 32385000 of 65025000, or level 127. Nothing is divided, so no rounding enters the
      // comparison.
      for (int c = 0; c < 3; c++) v += weights[c] * (rgba[4 * n + c] * a + 255 * (255 - a));
      picture.light.push_back(v);
    }
  }
  return picture;
}

// Every colour type and depth, with and without a file gamma or an sRGB
// chunk, plain and interlaced, random samples: the PNG reader, a row at a
// time, gives exactly what the simplified reader gives the whole image at
// once, and an interlaced file reads as the plain one. (The simplified
// reader itself repeats rows of an interlaced 16-bit file that it scales to
// 8 bits, one with a word on its gamma: there only the second holds.)
TEST(DecodePicture, PngRowByRowReadsAsTheWholeImageReader) {
  // The fixed seed makes a failing case come back on the next run.
  std::mt19937 random(8544);
  // The depths listed are those that PNG allows for each colour type.
  const std::pair<int, std::vector<int>> types[] = {
      {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
      {PNG_COLOR_TYPE_RGB, {8, 16}},           {PNG_COLOR_TYPE_RGBA, {8, 16}},
      {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
  };
  const struct {
    double gamma;
    bool srgb;
  } colour_spaces[] = {{0, false}, {1 / 2.2, false}, {1.0, false}, {0.8, false}, {0, true}};
  // At 7 pixels a row of 1, 2 or 4 bit samples ends inside a byte, which exercises the padding.
  // The size also gives each of the seven Adam7 passes something to carry: the second starts at
  // column 4 and the third at row 4, so a height of 4 would leave the third empty.
  constexpr int kWidth = 7, kHeight = 5;
  int cases = 0;
  for (const auto &[type, depths] : types) {
    for (int depth : depths) {
      for (const auto &space : colour_spaces) {
        PngLayout layout{type, depth, {}};
        layout.gamma = space.gamma;
        layout.srgb = space.srgb;
        const int channels = type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                             : type == PNG_COLOR_TYPE_RGB      ? 3
                             : type == PNG_COLOR_TYPE_RGBA     ? 4
                                                               : 1;
        // The largest sample at this depth: 1 at 1 bit, 65535 at 16. For a palette image it is
        // also the last index, and the palette below gets top + 1 entries so that no index points
        // past it.
        const int top = (1 << depth) - 1;
        std::uniform_int_distribution<int> sample(0, top), byte(0, 255);
        for (int n = 0; n < kWidth * kHeight * channels; n++) {
          layout.samples.push_back(static_cast<uint16_t>(sample(random)));
        }
        if (type == PNG_COLOR_TYPE_PALETTE) {
          for (int i = 0; i <= top; i++) {
            layout.palette.push_back({static_cast<png_byte>(byte(random)),
                                      static_cast<png_byte>(byte(random)),
                                      static_cast<png_byte>(byte(random))});
            // Adds one alpha for every second entry, so the list ends up half as long as the
            // palette: 128 values for 256 colours. They belong to entries 0 to 127, and the rest
            // are opaque by PNG's rule for a short list.
            if (i % 2 == 0) layout.palette_alpha.push_back(static_cast<uint8_t>(byte(random)));
          }
        }
        // Kept outside the loop so that the plain reading is still there in the interlaced round.
        // The plain round must come first, and both write the same samples.
        std::optional<Picture> plain;
        for (bool interlaced : {false, true}) {
          layout.interlaced = interlaced;
          SCOPED_TRACE("colour type " + std::to_string(type) + ", depth " + std::to_string(depth) +
                       ", gamma " + std::to_string(space.gamma) + (space.srgb ? ", sRGB" : "") +
                       (interlaced ? ", interlaced" : ""));
          const std::string bytes = write_png(kWidth, kHeight, layout);
          std::string error;
          const auto got = decode_picture(bytes, error);
          ASSERT_TRUE(got) << error;
          // These are the 16-bit files that simplified_reading takes through its 8-bit branch.
          const bool simplified_repeats_rows =
              interlaced && depth == 16 && (space.gamma > 0 || space.srgb);
          if (!simplified_repeats_rows) {
            const auto want = simplified_reading(bytes);
            ASSERT_TRUE(want);
            // Both the scale and the raw samples must match. Comparing rounded levels would hide
            // small differences between the two readers.
            EXPECT_EQ(got->white, want->white);
            EXPECT_EQ(got->light, want->light);
          }
          if (!interlaced) plain = got;
          if (interlaced) {
            // The plain reading is present by now: had its decode failed, the ASSERT in the first
            // round would have ended the test.
            EXPECT_EQ(got->light, plain->light);
          }
          cases++;
        }
      }
    }
  }
  // 5 + 2 + 2 + 2 + 4 = 15 pairs of type and depth, in 5 colour spaces, plain and interlaced. The
  // count fails if an edit to the loops drops a combination.
  EXPECT_EQ(cases, 15 * 5 * 2);
}

TEST(DecodePicture, ReadsPbmPgmAndPpmPlainAndRaw) {
  // The raw cases give their length explicitly where the data may hold zero bytes, since a plain
  // literal would end at the first one. In the 1000 case the bytes 03 e8 are 1000, high byte
  // first, and so white. Pure green rounds from 149.7 to 150 here.
  const struct {
    const char *what;
    std::string bytes;
    std::vector<int> levels;
  } cases[] = {
      {"P1", "P1 2 2 1 0 0 1", {0, 255, 255, 0}},
      {"P4", std::string("P4 2 2\n\x80\x40", 9), {0, 255, 255, 0}},
      {"P2, maxval 255", "P2\n2 2\n255\n0 255\n96 200\n", {0, 255, 96, 200}},
      {"P2, maxval 1, comments", "P2 # grey\n2 2 # size\n1\n0 1 # row\n1 0", {0, 255, 255, 0}},
      {"P2, maxval 65535", "P2 2 1 65535 0 32768", {0, 128}},
      {"P5, maxval 255", std::string("P5 2 2 255\n\x00\xff\x60\xc8", 15), {0, 255, 96, 200}},
      {"P5, maxval 1000, two bytes a sample",
       std::string("P5 2 1 1000\n\x00\x00\x03\xe8", 16),
       {0, 255}},
      {"P3, luminance of red, green, blue and white",
       "P3 4 1 255 255 0 0  0 255 0  0 0 255  255 255 255",
       {76, 150, 29, 255}},
      {"P6, maxval 65535",
       std::string("P6 2 1 65535\n\xff\xff\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00", 25),
       {255, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto picture = decode_picture(c.bytes, error);
    ASSERT_TRUE(picture) << error;
    // Compared exactly, unlike the PNG levels above, and the vector comparison also checks the
    // number of samples.
    EXPECT_EQ(levels_of(*picture), c.levels);
  }
}

// The readers weigh a file's claimed size against the limits and against the
// bytes it holds before they allocate anything for it.
TEST(DecodePicture, RefusesClaimsTheBytesCannotHold) {
  // A PNG header and nothing else: signature, IHDR of the size given, IEND.
  const auto png_header = [](uint32_t w, uint32_t h) {
    // A chunk's CRC covers its type and its data but not its length, so the string starts with the
    // type and the length is added separately below.
    std::string ihdr = "IHDR";
    for (uint32_t v : {w, h})
      for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>((v >> s) & 255);
    // After the depth of 1 come colour type 0 (grey) and zeros for compression, filter and
    // interlace. With the two sizes that makes the 13 bytes of data an IHDR must have.
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // 1-bit grey
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(ihdr.data()), static_cast<uInt>(ihdr.size())));
    // The 8-byte signature and the length of the header chunk, 13. The explicit count keeps the
    // zero bytes in.
    std::string out("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    out += ihdr;
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((crc >> s) & 255);
    // An IDAT of one zlib-compressed byte, then IEND.
    out += std::string("\x00\x00\x00\x09IDAT\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 17);
    // The last 13 bytes are the IDAT type (4) and its data (9), the range this chunk's CRC covers.
    // It must be computed before its own bytes are appended.
    const uint32_t idat_crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(out.data() + out.size() - 13), 13));
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((idat_crc >> s) & 255);
    // An IEND chunk has no data, so its CRC is the same in any PNG and can be written out. The
    // file is now 33 + 21 + 12 = 66 bytes long, the number one of the messages below quotes.
    out += std::string("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12);
    return out;
  };
  // 8192 x 4096 is within the pixel limit and 8193 x 4096 beyond it. The byte counts follow from
  // the formats: P4 rows of 65535 pixels take 8192 bytes, times 512 rows is 4194304; P5 with
  // maxval 65535 takes two bytes a sample; P6 takes three samples a pixel.
  const struct {
    const char *what;
    std::string bytes;
    const char *message;
  } cases[] = {
      {"PNG, 65535 x 65535", png_header(65535, 65535), "image too large: 65535 x 65535"},
      {"PNG, 8192 x 4096 in 66 bytes", png_header(8192, 4096), "66 bytes cannot hold 8192 x 4096"},
      {"P1", "P1 8193 4096\n", "image too large: 8193 x 4096"},
      {"P1, in the limits", "P1 4096 4096\n0 1", "pixel data cut short (2 of 16777216 pixels)"},
      {"P2", "P2 4096 4096 255 1 2 3", "pixel data cut short (3 of 16777216 samples)"},
      {"P3", "P3 4096 4096 255 1 2 300", "sample 300 above maxval 255"},
      {"P4", "P4 65535 512\n", "pixel data cut short (0 of 4194304 bytes)"},
      {"P5", "P5 4096 4096 65535\n\x01", "pixel data cut short (1 of 33554432 bytes)"},
      {"P6", "P6 4096 4096 255\n", "pixel data cut short (0 of 50331648 bytes)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(decode_picture(c.bytes, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(FitSize, ScalesDownToTheBoxKeepingTheShape) {
  // Small pictures are not enlarged (13 x 11 stays). The tighter side decides: 100 x 60 scales by
  // 48 / 60 to 80 x 48, and 85 x 48 by 84 / 85 to a height of 47.4, hence 47. A side does not
  // vanish: 10 x 1000 would be 0.48 wide and becomes 1.
  const struct {
    int w, h, box_w, box_h;
    Size fit;
  } cases[] = {
      {84, 48, 84, 48, {84, 48}},       {13, 11, 84, 48, {13, 11}},   {512, 512, 84, 48, {48, 48}},
      {168, 96, 84, 48, {84, 48}},      {1000, 10, 84, 48, {84, 1}},  {10, 1000, 84, 48, {1, 48}},
      {100, 60, 84, 48, {80, 48}},      {256, 1, 255, 255, {255, 1}}, {85, 48, 84, 48, {84, 47}},
      {300, 200, 255, 255, {255, 170}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(fit_size(c.w, c.h, c.box_w, c.box_h), c.fit)
        << c.w << " x " << c.h << " in " << c.box_w << " x " << c.box_h;
  }
}

// Scaling averages what each new pixel covers; then the threshold decides.
TEST(ToOneBit, AveragesTheAreaEachPixelCovers) {
  // 6 x 4: 2 x 2 blocks of black, white, and 3 of 4 dark, halved to 3 x 2.
  const Picture picture = picture_from_levels(6, 4,
                                              {
                                                  0, 0, 255, 255, 0,   0,    //
                                                  0, 0, 255, 255, 0,   255,  //
                                                  0, 0, 0,   255, 255, 255,  //
                                                  0, 0, 255, 255, 255, 255,  //
                                              });
  // The six blocks average 0, 255 and 63.75 in the upper row and 0, 191.25 and 255 in the lower. A
  // pixel is ink when its average is below the threshold, so 63 leaves out the 63.75 block and 192
  // takes in the 191.25 one.
  const struct {
    int threshold;
    const char *rows;
  } cases[] = {
      {128, "#.#\n#..\n"},  // the 3/4 block averages 63.75, the 1/4 one 191.25
      {63, "#..\n#..\n"},   // the 3/4 block is 63.75: only the all-black ones
      {192, "#.#\n##.\n"},  // 191 too
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.threshold);
    // The box is 3 x 3, but the picture keeps its 6 to 4 shape and comes out as 3 x 2.
    const Image image =
        to_one_bit(picture, {.box_width = 3, .box_height = 3, .threshold = c.threshold});
    EXPECT_EQ(picture_of(image), c.rows);
  }
}

TEST(ToOneBit, DithersGreyToItsShareOfInk) {
  // Half grey dithers to a checkerboard; black and white stay as they are.
  const Picture half = picture_from_levels(6, 4, std::vector<int>(24, 128));
  // The first pixel, 128, is not below the middle and turns white. The excess is taken from its
  // neighbours, which tips the next one to ink, and so on along the rows.
  EXPECT_EQ(picture_of(to_one_bit(half, {.dither = true})), ".#.#.#\n#.#.#.\n.#.#.#\n#.#.#.\n");
  // Inverting gives the exact complement of the pattern above, so it swaps ink and blank in the
  // result and does not disturb how the error spreads.
  const Image inverted = to_one_bit(half, {.dither = true, .invert = true});
  EXPECT_EQ(picture_of(inverted), "#.#.#.\n.#.#.#\n#.#.#.\n.#.#.#\n");

  // Pure black and white leave no error to pass on, so dithering must return the sample unchanged.
  // The light values are appended in the order of the ink, row after row.
  const Picture sample = [] {
    Picture p = picture_from_levels(kSample.width, kSample.height, {});
    for (bool ink : kSample.ink) p.light.push_back(ink ? 0 : 255);
    return p;
  }();
  EXPECT_EQ(picture_of(to_one_bit(sample, {.dither = true})), picture_of(kSample));

  // A ramp from black to white, 64 columns of 16 rows: each column carries
  // about its share of ink, and the ink never rises to the right by much.
  std::vector<int> ramp;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 64; x++) ramp.push_back(x * 255 / 63);
  const Image dithered = to_one_bit(picture_from_levels(64, 16, ramp), {.dither = true});
  int total = 0;
  // Counts ink in bands of 8 columns, 128 pixels each, since a single column is too few for a
  // steady share.
  for (int x = 0; x < 64; x += 8) {
    int ink = 0;
    for (int y = 0; y < 16; y++)
      for (int i = x; i < x + 8; i++) ink += dithered.at(i, y);
    double expected = 0;
    // A column at level v should hold 16 * (1 - v / 255) ink pixels. The first band has levels 0,
    // 4, 8 up to 28, which add up to 112, so about 121 of its 128 pixels should be ink.
    for (int i = x; i < x + 8; i++) expected += 16 * (1 - (i * 255 / 63) / 255.0);
    EXPECT_NEAR(ink, expected, 6) << "columns " << x << " to " << x + 7;
    total += ink;
  }
  // The whole must come closer than the bands do: eight bands that were each 6 too dark would pass
  // above but miss this by 40.
  EXPECT_NEAR(total, 64 * 16 / 2, 8);
}

TEST(IdentifierFromPath, MakesACName) {
  // Folder and extension go, characters that C does not allow become underscores, a leading digit
  // gets one in front and a keyword one behind. The dot that starts .hidden counts as part of the
  // name, not as an extension.
  EXPECT_EQ(identifier_from_path("art/logo-2.png"), "logo_2");
  EXPECT_EQ(identifier_from_path("3d.pbm"), "_3d");
  EXPECT_EQ(identifier_from_path("/tmp/.hidden"), "_hidden");
  EXPECT_EQ(identifier_from_path("int.png"), "int_");
  for (const char *name : {"heart", "_3d", "Logo_2", "int_"}) EXPECT_TRUE(is_c_identifier(name));
  // The name is written into generated source, so anything beyond a single plain identifier would
  // change what that source says. The empty name and the keywords are refused as well.
  for (const char *name : {"", "3d", "a-b", "x; system(\"rm\");//", "int", "class", "a b"})
    EXPECT_FALSE(is_c_identifier(name)) << name;
}

// Runs of the real tool, in a directory of their own.
class ImageToolTest : public testing::Test {
 protected:
  struct Run {
    // The exit status, or -1 when the command did not end by exiting, for example when a signal
    // stopped it. No test expects -1, so such an end shows up as a failure.
    int status;
    std::string out, err;
  };

  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  // The stream is a temporary, closed at the end of its statement, so the bytes are in the file
  // before its path is returned and a tool started next reads it whole. Writing the same name
  // again replaces the old content.
  std::string write(const std::string &name, const std::string &bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  static std::string read(const std::string &file) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs img2bitmap with the arguments (each quoted), capturing both outputs.
  Run run(const std::vector<std::string> &args, const std::string &before = "") const {
    // The before text goes into the shell line as it stands, which lets a caller put a cd or a
    // ulimit in front. It has to end in its own "&& ".
    std::string command = before + "'" IMG2BITMAP_PATH "'";
    // Inside single quotes the shell leaves spaces, semicolons and double quotes alone, so such
    // arguments reach the tool literally. An argument must not contain a single quote itself.
    for (const auto &a : args) command += " '" + a + "'";
    // The two files are overwritten by the next run, so their text is read into the Run straight
    // away.
    command += " >'" + path("stdout") + "' 2>'" + path("stderr") + "'";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status rather than an exit code, so it has to be unpacked with
    // the WIFEXITED macros.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(path("stdout")), read(path("stderr"))};
  }

 private:
  // Must stay above dir_: members are initialised in the order of their declaration, and dir_ asks
  // this one for its path.
  TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST_F(ImageToolTest, RoundTripsPictureToTableToPicture) {
  const struct {
    const char *file;
    std::string bytes;
  } cases[] = {
      {"sample.pbm", encode_pbm_plain(kSample)},
      {"sample_raw.pbm", encode_pbm_raw(kSample)},
      {"sample.png", encode_png(kSample)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string input = write(c.file, c.bytes);

    const Run to_table = run({"--name", "arrow", "-o", path("arrow.h"), input});
    ASSERT_EQ(to_table.status, 0) << to_table.err;
    // With -o the table goes to the file, and a successful run prints nothing on either stream.
    EXPECT_EQ(to_table.out + to_table.err, "");
    const std::string source = read(path("arrow.h"));
    EXPECT_NE(source.find("const uint8_t arrow[] = {"), std::string::npos) << source;
    EXPECT_NE(source.find("}; // 13 x 11\n"), std::string::npos) << source;

    std::string error;
    const auto table = parse_table(source, error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->name, "arrow");
    // 13 x 11 takes two banks of 13 bytes, 26 in all. Checking the bytes here tells a fault in
    // writing the table from one in the way back below.
    EXPECT_EQ(table->bytes, to_banded(kSample));

    const Run back = run({"--to-pbm", "-o", path("back.pbm"), path("arrow.h")});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(picture_of(load_image(path("back.pbm"), error)), picture_of(kSample)) << error;
  }
}

TEST_F(ImageToolTest, TakesSizesFrom1To255AndAWholeFrameForFullscreen) {
  // The two ends of the range a bitmap may have, alone and combined, and the one size that
  // --fullscreen accepts.
  const struct {
    int w, h;
    bool fullscreen;
  } cases[] = {{1, 1, false}, {255, 255, false}, {255, 1, false}, {84, 48, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const std::string input = write("size.pbm", encode_pbm_raw(Image(c.w, c.h)));
    // Without --size the tool fits the picture to the panel, which would shrink 255 x 255. The
    // larger box lets it through unscaled.
    const Run r = c.fullscreen ? run({"--fullscreen", input}) : run({"--size", "255x255", input});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string error;
    const auto table = parse_table(r.out, error);
    ASSERT_TRUE(table) << error;
    // No --name is given, so the name comes from the input file, size.pbm.
    EXPECT_EQ(table->name, "size");
    EXPECT_EQ(table->width, c.w);
    EXPECT_EQ(table->height, c.h);
  }
}

TEST_F(ImageToolTest, FailsWithOneLineAndStatus1) {
  const std::string png = encode_png(kSample);
  const struct {
    const char *what;
    std::string bytes;  // written to the input file, unless missing
    bool missing;
    std::vector<std::string> options;
    // Where the text quotes a byte from the input, a control character appears escaped: the line
    // break in an entry is expected as \x0a, which keeps the message on one line.
    const char *message;  // what the line must contain
  } cases[] = {
      {"missing file", "", true, {}, "cannot open: No such file or directory"},
      {"GIF", std::string("GIF89a\x01\x00\x01\x00", 10), false, {}, "unknown image format"},
      {"empty file", "", false, {}, "unknown image format"},
      {"PAM, not PBM/PGM/PPM", "P7\nWIDTH 1\n", false, {}, "unknown image format"},
      {"P1 without a size", "P1\n", false, {}, "corrupt PBM: no width"},
      {"P1 without a height", "P1 3", false, {}, "corrupt PBM: no height"},
      {"P1 with a 2", "P1\n3 1\n102\n", false, {}, "corrupt PBM: unexpected '2'"},
      {"P1 cut short", "P1\n3 2\n101\n", false, {}, "corrupt PBM: pixel data cut short (3 of 6"},
      {"P4 cut short", "P4\n9 2\n\xff\xff\xff", false, {}, "corrupt PBM: pixel data cut short"},
      {"PNG with garbage after the signature",
       "\x89PNG\r\n\x1a\nxxxxxxxxxxxxxxxxxxxx",
       false,
       {},
       "corrupt PNG"},
      {"PNG cut short", png.substr(0, png.size() / 2), false, {}, "corrupt PNG"},
      {"width 0", "P1\n0 5\n", false, {}, "the image is 0 x 5; a bitmap is 1 to 255"},
      {"height 0", "P1\n5 0\n", false, {}, "the image is 5 x 0; a bitmap is 1 to 255"},
      {"huge", "P4\n70000 1\n", false, {}, "image too large"},
      {"fullscreen, 83 x 48",
       encode_pbm_raw(Image(83, 48)),
       false,
       {"--fullscreen"},
       "the image is 83 x 48; --fullscreen takes exactly 84 x 48"},
      {"fullscreen, 84 x 47",
       encode_pbm_raw(Image(84, 47)),
       false,
       {"--fullscreen"},
       "--fullscreen takes exactly 84 x 48"},
      {"to-pbm, not a table", "P1\n1 1\n1\n", false, {"--to-pbm"}, "no 'uint8_t NAME[] = {'"},
      {"to-pbm, a byte short",
       "const uint8_t b[] = {0x01, 0x02}; // 3 x 1\n",
       false,
       {"--to-pbm"},
       "the table has 2 bytes; a 3 x 1 bitmap takes 3"},
      {"to-pbm, no size",
       "const uint8_t b[] = {0x01};\n",
       false,
       {"--to-pbm"},
       "no '// W x H' size"},
      {"to-pbm, 0 x 0",
       "const uint8_t b[] = {}; // 0 x 0\n",
       false,
       {"--to-pbm"},
       "the table is 0 x 0; a bitmap is 1 to 255 pixels each way"},
      {"to-pbm, 256 x 1",
       [] {
         // 256 entries are the right number for one bank of 256 columns, so the byte count fits
         // and the size limit is what must refuse the table.
         std::string table = "const uint8_t b[] = {";
         for (int i = 0; i < 256; i++) table += "0,";
         return table + "}; // 256 x 1\n";
       }(),
       false,
       {"--to-pbm"},
       "the table is 256 x 1; a bitmap is 1 to 255 pixels each way"},
      {"to-pbm, a line break inside an entry",
       "const uint8_t b[] = {0x\n1}; // 1 x 1\n",
       false,
       {"--to-pbm"},
       "'0x\\x0a1' is not a byte value"},
      {"PGM, maxval 0", "P2 1 1 0 0", false, {}, "corrupt PGM: maxval 0"},
      {"PGM, a sample above maxval", "P2 2 1 15 3 16", false, {}, "sample 16 above maxval 15"},
      {"PGM, a letter", "P2 2 1 15 3 x", false, {}, "corrupt PGM: unexpected 'x'"},
      {"PPM raw, cut short",
       "P6 2 1 255\n\x01\x02\x03",
       false,
       {},
       "corrupt PPM: pixel data cut "
       "short (3 of 6 bytes)"},
      {"PNG header claiming 65535 x 65535",
       std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xff\xff\0\0\xff\xff\x01\0\0\0\0", 29),
       false,
       {},
       "corrupt PNG"},
      {"fullscreen, 512 x 512",
       encode_pbm_raw(Image(512, 512)),
       false,
       {"--fullscreen"},
       "the image is 512 x 512, 48 x 48 once scaled; --fullscreen takes exactly 84 x 48"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = c.missing ? path("absent.png") : write("input", c.bytes);
    std::vector<std::string> args = c.options;
    args.push_back(input);
    const Run r = run(args);
    EXPECT_EQ(r.status, 1);
    // A failing run must leave standard output empty, so that a redirected table is never half
    // written.
    EXPECT_EQ(r.out, "");
    // rfind with position 0 tests whether the line starts with this prefix, which names the tool
    // and then the input.
    EXPECT_EQ(r.err.rfind("img2bitmap: " + input + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// A picture made for the panel comes out exactly as it always has.
TEST_F(ImageToolTest, WritesTheSameTableAsEverForAPanelSizedPicture) {
  write("heart.pbm", encode_pbm_plain(image_of({
                         ".##...##.",
                         "####.####",
                         "#########",
                         "#########",
                         ".#######.",
                         "..#####..",
                         "...###...",
                         "....#....",
                     })));
  // The tool is run from inside the folder so that the input is a bare heart.pbm. Its argument
  // appears in the first line of the table, and a temporary path there would not match a fixed
  // text.
  const Run r = run({"heart.pbm"}, "cd '" + path("") + "' && ");
  ASSERT_EQ(r.status, 0) << r.err;
  // Compared character by character, so any change to the generated layout shows here. In the
  // bytes, column 0 has ink in rows 1 to 3, which is 0x0e, and column 4 in rows 2 to 7, which is
  // 0xfc.
  EXPECT_EQ(r.out,
            "// heart: 9 x 8 bitmap, made by img2bitmap from heart.pbm.\n"
            "// Draw it with LCDdrawbitmap(x, y, heart, 9, 8, 1).\n"
            "// Banded: bank after bank of 9 column bytes, bit 0 the top row of its bank.\n"
            "const uint8_t heart[] = {\n"
            "    /* bank 0, rows 0-7 */\n"
            "    /* 0 011000110 */\n"
            "    /* 1 111101111 */\n"
            "    /* 2 111111111 */\n"
            "    /* 3 111111111 */\n"
            "    /* 4 011111110 */\n"
            "    /* 5 001111100 */\n"
            "    /* 6 000111000 */\n"
            "    /* 7 000010000 */\n"
            "    0x0e, 0x1f, 0x3f, 0x7e, 0xfc, 0x7e, 0x3f, 0x1f, 0x0e,\n"
            "}; // 9 x 8\n");
}

// A 512 x 512 colour picture: its left half dark blue (luminance 31), its
// right half yellow (212), the top left quarter transparent (white). Scaled
// to the panel's height it is 48 x 48; by the threshold, ink is the bottom
// left quarter exactly; dithered, each quarter carries its share of ink.
TEST_F(ImageToolTest, ScalesAColourPictureDownToThePanel) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 512; y++) {
    for (int x = 0; x < 512; x++) {
      const uint8_t alpha = x < 256 && y < 256 ? 0 : 255;
      if (x < 256) {
        rgba.insert(rgba.end(), {20, 20, 120, alpha});
      } else {
        rgba.insert(rgba.end(), {250, 230, 20, alpha});
      }
    }
  }
  const std::string input = write("scene.png", encode_png(512, 512, PNG_FORMAT_RGBA, rgba));
  // The share of ink in each quarter: top left, top right, bottom left,
  // bottom right.
  using Shares = std::array<double, 4>;
  const struct {
    std::vector<std::string> options;
    // Width and height of the result, equal because the picture is square. At both 48 and 128 the
    // middle of the picture falls on a pixel boundary (24 * 512 / 48 = 256), so no scaled pixel
    // mixes two quarters.
    int side;
    // At a threshold of 213 the yellow, 212, turns to ink as well, while the transparent quarter
    // stays white. When dithered, a quarter of level v has 1 - v / 255 of its pixels inked;
    // inverted, v / 255.
    Shares ink;
    const char *how;
  } cases[] = {
      {{}, 48, {0, 0, 1, 0}, "// Scaled down from 512 x 512.\n"},
      {{"-s", "128x255", "-t", "213"}, 128, {0, 1, 1, 1}, "// Scaled down from 512 x 512.\n"},
      {{"--dither"},
       48,
       {0, 1 - 212 / 255.0, 1 - 31 / 255.0, 1 - 212 / 255.0},
       "// Scaled down from 512 x 512, Floyd-Steinberg dithered.\n"},
      {{"--dither", "--invert"},
       48,
       {1, 212 / 255.0, 31 / 255.0, 212 / 255.0},
       "Floyd-Steinberg dithered, inverted.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::vector<std::string> args = c.options;
    args.push_back(input);
    const Run r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.how), std::string::npos) << r.out;
    std::string error;
    const auto table = parse_table(r.out, error);
    ASSERT_TRUE(table) << error;
    ASSERT_EQ(table->width, c.side);
    ASSERT_EQ(table->height, c.side);
    const Image image = from_banded(table->bytes, c.side, c.side);
    // Quarters are numbered 0 to 3: the lower half adds 2 and the right half adds 1. With a side
    // of 48, row 24 gives 2 * 24 >= 48 and is the first of the lower half.
    Shares ink{};
    for (int y = 0; y < c.side; y++)
      for (int x = 0; x < c.side; x++)
        ink[2 * (2 * y >= c.side) + (2 * x >= c.side)] += image.at(x, y);
    for (int q = 0; q < 4; q++) {
      // A quarter has 576 pixels at a side of 48, so the tolerance allows about 11 of them either
      // way.
      EXPECT_NEAR(ink[q] / (c.side * c.side / 4), c.ink[q], 0.02) << "quarter " << q << "\n"
                                                                  << picture_of(image);
    }
  }
}

TEST_F(ImageToolTest, FailsOnADirectoryAndGivesTheReasonAWriteFailed) {
  const std::string input = write("dot.pbm", "P1 1 1 1");
  fs::create_directory(path("folder"));
  // /dev/full is a Linux device that accepts an open but fails writes with "No space left on
  // device", so the error comes after the output was opened. The missing folder fails at the open
  // itself.
  const struct {
    const char *what;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"a directory as the picture",
       {path("folder")},
       path("folder") + ": cannot read: Is a directory"},
      {"a directory as the table",
       {"--to-pbm", path("folder")},
       path("folder") + ": cannot read: Is a directory"},
      {"output into a directory",
       {"-o", path("folder"), input},
       path("folder") + ": cannot write: Is a directory"},
      {"output to a full disk",
       {"-o", "/dev/full", input},
       "/dev/full: cannot write: No space left on device"},
      {"output into a missing folder",
       {"-o", path("absent/x.h"), input},
       path("absent/x.h") + ": cannot write: No such file or directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Run r = run(c.args);
    EXPECT_EQ(r.status, 1);
    // The whole of standard error is compared, so neither a second line nor a different file name
    // gets through.
    EXPECT_EQ(r.err, "img2bitmap: " + c.line + "\n");
  }

  // Built by hand because run() already sends standard output to a file of its own, and here that
  // output has to be the device that fails.
  const std::string command =
      "'" IMG2BITMAP_PATH "' '" + input + "' >/dev/full 2>'" + path("err") + "'";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  EXPECT_EQ(read(path("err")),
            "img2bitmap: cannot write standard output: No space left on device\n");
}

// A header that claims a huge picture is refused for what it is, before the
// reader allocates: under a 64 MiB address-space limit the tool still ends
// with its message rather than running out of memory.
TEST_F(ImageToolTest, RefusesAHugeClaimInKilobytes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit";
#elif defined(IMG2BITMAP_EMULATED)
  GTEST_SKIP() << "the tool runs under qemu-user, which needs more address space than the limit";
#else
  // The claims would not fit the limit if they were believed: the P6 header stands for 4096 * 4096
  // * 3 samples of 2 bytes, about 100 million bytes, against some 67 million of address space.
  const struct {
    const char *what;
    std::string bytes;
    const char *message;
  } cases[] = {
      {"P4 header, 65535 x 65535", "P4\n65535 65535\n", "image too large: 65535 x 65535"},
      {"P4 header, 8192 x 4096", "P4\n8192 4096\n", "pixel data cut short (0 of 4194304 bytes)"},
      {"P1 header, 8192 x 4096", "P1\n8192 4096\n0", "pixel data cut short (1 of 33554432 pixels)"},
      {"P6 header, 4096 x 4096", "P6 4096 4096 65535\n", "pixel data cut short (0 of"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // ulimit -v counts in kilobytes, so 65536 is 64 MiB. It applies to the shell that std::system
    // starts and to the tool it runs, not to the test process.
    const Run r = run({write("huge", c.bytes)}, "ulimit -v 65536 && ");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // The limit leaves room for a real picture of a fair size.
  const Run fine =
      run({write("big.pbm", encode_pbm_raw(Image(2000, 1500)))}, "ulimit -v 65536 && ");
  EXPECT_EQ(fine.status, 0) << fine.err;
#endif
}

// A PNG as wide as the readers take, 65535 x 512 of 16-bit RGBA (268 MB of
// samples, a few hundred kilobytes of file), written a row at a time.
[[maybe_unused]] std::string wide_png() {
  // 65535 * 512 is 33553920 pixels, just under the 8192 * 4096 = 33554432 that the size checks
  // above let through.
  constexpr png_uint_32 kWide = 65535, kHigh = 512;
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A single row at 4 channels of 2 bytes, reused for the whole picture. It is created before
  // setjmp so that an error jump does not skip its construction.
  std::vector<png_byte> row(size_t{kWide} * 8);
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not write the test image";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append_png_bytes, nullptr);
  png_set_IHDR(png, info, kWide, kHigh, 16, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < kHigh; y++) {
    // Opaque; black in the left half of the top quarter, white elsewhere.
    for (png_uint_32 x = 0; x < kWide; x++) {
      const png_byte level = y < kHigh / 4 && x < kWide / 2 ? 0 : 0xFF;
      // Six bytes are the red, green and blue samples at two bytes each. Both bytes of a sample
      // are equal, so their order does not matter; the next two bytes are the alpha.
      std::fill_n(&row[size_t{x} * 8], 6, level);
      row[size_t{x} * 8 + 6] = row[size_t{x} * 8 + 7] = 0xFF;
    }
    // libpng is done with the buffer when the call returns, so the next round may overwrite it.
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A valid picture as big as the readers take costs a few of its rows and
// the result: under a 64 MiB address-space limit it is scaled to the panel.
TEST_F(ImageToolTest, ReadsTheWidestPngInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit";
#elif defined(IMG2BITMAP_EMULATED)
  GTEST_SKIP() << "the tool runs under qemu-user, which needs more address space than the limit";
#else
  // The picture shrinks to a single row, so each output pixel averages the full height. On the
  // left a quarter of that is black, and 255 * 3 / 4 = 191.25 is below 200 and becomes ink; the
  // right stays at 255. At the default threshold of 128 the row would be blank.
  const Run r = run({"--threshold", "200", write("wide.png", wide_png())}, "ulimit -v 65536 && ");
  EXPECT_EQ(r.status, 0) << r.err;
  // 65535 x 512 in 84 x 48: 84 x 1, dark on its left half.
  EXPECT_NE(r.out.find("}; // 84 x 1"), std::string::npos) << r.out;
  // The first 42 of the 84 pixels are ink and the other 42 blank, as they appear in the comment
  // the tool writes for row 0.
  EXPECT_NE(r.out.find("/* 0 " + std::string(42, '1') + std::string(42, '0') + " */"),
            std::string::npos)
      << r.out;
#endif
}

TEST_F(ImageToolTest, RefusesAWrongCommandLineWithStatus2) {
  // The picture files named here are not created, and a missing file would end with status 1.
  // Getting 2 therefore shows that the command line is checked before any input is opened. The
  // last two entries pair options that exclude each other, though each is valid alone.
  const std::vector<std::vector<std::string>> command_lines = {
      {},
      {"--bogus", "x.png"},
      {"a.png", "b.png"},
      {"--threshold", "0", "a.png"},
      {"--name"},
      {"--name", "x; system(\"rm -rf ~\");//", "a.png"},
      {"--name", "3d", "a.png"},
      {"--name", "int", "a.png"},
      {"--size", "0x5", "a.png"},
      {"--size", "84", "a.png"},
      {"--size", "256x1", "a.png"},
      {"--size", "-8x8", "a.png"},
      {"--threshold", "100", "--dither", "a.png"},
      {"--fullscreen", "--size", "84x48", "a.png"},
  };
  for (const auto &args : command_lines) {
    const Run r = run(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
}  // namespace pcd8544::tools
