// img2bitmap - turns a picture into a C table for LCDdrawbitmap(), and such a
// table back into a picture. See docs/bitmaps.md.
//
//   img2bitmap [--name NAME] [--output FILE] [--threshold N] [--fullscreen] IMAGE
//   img2bitmap --to-pbm [--output FILE] TABLE
//
// IMAGE is a PBM (plain P1 or raw P4; 1 is ink) or a PNG (ink where a pixel is
// at least half opaque and darker than the threshold). Every failure is one
// line on standard error and exit status 1; a wrong command line gives 2.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "bitmap_image.h"

namespace {

using namespace pcd8544::tools;

constexpr int kMaxBitmapSide = 255;  // LCDdrawbitmap() takes 8-bit sizes
constexpr int kPanelWidth = 84;
constexpr int kPanelHeight = 48;

const char kUsage[] =
    "usage: img2bitmap [options] IMAGE       picture -> C table for LCDdrawbitmap()\n"
    "       img2bitmap --to-pbm [options] TABLE   C table -> plain PBM picture\n"
    "\n"
    "IMAGE is a PBM (P1 or P4; 1 is ink) or a PNG (ink where a pixel is at least\n"
    "half opaque and its luminance is below the threshold).\n"
    "\n"
    "  -n, --name NAME      name of the table (default: from the file name)\n"
    "  -o, --output FILE    write to FILE instead of standard output\n"
    "  -t, --threshold N    PNG luminance below N (1-256) is ink (default 128)\n"
    "      --fullscreen     the image must be a whole frame, 84 x 48\n"
    "      --to-pbm         read a table made by img2bitmap, write a P1 PBM\n"
    "  -h, --help           show this help\n";

int fail(const std::string &message) {
  std::fprintf(stderr, "img2bitmap: %s\n", message.c_str());
  return 1;
}

int usage_error(const std::string &message) {
  std::fprintf(stderr, "img2bitmap: %s (try --help)\n", message.c_str());
  return 2;
}

int write_output(const std::string &path, const std::string &text) {
  if (path.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write standard output");
  }
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  return out ? 0 : fail(path + ": cannot write");
}

std::string size_text(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

int main(int argc, char **argv) {
  std::string input, output, name;
  int threshold = 128;
  bool fullscreen = false, to_pbm = false;

  for (int i = 1; i < argc; i++) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string &into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "-n" || arg == "--name") {
      if (!value(name)) return usage_error("--name needs a value");
    } else if (arg == "-o" || arg == "--output") {
      if (!value(output)) return usage_error("--output needs a value");
    } else if (arg == "-t" || arg == "--threshold") {
      std::string text;
      if (!value(text)) return usage_error("--threshold needs a value");
      char *end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || n < 1 || n > 256) {
        return usage_error("--threshold takes a number from 1 to 256");
      }
      threshold = static_cast<int>(n);
    } else if (arg == "--fullscreen") {
      fullscreen = true;
    } else if (arg == "--to-pbm") {
      to_pbm = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option " + std::string(arg));
    } else if (input.empty()) {
      input = arg;
    } else {
      return usage_error("one input file only");
    }
  }
  if (input.empty()) return usage_error("no input file");

  if (to_pbm) {
    std::ifstream file(input, std::ios::binary);
    if (!file) return fail(input + ": cannot open");
    const std::string source{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
    std::string error;
    const auto table = parse_table(source, error);
    if (!table) return fail(input + ": " + error);
    const Image image = from_banded(table->bytes, table->width, table->height);
    return write_output(output, encode_pbm_plain(image, {table->name + " from " + input}));
  }

  std::string error;
  const auto image = load_image(input, error, {threshold});
  if (!image) return fail(input + ": " + error);

  const std::string size = size_text(image->width, image->height);
  if (fullscreen) {
    if (image->width != kPanelWidth || image->height != kPanelHeight) {
      return fail(input + ": the image is " + size + "; --fullscreen takes exactly 84 x 48");
    }
  } else if (image->width < 1 || image->width > kMaxBitmapSide || image->height < 1 ||
             image->height > kMaxBitmapSide) {
    return fail(input + ": the image is " + size + "; a bitmap is 1 to 255 pixels each way");
  }

  if (name.empty()) name = identifier_from_path(input);
  const std::string call = "LCDdrawbitmap(" + std::string(fullscreen ? "0, 0, " : "x, y, ") + name +
                           ", " + std::to_string(image->width) + ", " +
                           std::to_string(image->height) + ", 1)";
  TableFormat format;
  format.comments = {
      name + ": " + size + " bitmap, made by img2bitmap from " + input + ".",
      (fullscreen ? "A whole frame: draw it with " + call + " or copy it into pcd8544_buffer."
                  : "Draw it with " + call + "."),
      "Banded: bank after bank of " + std::to_string(image->width) +
          " column bytes, bit 0 the top row of its bank.",
  };
  return write_output(output, format_table(name, *image, format));
}
