// fontgen - turns the editable font pictures (driver/fonts/font.txt) into the
// driver's font table (driver/fonts/font.inc).
//
//   fontgen FONT_TXT FONT_INC
//
// font.txt holds one entry per code, 0 to 254 in order: a line "<code> <name>"
// followed by 8 rows of 5 characters, '#' for ink and '.' for background, top
// row first. Blank lines and lines starting with "//" are ignored. Any fault
// is reported as "FILE:LINE: error: ..." and nothing is written.
//
// The table stores each glyph as 5 column bytes, left to right; bit j of a
// byte is row j, bit 0 the top row, which is the controller's own bank layout.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphs = 255;  // codes 0-254; 255 has no glyph
constexpr int kColumns = 5;
constexpr int kRows = 8;

struct Glyph {
  int code;
  std::string name;
  uint8_t columns[kColumns];
};

struct FontError {
  int line;
  std::string message;
};

// Strips trailing white space (and the '\r' of a CRLF file).
std::string trimmed(const std::string &line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) end--;
  return line.substr(0, end);
}

bool ignorable(const std::string &line) { return line.empty() || line.rfind("//", 0) == 0; }

// Parses the whole file; throws FontError at the first fault.
std::vector<Glyph> parse(std::istream &in) {
  std::vector<Glyph> glyphs;
  std::string raw;
  int line_no = 0;
  auto next_line = [&](std::string &out) {
    while (std::getline(in, raw)) {
      line_no++;
      out = trimmed(raw);
      if (!ignorable(out)) return true;
    }
    return false;
  };

  std::string line;
  while (next_line(line)) {
    const int expected = static_cast<int>(glyphs.size());
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') digits++;
    if (digits == 0 || digits > 3 || digits >= line.size() || line[digits] != ' ')
      throw FontError{line_no, "expected a glyph header \"<code> <name>\" for code " +
                                   std::to_string(expected) + ", found \"" + line + "\""};
    const int code = std::stoi(line.substr(0, digits));
    if (code != expected)
      throw FontError{line_no, "expected code " + std::to_string(expected) + ", found " +
                                   std::to_string(code) + " (codes run from 0 to " +
                                   std::to_string(kGlyphs - 1) + " in order)"};
    if (code >= kGlyphs)
      throw FontError{line_no, "code " + std::to_string(code) + " is past the last glyph, " +
                                   std::to_string(kGlyphs - 1)};
    Glyph glyph{code, line.substr(digits + 1), {}};
    if (glyph.name.find_first_not_of(' ') == std::string::npos)
      throw FontError{line_no, "glyph " + std::to_string(code) + " has no name"};
    if (glyph.name.find("*/") != std::string::npos)
      throw FontError{line_no, "a glyph name may not contain \"*/\""};

    for (int row = 0; row < kRows; row++) {
      if (!next_line(line))
        throw FontError{line_no, "glyph " + std::to_string(code) + " ends after " +
                                     std::to_string(row) + " of its " + std::to_string(kRows) +
                                     " rows"};
      if (line.size() != kColumns || line.find_first_not_of("#.") != std::string::npos)
        throw FontError{line_no, "row " + std::to_string(row) + " of glyph " +
                                     std::to_string(code) + " must be " + std::to_string(kColumns) +
                                     " characters of '#' (ink) or '.' (background), found \"" +
                                     line + "\""};
      for (int col = 0; col < kColumns; col++)
        if (line[static_cast<size_t>(col)] == '#')
          glyph.columns[col] = static_cast<uint8_t>(glyph.columns[col] | (1u << row));
    }
    glyphs.push_back(glyph);
  }
  if (static_cast<int>(glyphs.size()) != kGlyphs)
    throw FontError{
        line_no > 0 ? line_no : 1,
        (glyphs.empty() ? std::string("the font has no glyphs")
                        : "the font ends after code " + std::to_string(glyphs.size() - 1)) +
            "; every code from 0 to " + std::to_string(kGlyphs - 1) + " needs a glyph"};
  return glyphs;
}

// The comment over each glyph: the character itself for printable ASCII, as
// a C character literal, otherwise the name from font.txt.
std::string label(const Glyph &g) {
  char head[32];
  std::snprintf(head, sizeof head, "%d 0x%02X ", g.code, static_cast<unsigned>(g.code));
  std::string out = head;
  if (g.code > ' ' && g.code < 127) {
    const char c = static_cast<char>(g.code);
    out += '\'';
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
    out += '\'';
  } else {
    out += g.name;
  }
  return out;
}

std::string render(const std::vector<Glyph> &glyphs) {
  std::ostringstream out;
  out << "// GENERATED CODE DO NOT MODIFY: written by tools/fontgen from driver/fonts/font.txt.\n"
         "// Edit the pictures in driver/fonts/font.txt, then regenerate this file with\n"
         "//   cmake --build --preset default --target font_inc\n"
         "// (or: fontgen driver/fonts/font.txt driver/fonts/font.inc).\n"
         "//\n"
         "// 255 glyphs, codes 0-254, of 5 column bytes each, left to right. Bit j of a\n"
         "// byte is row j of the character cell, bit 0 the top row; a set bit is ink.\n"
      << "static const uint8_t font[" << glyphs.size() * kColumns << "] = {\n";
  for (const auto &g : glyphs) {
    out << "    /* " << label(g) << " */\n    ";
    for (int col = 0; col < kColumns; col++) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X,", g.columns[col]);
      out << byte << (col + 1 < kColumns ? " " : "\n");
    }
  }
  out << "};\n";
  return out.str();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: fontgen FONT_TXT FONT_INC\n";
    return 2;
  }
  const std::string source = argv[1], target = argv[2];
  std::ifstream in(source);
  if (!in) {
    std::cerr << source << ": error: cannot open\n";
    return 1;
  }
  std::vector<Glyph> glyphs;
  try {
    glyphs = parse(in);
  } catch (const FontError &e) {
    std::cerr << source << ":" << e.line << ": error: " << e.message << "\n";
    return 1;
  }
  const std::string text = render(glyphs);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
    std::cerr << target << ": error: cannot write\n";
    return 1;
  }
  return 0;
}
