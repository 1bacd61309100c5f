// bitmap_preview - shows tables made by img2bitmap on the panel, one screen
// each, centred, a second apart. On the emulated panel that is the terminal
// view, or PNGs with PCD8544_EMU_PNG or PCD8544_EMU_SHEET.
//   bitmap_preview TABLE...
#include <cstdio>
#include <optional>
#include <string>

#include "PCD8544.h"
#include "bitmap_image.h"
#include "gpio.h"

using namespace pcd8544::tools;

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bitmap_preview TABLE...\n");
    return 2;
  }
  if (wiringPiSetup() == -1) {
    std::puts("wiringPi-Error");
    return 1;
  }
  LCDInit(0, 1, 2, 3, 4, 45);
  for (int i = 1; i < argc; i++) {
    std::string source, error;
    std::optional<Table> table;
    if (read_file(argv[i], source, error)) table = parse_table(source, error);
    if (!table) {
      std::fprintf(stderr, "bitmap_preview: %s: %s\n", argv[i], error.c_str());
      return 1;
    }
    if (table->width < 1 || table->width > 255 || table->height < 1 || table->height > 255) {
      std::fprintf(stderr, "bitmap_preview: %s: the table is %d x %d\n", argv[i], table->width,
                   table->height);
      return 1;
    }
    LCDclear();
    const int x = table->width < 84 ? (84 - table->width) / 2 : 0;
    const int y = table->height < 48 ? (48 - table->height) / 2 : 0;
    LCDdrawbitmap(static_cast<uint8_t>(x), static_cast<uint8_t>(y), table->bytes.data(),
                  static_cast<uint8_t>(table->width), static_cast<uint8_t>(table->height), 1);
    LCDdisplay();
    delay(1000);
  }
  return 0;
}
