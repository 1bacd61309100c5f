// bdfgen - turns an X11 BDF bitmap font into a font table for LCDsetFont()
// (a pcd8544_font and its glyphs, as C++ source), or into a smaller BDF of
// the chosen characters only.
//
//   bdfgen [--name NAME] [--chars SET] [--replacement CP] [--subset] IN.bdf OUT
//
// SET lists the code points to take, comma separated, each a number (decimal,
// 0x.. or U+..) or a range A-B: "32-126,0xB0,U+2190-U+2193". Without it every
// glyph of the font with an encoding is taken. A code point of SET that the
// font lacks is an error.
//
// NAME is the font object's C name, by default pcd8544_font_ and OUT's base
// name without its extension. The replacement glyph is that of CP, by default
// U+FFFD where it is taken, else '?'.
//
// With --subset, OUT is a BDF file holding the font's header (properties,
// comments, copyright) and the chosen glyphs as they stand, which is how the
// editable sources in driver/fonts/ are made from a system's fonts.
//
// The table keeps every glyph's ink inside its cell: a glyph whose ink
// starts left of its origin is moved right, and an advance that ink passes
// is widened; the ascent and descent grow to hold every chosen glyph. The
// ink box is trimmed of blank rows and columns. Any fault is reported as
// "FILE:LINE: error: ..." (or "bdfgen: error: ..."), exit status 1, and
// nothing is written; a wrong command line gives exit status 2.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kPanelWidth = 84;
constexpr int kPanelHeight = 48;
constexpr long kMaxCodePoint = 0x10FFFF;

struct Failure {
  std::string message;
};

struct Glyph {
  std::string name;
  long code = -1;
  int advance = 0;
  int width = 0, height = 0, x_offset = 0, y_offset = 0;  // BBX
  std::vector<std::vector<bool>> rows;                    // height rows of width pixels
  std::vector<std::string> source;                        // its lines, for --subset
  int line = 0;
};

struct Font {
  std::vector<std::string> header;  // STARTFONT up to (not including) CHARS
  std::string font_name;
  int ascent = 0, descent = 0;
  bool have_ascent = false, have_descent = false;
  int bbx_height = 0, bbx_y = 0;
  bool have_bbx = false;
  std::map<long, Glyph> glyphs;
};

std::string trimmed(const std::string &line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) end--;
  size_t start = 0;
  while (start < end && (line[start] == ' ' || line[start] == '\t')) start++;
  return line.substr(start, end - start);
}

std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

class Reader {
 public:
  Reader(std::istream &in, std::string file) : in_(in), file_(std::move(file)) {}

  bool next(std::string &line) {
    std::string raw;
    if (!std::getline(in_, raw)) return false;
    line_no_++;
    line = trimmed(raw);
    return true;
  }
  [[noreturn]] void fail(const std::string &message) const {
    throw Failure{file_ + ":" + std::to_string(line_no_) + ": error: " + message};
  }
  int line_no() const { return line_no_; }

  // The numbers after a keyword: exactly n of them, each an integer.
  std::vector<long> numbers(const std::vector<std::string> &w, size_t n) const {
    if (w.size() != n + 1)
      fail(w[0] + " takes " + std::to_string(n) + " number" + (n == 1 ? "" : "s"));
    std::vector<long> out;
    for (size_t i = 1; i < w.size(); i++) {
      size_t used = 0;
      long v = 0;
      try {
        v = std::stol(w[i], &used, 10);
      } catch (const std::exception &) {
        used = 0;
      }
      if (used != w[i].size()) fail(w[0] + ": \"" + w[i] + "\" is not a number");
      out.push_back(v);
    }
    return out;
  }

