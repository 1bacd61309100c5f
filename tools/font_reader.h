// The font reader behind bdfgen: a font file's glyphs, read through FreeType
// (BDF, PCF, TrueType and OpenType; gzip-compressed files too), and the
// table for LCDsetFont() made from them.
//
// BDF is a text format that FreeType reads leniently: a short or long bitmap
// row, rows past a glyph's height, a CHARS count that does not match and an
// integer property too large for 32 bits all pass it silently. A BDF file is
// therefore checked line by line first (check_bdf), and refused with the line
// at fault; FreeType then reads the glyphs. Every fault is a FontError whose
// message is a whole "FILE:LINE: error: ..." or "FILE: error: ..." line.
#ifndef PCD8544_TOOLS_FONT_READER_H
#define PCD8544_TOOLS_FONT_READER_H

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pcd8544::font {

struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A glyph as the font file draws it: a bitmap whose top-left pixel lies
// `left` columns right of the origin and `top` rows above the baseline.
struct Glyph {
  long code = -1;
  std::string name;  // as the file names it (may be empty); never trusted as code
  int advance = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::vector<bool>> rows;  // height rows of width pixels
};

struct Font {
  std::string font_name;  // BDF FONT, else the family and style
  std::string copyright;  // the COPYRIGHT property (or the font's copyright notice)
  int ascent = 0, descent = 0;
  bool bdf = false;                // a BDF text file (--subset copies from it)
  std::map<long, Glyph> glyphs;    // by code point
  std::vector<std::string> lines;  // BDF: the file's lines
  size_t header_lines = 0;         // BDF: the lines before CHARS
  std::map<long, std::pair<size_t, size_t>> glyph_lines;  // BDF: STARTCHAR..ENDCHAR, by code
};

// What check_bdf found out about a BDF file besides its faults.
struct BdfOutline {
  std::vector<std::string> lines;
  size_t header_lines = 0;
  std::map<long, std::pair<size_t, size_t>> glyph_lines;
  std::map<long, std::string> names;
};

// The most glyphs, and bytes of glyph rows, one table holds (its indices and
// offsets are 16 bits).
constexpr size_t kMaxGlyphs = 0xFFFF;
constexpr size_t kMaxBitmapBytes = 0xFFFF;

// Refuses a malformed BDF file, naming its line.
BdfOutline check_bdf(const std::string &text, const std::string &file);

// Reads a font from its bytes (gzip-compressed or not). size_px renders a
// scalable font at that many pixels per em (0: refused for a scalable font);
// only_codes, when not empty, limits the glyphs rendered to those.
Font read_font(const std::string &data, const std::string &file, int size_px,
               const std::set<long> &only_codes = {});

// The table's text: a pcd8544_font called name whose name field is short_name.
struct TableOptions {
  std::string name;        // a C identifier (checked by c_name_fault)
  std::string short_name;  // the font's name in the table
  std::string input;       // the source file, named in the header comment
  long replacement = -1;   // code point of the replacement glyph; -1: U+FFFD or '?'
};
std::string make_table(const Font &font, const std::vector<const Glyph *> &chosen,
                       const TableOptions &options);

// Why name cannot name the table in C and C++ ("" when it can).
std::string c_name_fault(const std::string &name);

// A BDF file of the font's header and the chosen glyphs' lines as they stand.
std::string make_subset(const Font &font, const std::vector<const Glyph *> &chosen);

std::string code_name(long code);

}  // namespace pcd8544::font

#endif
