// The image tool: PBM and PNG in, banded tables out and back, and its errors.
// The command-line cases run the real img2bitmap binary.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap_image.h"
#include "temp_folder.h"

namespace pcd8544::tools {
namespace {

namespace fs = std::filesystem;

// '#' is ink.
Image image_of(std::initializer_list<std::string_view> rows) {
  // The first row gives the width, so there must be at least one row and none may be shorter than
  // the first. "#.#" over ".#." makes a 3 x 2 image with ink at (0, 0), (2, 0) and (1, 1).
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
  // Every row ends in a newline, so comparing two pictures compares their shape too: 6 x 1 and 3 x
  // 2 give different text even when all pixels are blank.
  std::string out;
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) out += image.at(x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

// Takes a decoder's result as it is. The text for a missing image cannot equal the picture of a
// real one, so a failed decode shows up as an ordinary mismatch.
std::string picture_of(const std::optional<Image> &image) {
  return image ? picture_of(*image) : "(no image)\n";
}

// A PNG in memory, from 8-bit samples in libpng's simplified formats.
std::string encode_png(int width, int height, png_uint_32 format, const std::vector<uint8_t> &px) {
  png_image png;
  // libpng's simplified interface expects the structure zeroed and its version set before the
  // first call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = format;
  png_alloc_size_t size = 0;
  // The first call only measures and the second writes. The stride of 0 means rows packed without
  // padding, so px must hold width * height * channels samples: 24 for a 3 x 2 RGBA image.
  EXPECT_TRUE(png_image_write_get_memory_size(png, size, 0, px.data(), 0, nullptr));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, px.data(), 0, nullptr))
      << png.message;
  // The writing call stores the number of bytes it really used in size, and the string is cut to
  // that.
  out.resize(size);
  return out;
}

// The image as a grey PNG: ink black, the rest white.
std::string encode_png(const Image &image) {
  // The pixels go out in the order they are stored, which the encoder above reads as rows from the
  // top, each from left to right.
  std::vector<uint8_t> grey;
  for (bool ink : image.ink) grey.push_back(ink ? 0 : 255);
  return encode_png(image.width, image.height, PNG_FORMAT_GRAY, grey);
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

// Twelve rows make two bands of three columns, so six bytes. Column 0 has ink in rows 0 and 7,
// giving 0x01 + 0x80 = 0x81, and in row 8, which is bit 0 of the second band, giving 0x01. Row 11
// is bit 3 there, hence the two 0x08.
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
  // The noisy bytes differ from the packed ones only in bits 4 to 7 of the second band, such as
  // 0xf1 for 0x01. Those bits would be rows 12 to 15, which a picture 12 high does not have.
  EXPECT_EQ(picture_of(from_banded(noisy, 3, 12)), picture_of(image));
}

TEST(DecodeImage, ReadsPlainAndRawPbmAndPng) {
  const Image expected = image_of({
      "#.#",
      ".#.",
  });
  // In PBM a 1 is ink. The raw form starts each row on a new byte with the leftmost pixel in the
  // top bit: 101 becomes 0xa0 and 010 becomes 0x40.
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
  // The pairs around each limit fix the comparison. Grey 127 is ink and 128 is not, so the default
  // threshold is 128 and itself excluded, while alpha 128 still counts as opaque enough and 127
  // does not.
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
  // All the cases become one row of pixels, so column x of the decoded image belongs to pixels[x].
  // Inserting a case before green also moves the column 5 used at the end.
  std::vector<uint8_t> rgba;
  for (const auto &p : pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
  const std::string png = encode_png(static_cast<int>(std::size(pixels)), 1, PNG_FORMAT_RGBA, rgba);

  std::string error;
  const auto image = decode_image(png, error);
  ASSERT_TRUE(image) << error;
  for (int x = 0; x < image->width; x++)
    EXPECT_EQ(image->at(x, 0), pixels[x].ink) << pixels[x].what;

  // Green has luminance 149, which is not below the default but is below 200.
  const auto lighter = decode_image(png, error, {.threshold = 200});
  ASSERT_TRUE(lighter) << error;
  EXPECT_TRUE(lighter->at(5, 0)) << "green is ink below a threshold of 200";
}

// The folder and the extension are dropped, and a character that cannot stand in a C name becomes
// an underscore. A leading digit gets an underscore in front. In ".hidden" the dot starts the name
// rather than an extension, so the word is kept.
TEST(IdentifierFromPath, MakesACName) {
  EXPECT_EQ(identifier_from_path("art/logo-2.png"), "logo_2");
  EXPECT_EQ(identifier_from_path("3d.pbm"), "_3d");
  EXPECT_EQ(identifier_from_path("/tmp/.hidden"), "_hidden");
}

// Runs of the real tool, in a directory of their own.
class ImageToolTest : public testing::Test {
 protected:
  // status is the exit status, or -1 if the command did not end by exiting normally.
  struct Run {
    int status;
    std::string out, err;
  };

  void SetUp() override { dir_ = folder_.path(); }

  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  std::string write(const std::string &name, const std::string &bytes) const {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the tool is started. Binary mode and the string's own length keep zero bytes and line
    // ends as they are.
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  static std::string read(const std::string &file) {
    // A file that cannot be opened reads as an empty string, which a caller cannot tell from an
    // empty file.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs img2bitmap with the arguments (each quoted), capturing both outputs.
  Run run(const std::vector<std::string> &args) const {
    // The macro has to be a string literal, since it is joined to its neighbours at compile time.
    // The single quotes protect spaces and the like, but an argument must not contain a single
    // quote itself.
    std::string command = "'" IMG2BITMAP_PATH "'";
    for (const auto &a : args) command += " '" + a + "'";
    command += " >'" + path("stdout") + "' 2>'" + path("stderr") + "'";
    const int raw = std::system(command.c_str());
    // system() returns a wait status, which has to be unpacked to get the exit status. Both output
    // files are overwritten by each run, so they are read into the result at once.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(path("stdout")), read(path("stderr"))};
  }

 private:
  const test::TempFolder folder_;
  fs::path dir_;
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

    // With -o the table goes to the file, and the tool is expected to print nothing at all on
    // success.
    const Run to_table = run({"--name", "arrow", "-o", path("arrow.h"), input});
    ASSERT_EQ(to_table.status, 0) << to_table.err;
    EXPECT_EQ(to_table.out + to_table.err, "");
    const std::string source = read(path("arrow.h"));
    EXPECT_NE(source.find("const uint8_t arrow[] = {"), std::string::npos) << source;
    // The size has to travel in this comment, because the bytes alone leave the height open: 13 x
    // 11 takes 26 bytes, and so does 13 x 16. Reading the table back relies on it.
    EXPECT_NE(source.find("}; // 13 x 11\n"), std::string::npos) << source;

    std::string error;
    // Checked against to_banded() directly, so two errors that cancel each other out on the way
    // there and back would still be noticed.
    const auto table = parse_table(source, error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->name, "arrow");
    EXPECT_EQ(table->bytes, to_banded(kSample));

    const Run back = run({"--to-pbm", "-o", path("back.pbm"), path("arrow.h")});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(picture_of(load_image(path("back.pbm"), error)), picture_of(kSample)) << error;
  }
}

TEST_F(ImageToolTest, TakesSizesFrom1To255AndAWholeFrameForFullscreen) {
  // The smallest and largest sizes that are accepted; the first ones outside, 0 and 256, are in
  // the next test.
  const struct {
    int w, h;
    bool fullscreen;
  } cases[] = {{1, 1, false}, {255, 255, false}, {255, 1, false}, {84, 48, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const std::string input = write("size.pbm", encode_pbm_raw(Image(c.w, c.h)));
    const Run r = c.fullscreen ? run({"--fullscreen", input}) : run({input});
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
  // The GIF bytes are given with their length because they contain zeros, at which a plain literal
  // would end. In the short P4 case a row of 9 pixels takes 2 bytes, so two rows need 4 and only 3
  // are there. The last size case, 70000 wide, fails with a message of its own instead of the one
  // for the 1 to 255 range.
  const struct {
    const char *what;
    std::string bytes;  // written to the input file, unless missing
    bool missing;
    std::vector<std::string> options;
    const char *message;  // what the line must contain
  } cases[] = {
      {"missing file", "", true, {}, "cannot open: No such file or directory"},
      {"GIF", std::string("GIF89a\x01\x00\x01\x00", 10), false, {}, "unknown image format"},
      {"empty file", "", false, {}, "unknown image format"},
      {"PGM, not PBM", "P2\n1 1\n255\n0\n", false, {}, "unknown image format"},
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
      {"width 256", encode_pbm_raw(Image(256, 1)), false, {}, "the image is 256 x 1"},
      {"height 256", encode_pbm_raw(Image(1, 256)), false, {}, "the image is 1 x 256"},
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
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Nothing is written under this name, and the folder is fresh for each test, so the file is
    // sure to be missing.
    const std::string input = c.missing ? path("absent.png") : write("input", c.bytes);
    std::vector<std::string> args = c.options;
    args.push_back(input);
    const Run r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The line must start with the tool's name and the input path; rfind with position 0 checks
    // just that. The message itself is searched for anywhere after it, so a case may give only a
    // part.
    EXPECT_EQ(r.err.rfind("img2bitmap: " + input + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST_F(ImageToolTest, RefusesAWrongCommandLineWithStatus2) {
  // In order: no input, an unknown option, two inputs, a threshold of 0, and an option without its
  // value. None of the named files exists, so status 2 rather than 1 also shows that the command
  // line is refused before any file is opened.
  const std::vector<std::vector<std::string>> command_lines = {
      {}, {"--bogus", "x.png"}, {"a.png", "b.png"}, {"--threshold", "0", "a.png"}, {"--name"}};
  for (const auto &args : command_lines) {
    const Run r = run(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
}  // namespace pcd8544::tools