 private:
  std::istream &in_;
  std::string file_;
  int line_no_ = 0;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Glyph read_glyph(Reader &r, const std::string &start_line) {
  Glyph g;
  g.line = r.line_no();
  g.name = trimmed(start_line.substr(9));
  g.source.push_back(start_line);
  bool have_encoding = false, have_dwidth = false, have_bbx = false;
  std::string line;
  while (r.next(line)) {
    g.source.push_back(line);
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    if (w[0] == "ENCODING") {
      if (w.size() < 2) r.fail("ENCODING takes a number");
      g.code = r.numbers({w[0], w[1]}, 1)[0];
      have_encoding = true;
    } else if (w[0] == "DWIDTH") {
      const std::vector<long> v = r.numbers(w, 2);
      if (v[0] < 0) r.fail("glyph \"" + g.name + "\" has a negative advance");
      g.advance = static_cast<int>(std::min(v[0], 1000L));
      have_dwidth = true;
    } else if (w[0] == "BBX") {
      const std::vector<long> v = r.numbers(w, 4);
      if (v[0] < 0 || v[1] < 0 || v[0] > 1000 || v[1] > 1000 || v[2] < -1000 || v[2] > 1000 ||
          v[3] < -1000 || v[3] > 1000)
        r.fail("BBX of glyph \"" + g.name + "\" is out of range");
      g.width = static_cast<int>(v[0]);
      g.height = static_cast<int>(v[1]);
      g.x_offset = static_cast<int>(v[2]);
      g.y_offset = static_cast<int>(v[3]);
      have_bbx = true;
    } else if (w[0] == "BITMAP") {
      if (!have_bbx) r.fail("BITMAP of glyph \"" + g.name + "\" before its BBX");
      const size_t digits = static_cast<size_t>((g.width + 7) / 8 * 2);
      for (int row = 0; row < g.height; row++) {
        if (!r.next(line)) r.fail("the file ends inside the bitmap of glyph \"" + g.name + "\"");
        g.source.push_back(line);
        if (line.size() < digits)
          r.fail("bitmap row " + std::to_string(row + 1) + " of glyph \"" + g.name + "\" has " +
                 std::to_string(line.size()) + " hex digits, needs " + std::to_string(digits));
        std::vector<bool> pixels(static_cast<size_t>(g.width));
        for (size_t i = 0; i < line.size(); i++)
          if (hex_digit(line[i]) < 0)
            r.fail("bitmap row " + std::to_string(row + 1) + " of glyph \"" + g.name +
                   "\" is not hexadecimal");
        for (int x = 0; x < g.width; x++) {
          const int nibble = hex_digit(line[static_cast<size_t>(x / 4)]);
          pixels[static_cast<size_t>(x)] = (nibble >> (3 - x % 4)) & 1;
        }
        g.rows.push_back(pixels);
      }
    } else if (w[0] == "ENDCHAR") {
      if (!have_encoding) r.fail("glyph \"" + g.name + "\" ends without an ENCODING");
      if (!have_dwidth) r.fail("glyph \"" + g.name + "\" ends without a DWIDTH");
      if (!have_bbx) r.fail("glyph \"" + g.name + "\" ends without a BBX");
      if (static_cast<int>(g.rows.size()) != g.height)
        r.fail("glyph \"" + g.name + "\" ends without its BITMAP");
      return g;
    } else if (w[0] == "STARTCHAR" || w[0] == "ENDFONT") {
      r.fail("glyph \"" + g.name + "\" has no ENDCHAR");
    }
  }
  r.fail("the file ends inside glyph \"" + g.name + "\"");
}

Font read_font(std::istream &in, const std::string &file) {
  Reader r(in, file);
  Font font;
  std::string line;
  if (!r.next(line) || line.rfind("STARTFONT", 0) != 0)
    r.fail("not a BDF font: the first line must be STARTFONT");
  font.header.push_back(line);
  bool in_chars = false, ended = false;
  while (r.next(line)) {
    const std::vector<std::string> w = words(line);
    if (!in_chars) {
      if (!w.empty() && w[0] == "CHARS") {
        r.numbers(w, 1);
        in_chars = true;
        continue;
      }
      font.header.push_back(line);
      if (w.empty()) continue;
      if (w[0] == "FONT") font.font_name = trimmed(line.substr(4));
      if (w[0] == "FONT_ASCENT") {
        font.ascent = static_cast<int>(r.numbers(w, 1)[0]);
        font.have_ascent = true;
      }
      if (w[0] == "FONT_DESCENT") {
        font.descent = static_cast<int>(r.numbers(w, 1)[0]);
        font.have_descent = true;
      }
      if (w[0] == "FONTBOUNDINGBOX") {
        const std::vector<long> v = r.numbers(w, 4);
        font.bbx_height = static_cast<int>(v[1]);
        font.bbx_y = static_cast<int>(v[3]);
        font.have_bbx = true;
      }
      if (w[0] == "STARTCHAR" || w[0] == "ENDFONT") r.fail(w[0] + " before CHARS");
      continue;
    }
    if (w.empty()) continue;
    if (w[0] == "STARTCHAR") {
      Glyph g = read_glyph(r, line);
      if (g.code < 0) continue;  // glyphs without a standard encoding
      if (g.code > kMaxCodePoint) r.fail("glyph \"" + g.name + "\" has an encoding past U+10FFFF");
      if (font.glyphs.count(g.code)) r.fail("a second glyph for code " + std::to_string(g.code));
      font.glyphs.emplace(g.code, std::move(g));
    } else if (w[0] == "ENDFONT") {
      ended = true;
      break;
    } else {
      r.fail("expected STARTCHAR or ENDFONT, found \"" + line + "\"");
    }
  }
  if (!in_chars) r.fail("the file has no CHARS line");
  if (!ended) r.fail("the file ends without ENDFONT");
  if (!font.have_ascent || !font.have_descent) {
    if (!font.have_bbx) r.fail("no FONT_ASCENT and FONT_DESCENT, nor a FONTBOUNDINGBOX");
    font.ascent = font.bbx_height + font.bbx_y;
    font.descent = -font.bbx_y;
  }
  return font;
}

long parse_code_point(const std::string &text) {
  std::string digits = text;
  int base = 10;
  if (digits.rfind("U+", 0) == 0 || digits.rfind("u+", 0) == 0 || digits.rfind("0x", 0) == 0 ||
      digits.rfind("0X", 0) == 0) {
    digits = digits.substr(2);
    base = 16;
  }
  size_t used = 0;
  long v = -1;
  try {
    v = std::stol(digits, &used, base);
  } catch (const std::exception &) {
    used = 0;
  }
  if (digits.empty() || used != digits.size() || v < 0 || v > kMaxCodePoint)
    throw Failure{"bdfgen: error: \"" + text + "\" is not a code point"};
  return v;
}

std::set<long> parse_set(const std::string &list) {
  std::set<long> out;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    item = trimmed(item);
    const size_t dash = item.find('-');
    long first, last;
    if (dash == std::string::npos) {
      first = last = parse_code_point(item);
    } else {
      first = parse_code_point(item.substr(0, dash));
      last = parse_code_point(item.substr(dash + 1));
    }
    if (last < first) throw Failure{"bdfgen: error: the range \"" + item + "\" runs backwards"};
    for (long c = first; c <= last; c++) out.insert(c);
  }
  if (out.empty()) throw Failure{"bdfgen: error: --chars names no code point"};
  return out;
}

