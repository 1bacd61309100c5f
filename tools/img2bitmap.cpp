// img2bitmap - turns a picture into a C table for LCDdrawbitmap(), and such a
// table back into a picture. See docs/bitmaps.md.
//
//   img2bitmap [--name NAME] [--output FILE] [--size WxH | --fullscreen]
//              [--threshold N | --dither] [--invert] IMAGE
//   img2bitmap --to-pbm [--output FILE] TABLE
//
// IMAGE is a PNG or a PBM, PGM or PPM. A picture larger than the box (the
// panel, 84 x 48, unless --size says otherwise) is scaled down to fit it,
// keeping its shape; then each pixel darker than the threshold is ink, or
// the picture is dithered. Every failure is one line on standard error and
// exit status 1; a wrong command line gives 2.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bitmap_image.h"

namespace {

using namespace pcd8544::tools;

constexpr int kMaxBitmapSide = 255;  // LCDdrawbitmap() takes 8-bit sizes
// These two serve only the --fullscreen check. That option refuses --size, so the box is then
// Conversion's default, and both pairs must stay 84 and 48 for a scaled picture to pass.
constexpr int kPanelWidth = 84;
constexpr int kPanelHeight = 48;

const char kUsage[] =
    "usage: img2bitmap [options] IMAGE       picture -> C table for LCDdrawbitmap()\n"
    "       img2bitmap --to-pbm [options] TABLE   C table -> plain PBM picture\n"
    "\n"
    "IMAGE is a PNG (transparent parts count as white) or a PBM, PGM or PPM.\n"
    "A picture larger than the box is scaled down to fit it, keeping its shape;\n"
    "then a pixel is ink where its luminance (0-255) is below the threshold,\n"
    "or the picture is dithered.\n"
    "\n"
    "  -n, --name NAME      name of the table (default: from the file name)\n"
    "  -o, --output FILE    write to FILE instead of standard output\n"
    "  -s, --size WxH       the box to fit, each side 1-255 (default 84x48)\n"
    "  -t, --threshold N    luminance below N (1-256) is ink (default 128)\n"
    "  -d, --dither         Floyd-Steinberg dithering instead of a threshold\n"
    "  -i, --invert         swap ink and no ink\n"
    "      --fullscreen     the result must be a whole frame, 84 x 48\n"
    "      --to-pbm         read a table made by img2bitmap, write a P1 PBM\n"
    "  -h, --help           show this help\n";

// Returns the exit status, so main() and write_output() can report and leave in one statement.
int fail(const std::string &message) {
  std::fprintf(stderr, "img2bitmap: %s\n", message.c_str());
  return 1;
}

int usage_error(const std::string &message) {
  std::fprintf(stderr, "img2bitmap: %s (try --help)\n", message.c_str());
  return 2;
}

// Writes the finished text to path, or to standard output when path is empty, and returns the exit
// status for main(). Callers build the whole text first, so a picture that fails to convert leaves
// an existing output file as it was.
int write_output(const std::string &path, const std::string &text) {
  if (path.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The result of fwrite() can go unchecked because a write error stays recorded in the stream
    // for ferror(). The flush forces buffered text out, so a full disk shows up here and not after
    // main() has returned 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      return fail(std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return 0;
  }
  // Binary mode keeps each '\n' a single byte on every platform.
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return fail(path + ": cannot write: " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose() may overwrite errno, so the reason for a short write is kept before closing.
  const int saved = errno;
  // fclose() stands first in the condition so that the file is closed even after a failed write.
  // It can also fail by itself, when the last buffered bytes do not reach the disk; errno is then
  // the fresh one.
  if (std::fclose(file) != 0 || !written) {
    return fail(path + ": cannot write: " + std::strerror(written ? errno : saved));
  }
  return 0;
}

std::string size_text(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// "WxH", each side 1-255.
bool parse_box(const std::string &text, int &width, int &height) {
  // Splits at the first x: "84x48" gives "84" and "48". "84x48x2" leaves "48x2" for the height,
  // which is refused because strtol() stops before the end of it.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto side = [](const std::string &part, int &into) {
    char *end = nullptr;
    const long n = std::strtol(part.c_str(), &end, 10);
    // strtol() would skip leading blanks and accept a sign, so the first character has to be a
    // digit. A number too large for long comes back as LONG_MAX and fails the range test.
    if (part.empty() || part[0] < '0' || part[0] > '9' || *end != '\0' || n < 1 ||
        n > kMaxBitmapSide)
      return false;
    into = static_cast<int>(n);
    return true;
  };
  // width may already be changed when the height is refused; main() exits on false, so a half-set
  // box is not used.
  return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

}  // namespace

int main(int argc, char **argv) {
  std::string input, output, name;
  Conversion conversion;
  bool fullscreen = false, to_pbm = false, sized = false, thresholded = false;

  // Options and the input file may come in any order, and a repeated option that takes a value
  // replaces the earlier one.
  for (int i = 1; i < argc; i++) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it again. The value may itself begin with '-': "-o -d" names an output file "-d".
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
      // The name becomes part of the C source that is written, so it is checked before any work is
      // done.
      if (!is_c_identifier(name)) {
        return usage_error("--name '" + name +
                           "' is not a C identifier (letters, digits and '_', not starting with a "
                           "digit, not a keyword)");
      }
    } else if (arg == "-o" || arg == "--output") {
      if (!value(output)) return usage_error("--output needs a value");
    } else if (arg == "-s" || arg == "--size") {
      std::string text;
      if (!value(text)) return usage_error("--size needs a value");
      if (!parse_box(text, conversion.box_width, conversion.box_height)) {
        return usage_error("--size takes WxH, each from 1 to 255, such as 84x48");
      }
      sized = true;
    } else if (arg == "-t" || arg == "--threshold") {
      std::string text;
      if (!value(text)) return usage_error("--threshold needs a value");
      char *end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      // 256 is allowed because the test is "below N" and white is 255: with 256 even white becomes
      // ink, while 1 leaves only levels below 1.
      if (text.empty() || *end != '\0' || n < 1 || n > 256) {
        return usage_error("--threshold takes a number from 1 to 256");
      }
      conversion.threshold = static_cast<int>(n);
      thresholded = true;
    } else if (arg == "-d" || arg == "--dither") {
      conversion.dither = true;
    } else if (arg == "-i" || arg == "--invert") {
      conversion.invert = true;
    } else if (arg == "--fullscreen") {
      fullscreen = true;
    } else if (arg == "--to-pbm") {
      to_pbm = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here; having no letter after the dash, it counts as the input
      // path.
      return usage_error("unknown option " + std::string(arg));
    } else if (input.empty()) {
      input = arg;
    } else {
      return usage_error("one input file only");
    }
  }
  if (input.empty()) return usage_error("no input file");
  // Conflicts are checked after the loop, so the order of the two options does not matter.
  if (thresholded && conversion.dither) return usage_error("--threshold or --dither, not both");
  if (fullscreen && sized) return usage_error("--fullscreen or --size, not both");

