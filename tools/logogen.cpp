// logogen - turns the logo picture (a PBM, 84 x 48) into the C table pi_logo
// that the driver copies into the frame buffer, in the frame buffer's own
// banded layout:
//
//   logogen driver/pi_logo.pbm driver/pi_logo.inc
//
// The source path is written into the table's first line as given, so run it
// from the repository root (the logo_inc build target does).
#include <cstdio>
#include <fstream>
#include <string>

#include "bitmap_image.h"

namespace {

constexpr int kLogoWidth = 84;
constexpr int kLogoHeight = 48;

int fail(const std::string &message) {
  std::fprintf(stderr, "logogen: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace pcd8544::tools;
  if (argc != 3) {
    std::fprintf(stderr, "usage: logogen LOGO.pbm OUTPUT.inc\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string output = argv[2];

  std::string error;
  const auto image = load_image(source, error);
  if (!image) return fail(source + ": " + error);
  if (image->width != kLogoWidth || image->height != kLogoHeight) {
    return fail(source + ": the logo is " + std::to_string(image->width) + " x " +
                std::to_string(image->height) + "; it must fill the panel, 84 x 48");
  }

  TableFormat format;
  format.sized = true;
  format.comments = {
      "GENERATED CODE DO NOT MODIFY! Made from " + source + " by tools/logogen:",
      "  logogen " + source + " driver/pi_logo.inc  (build target logo_inc)",
      "Edit the picture instead. The full-screen logo in the frame buffer's banded",
      "layout: bank after bank of 84 column bytes, bit 0 the top row of its bank.",
  };
  const std::string table = format_table("pi_logo", *image, format);

  std::ofstream out(output, std::ios::binary);
  out << table;
  out.close();
  if (!out) return fail(output + ": cannot write");
  return 0;
}