std::string code_name(long code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04lX", code);
  return text;
}

// A glyph as the table holds it: ink box inside the cell, rows of bytes.
struct Cell {
  long code;
  std::string name;
  int advance, x, y, width, height;
  std::vector<std::vector<bool>> rows;
};

std::vector<Cell> make_cells(const Font &font, const std::vector<const Glyph *> &chosen,
                             int *ascent, int *descent) {
  // The glyph's ink: trimmed to its set pixels.
  struct Ink {
    int left, right, top, bottom;  // columns and rows of the BBX, inclusive; left > right: none
  };
  std::vector<Ink> inks;
  *ascent = font.ascent;
  *descent = font.descent;
  for (const Glyph *g : chosen) {
    Ink ink{g->width, -1, g->height, -1};
    for (int row = 0; row < g->height; row++)
      for (int col = 0; col < g->width; col++)
        if (g->rows[static_cast<size_t>(row)][static_cast<size_t>(col)]) {
          ink.left = std::min(ink.left, col);
          ink.right = std::max(ink.right, col);
          ink.top = std::min(ink.top, row);
          ink.bottom = std::max(ink.bottom, row);
        }
    if (ink.right >= 0) {
      // BBX rows run from y_offset + height - 1 (top) down to y_offset above the baseline.
      const int top_above = g->y_offset + g->height - ink.top;  // rows above the baseline
      const int bottom_below = -(g->y_offset + g->height - 1 - ink.bottom);  // rows at and below it
      *ascent = std::max(*ascent, top_above);
      *descent = std::max(*descent, bottom_below);
    }
    inks.push_back(ink);
  }
  std::vector<Cell> cells;
  for (size_t i = 0; i < chosen.size(); i++) {
    const Glyph &g = *chosen[i];
    const Ink &ink = inks[i];
    Cell c{g.code, g.name, g.advance, 0, 0, 0, 0, {}};
    if (ink.right >= 0) {
      c.width = ink.right - ink.left + 1;
      c.height = ink.bottom - ink.top + 1;
      int left = g.x_offset + ink.left;
      if (left < 0) {
        c.advance += -left;
        left = 0;
      }
      c.x = left;
      c.advance = std::max(c.advance, c.x + c.width);
      c.y = *ascent - (g.y_offset + g.height - ink.top);
      for (int row = ink.top; row <= ink.bottom; row++) {
        const std::vector<bool> &src = g.rows[static_cast<size_t>(row)];
        c.rows.emplace_back(src.begin() + ink.left, src.begin() + ink.right + 1);
      }
    }
    if (c.advance > kPanelWidth)
      throw Failure{"bdfgen: error: glyph " + code_name(g.code) + " \"" + g.name + "\" is " +
                    std::to_string(c.advance) + " columns wide, more than the panel's " +
                    std::to_string(kPanelWidth)};
    cells.push_back(std::move(c));
  }
  if (*ascent + *descent > kPanelHeight)
    throw Failure{"bdfgen: error: the font's lines are " + std::to_string(*ascent + *descent) +
                  " rows high, more than the panel's " + std::to_string(kPanelHeight)};
  if (*ascent + *descent <= 0) throw Failure{"bdfgen: error: the font's lines have no height"};
  return cells;
}