  // The way back from table to picture: of the option values, only output has an effect here.
  if (to_pbm) {
    std::string source, error;
    if (!read_file(input, source, error)) return fail(input + ": " + error);
    const auto table = parse_table(source, error);
    if (!table) return fail(input + ": " + error);
    // from_banded() sizes its Image from these two numbers, and a negative one would turn into a
    // huge size_t, so they are bounded first.
    if (table->width < 1 || table->width > kMaxBitmapSide || table->height < 1 ||
        table->height > kMaxBitmapSide) {
      return fail(input + ": the table is " + size_text(table->width, table->height) +
                  "; a bitmap is 1 to 255 pixels each way");
    }
    const Image image = from_banded(table->bytes, table->width, table->height);
    return write_output(output, encode_pbm_plain(image, {table->name + " from " + input}));
  }

  // Read a row at a time: a big picture scaled down is never held whole.
  std::string error, bytes;
  Size picture;
  if (!read_file(input, bytes, error)) return fail(input + ": " + error);
  const auto converted = convert_picture(bytes, conversion, error, &picture);
  if (!converted) return fail(input + ": " + error);
  const std::string original = size_text(picture.width, picture.height);
  // fit_size() returns a side of 0 unchanged, so an empty picture is not stopped by the scaling
  // and has to be refused here.
  if (picture.width < 1 || picture.height < 1) {
    return fail(input + ": the image is " + original + "; a bitmap is 1 to 255 pixels each way");
  }

  const Image &image = *converted;
  const std::string size = size_text(image.width, image.height);
  // Both texts come from size_text(), so they differ exactly when the sizes do.
  const bool scaled = size != original;
  // Pictures are never enlarged, and shape is kept: 168 x 96 scales to 84 x 48 and passes, 100 x
  // 48 becomes 84 x 40 and fails, and so does 40 x 30 at its own size.
  if (fullscreen && (image.width != kPanelWidth || image.height != kPanelHeight)) {
    return fail(input + ": the image is " + original +
                (scaled ? ", " + size + " once scaled" : "") +
                "; --fullscreen takes exactly 84 x 48");
  }

  if (name.empty()) name = identifier_from_path(input);
  // For a table logo of 40 x 30 this reads "LCDdrawbitmap(x, y, logo, 40, 30, 1)"; x and y are
  // left for the reader to fill in, but a whole frame can only start at 0, 0.
  const std::string call = "LCDdrawbitmap(" + std::string(fullscreen ? "0, 0, " : "x, y, ") + name +
                           ", " + std::to_string(image.width) + ", " +
                           std::to_string(image.height) + ", 1)";
  TableFormat format;
  format.comments.push_back(name + ": " + size + " bitmap, made by img2bitmap from " + input + ".");
  // Added only when the table differs from a plain threshold at the picture's own size, for
  // example "Scaled down from 168 x 96, inverted."
  if (scaled || conversion.dither || conversion.invert) {
    std::string how = scaled ? "Scaled down from " + original : std::string("At its own size");
    if (conversion.dither) how += ", Floyd-Steinberg dithered";
    if (conversion.invert) how += ", inverted";
    format.comments.push_back(how + ".");
  }
  format.comments.push_back(fullscreen ? "A whole frame: draw it with " + call +
                                             " or copy it into pcd8544_buffer."
                                       : "Draw it with " + call + ".");
  format.comments.push_back("Banded: bank after bank of " + std::to_string(image.width) +
                            " column bytes, bit 0 the top row of its bank.");
  return write_output(output, format_table(name, image, format));
}
