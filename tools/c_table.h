// c_table.h - bitmaps as C tables: the writer, the reader of what it writes,
// and the names such a table may have.
#ifndef PCD8544_TOOLS_C_TABLE_H
#define PCD8544_TOOLS_C_TABLE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "one_bit.h"

namespace pcd8544::tools {

// A bitmap as C source:
//
//   // comment lines, each given line after "// "
//   const uint8_t NAME[] = {
//       /* bank 0, rows 0-7 */
//       /*  0 0110 */            one comment per pixel row, 1 = ink
//       ...
//       0x06, 0x09, ...          the bank's bytes, 12 to a line
//       ...
//   }; // W x H
//
// With sized set, the array is declared with its size: NAME[504].
struct TableFormat {
  std::vector<std::string> comments;
  bool sized = false;
};
std::string format_table(std::string_view name, const Image &image, const TableFormat &format = {});

// A table read back from C source in the form format_table() writes: the name
// after "uint8_t", the bytes between the braces (comments skipped, hex or
// decimal), and the size from the "// W x H" comment after the closing "};".
struct Table {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
};
std::optional<Table> parse_table(std::string_view source, std::string &error);

// Whether text can name a table in C and C++: a letter or '_', then letters,
// digits and '_', and not a keyword of either language.
bool is_c_identifier(std::string_view text);

// A C identifier made from a file name: its base name without the extension,
// every other character than a letter, digit or underscore replaced by '_',
// a leading '_' added before a digit and a trailing one after a keyword.
// "logo-2.png" gives "logo_2", "int.png" "int_".
std::string identifier_from_path(std::string_view path);

}  // namespace pcd8544::tools

#endif