std::string printable(long code) {
  if (code >= 0x20 && code < 0x7F && code != '\'' && code != '\\' && code != '*' && code != '/')
    return std::string(" '") + static_cast<char>(code) + "'";
  return "";
}

std::string base_name(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem(const std::string &path) {
  std::string name = base_name(path);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string header_property(const Font &font, const std::string &key) {
  for (const std::string &line : font.header)
    if (line.rfind(key + " ", 0) == 0) return trimmed(line.substr(key.size()));
  return "";
}

void write_table(std::ostream &out, const Font &font, const std::vector<Cell> &cells, int ascent,
                 int descent, size_t replacement, const std::string &name, const std::string &input,
                 const std::string &short_name) {
  out << "// GENERATED CODE DO NOT MODIFY: written by tools/bdfgen from " << base_name(input)
      << ".\n"
         "// Edit that BDF file (beside this one), then regenerate with\n"
         "//   cmake --build --preset default --target fonts_inc\n"
         "//\n"
         "// "
      << font.font_name << "\n";
  const std::string copyright = header_property(font, "COPYRIGHT");
  if (!copyright.empty()) out << "// " << copyright << "\n";
  out << "//\n// " << cells.size() << " glyphs; ascent " << ascent << ", descent " << descent
      << ". Each glyph's rows, top first, a byte per 8 columns, the\n"
         "// leftmost pixel in bit 7; '#' marks ink in the comments.\n";

  std::vector<int> offsets;
  size_t bytes = 0;
  std::ostringstream bitmap;
  for (const Cell &c : cells) {
    offsets.push_back(static_cast<int>(bytes));
    bitmap << "    /* " << code_name(c.code) << printable(c.code) << " " << c.name << ": "
           << c.width << " x " << c.height << " at " << c.x << "," << c.y << ", advance "
           << c.advance << " */\n";
    for (const std::vector<bool> &row : c.rows) {
      bitmap << "   ";
      std::string picture;
      for (int byte = 0; byte < (c.width + 7) / 8; byte++) {
        unsigned v = 0;
        for (int bit = 0; bit < 8; bit++) {
          const size_t col = static_cast<size_t>(byte * 8 + bit);
          if (col < row.size() && row[col]) v |= 0x80u >> bit;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X,", v);
        bitmap << hex;
        bytes++;
      }
      for (bool p : row) picture += p ? '#' : '.';
      bitmap << " /* " << picture << " */\n";
    }
  }
  if (bytes > 0xFFFF)
    throw Failure{"bdfgen: error: the glyphs take " + std::to_string(bytes) +
                  " bytes, more than a table holds (65535)"};
  if (bytes == 0) bitmap << "    0x00, /* no glyph has ink */\n";

  out << "static const uint8_t " << name << "_bitmaps[" << std::max<size_t>(bytes, 1) << "] = {\n"
      << bitmap.str() << "};\n\n";
  out << "static const pcd8544_glyph " << name << "_glyphs[" << cells.size() << "] = {\n";
  for (size_t i = 0; i < cells.size(); i++) {
    const Cell &c = cells[i];
    out << "    {" << offsets[i] << ", " << c.advance << ", " << c.x << ", " << c.y << ", "
        << c.width << ", " << c.height << "}, /* " << i << ": " << code_name(c.code)
        << printable(c.code) << " */\n";
  }
  out << "};\n\n";

  std::vector<std::array<long, 3>> ranges;  // first, count, glyph
  for (size_t i = 0; i < cells.size(); i++) {
    if (!ranges.empty() && ranges.back()[0] + ranges.back()[1] == cells[i].code &&
        ranges.back()[1] < 0xFFFF)
      ranges.back()[1]++;
    else
      ranges.push_back({cells[i].code, 1, static_cast<long>(i)});
  }
  out << "static const pcd8544_font_range " << name << "_ranges[" << ranges.size() << "] = {\n";
  for (const auto &r : ranges) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04lX", r[0]);
    out << "    {" << hex << ", " << r[1] << ", " << r[2] << "},\n";
  }
  out << "};\n\n";
  out << "const pcd8544_font " << name << " = {\n"
      << "    \"" << short_name << "\", " << name << "_bitmaps, " << name << "_glyphs, " << name
      << "_ranges,\n"
      << "    " << cells.size() << ", " << ranges.size() << ", " << replacement << ", " << ascent
      << ", " << descent << ", " << ascent + descent << ",\n};\n";
}

void write_subset(std::ostream &out, const Font &font, const std::vector<const Glyph *> &chosen) {
  for (const std::string &line : font.header) out << line << "\n";
  out << "CHARS " << chosen.size() << "\n";
  for (const Glyph *g : chosen)
    for (const std::string &line : g->source) out << line << "\n";
  out << "ENDFONT\n";
}

int usage() {
  std::cerr
      << "usage: bdfgen [--name NAME] [--chars SET] [--replacement CP] [--subset] IN.bdf OUT\n";
  return 2;
}

bool identifier(const std::string &s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return false;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::string name, chars, replacement_arg;
  bool subset = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if ((arg == "--name" || arg == "--chars" || arg == "--replacement") && i + 1 < argc) {
      (arg == "--name" ? name : arg == "--chars" ? chars : replacement_arg) = argv[++i];
    } else if (arg == "--subset") {
      subset = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return usage();
  const std::string &input = files[0], &output = files[1];
  if (name.empty()) name = "pcd8544_font_" + stem(output);
  if (!identifier(name)) {
    std::cerr << "bdfgen: error: \"" << name << "\" is not a C name; give one with --name\n";
    return 2;
  }

  try {
    std::ifstream in(input, std::ios::binary);
    if (!in) throw Failure{"bdfgen: error: cannot read " + input};
    const Font font = read_font(in, input);

    std::vector<const Glyph *> chosen;
    if (chars.empty()) {
      for (const auto &entry : font.glyphs) chosen.push_back(&entry.second);
    } else {
      for (long code : parse_set(chars)) {
        const auto found = font.glyphs.find(code);
        if (found == font.glyphs.end())
          throw Failure{"bdfgen: error: " + code_name(code) + " is not in " + input};
        chosen.push_back(&found->second);
      }
    }
    if (chosen.empty()) throw Failure{"bdfgen: error: " + input + " has no encoded glyph"};

    std::ostringstream text;
    if (subset) {
      write_subset(text, font, chosen);
    } else {
      long replacement_code = -1;
      if (!replacement_arg.empty()) {
        replacement_code = parse_code_point(replacement_arg);
      } else {
        replacement_code = '?';
        for (const Glyph *g : chosen)
          if (g->code == 0xFFFD) replacement_code = 0xFFFD;
      }
      size_t replacement = chosen.size();
      for (size_t i = 0; i < chosen.size(); i++)
        if (chosen[i]->code == replacement_code) replacement = i;
      if (replacement == chosen.size())
        throw Failure{"bdfgen: error: the replacement glyph " + code_name(replacement_code) +
                      " is not among the chosen glyphs"};
      int ascent = 0, descent = 0;
      const std::vector<Cell> cells = make_cells(font, chosen, &ascent, &descent);
      write_table(text, font, cells, ascent, descent, replacement, name, input, stem(output));
    }

    std::ofstream out(output, std::ios::binary);
    out << text.str();
    out.close();
    if (!out) throw Failure{"bdfgen: error: cannot write " + output};
  } catch (const Failure &f) {
    std::cerr << f.message << "\n";
    return 1;
  }
  return 0;
}
