// Fuzz target for bdfgen's font reader: the BDF pre-check, FreeType's reading
// of BDF, PCF, TrueType and OpenType (gzip-compressed or not), and the table
// made of what it reads. What it accepts must hold together:
// - every glyph's bitmap has the rows and columns it claims, and a code point;
// - the table of all its glyphs (or the refusal of them) comes with the
//   font's ascent and descent, every cell within the panel;
// - a BDF font read back from its --subset of every glyph gives the same table.
// Any refusal is a FontError of one line naming the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "font_reader.h"

using namespace pcd8544::font;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_error(const FontError &e) {
  const std::string message = e.what();
  check(!message.empty() && message.find('\n') == std::string::npos);
  check(message.rfind("font:", 0) == 0 || message.rfind("bdfgen: error: ", 0) == 0);
}

std::string table_of(const Font &font) {
  std::vector<const Glyph *> chosen;
  for (const auto &[code, g] : font.glyphs) {
    check(g.code == code && code >= 0 && code <= 0x10FFFF);
    check(g.width >= 0 && g.height >= 0 && g.rows.size() == static_cast<size_t>(g.height));
    for (const auto &row : g.rows) check(row.size() == static_cast<size_t>(g.width));
    chosen.push_back(&g);
  }
  if (chosen.empty()) return "";
  TableOptions options;
  options.name = "pcd8544_font_fuzz";
  options.short_name = "fuzz";
  options.input = "font";
  options.replacement = chosen.front()->code;
  try {
    return make_table(font, chosen, options);
  } catch (const FontError &e) {
    check_error(e);
    return "";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  Font font;
  try {
    font = read_font(bytes, "font", 0);
  } catch (const FontError &e) {
    check_error(e);
    if (std::string(e.what()).find("a scalable font") == std::string::npos) return 0;
    // A scalable font, at a size its length chooses.
    try {
      font = read_font(bytes, "font", 1 + static_cast<int>(size % 24), {32, 48, 65, 103, 0xE9});
    } catch (const FontError &e2) {
      check_error(e2);
      return 0;
    }
  }
  const std::string table = table_of(font);
  if (font.bdf && !font.glyphs.empty()) {
    std::vector<const Glyph *> all;
    for (const auto &entry : font.glyphs) all.push_back(&entry.second);
    const std::string subset = make_subset(font, all);
    try {
      const Font again = read_font(subset, "font", 0);
      check(table_of(again) == table);
    } catch (const FontError &e) {
      check_error(e);
      std::abort();  // the subset of a font read is itself readable
    }
  }
  return 0;
}
