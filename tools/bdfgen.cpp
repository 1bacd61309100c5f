// bdfgen - turns a font into a font table for LCDsetFont() (a pcd8544_font
// and its glyphs, as C++ source), or a BDF font into a smaller BDF of the
// chosen characters only. Fonts are read through FreeType: BDF and PCF (the
// X11 bitmap formats, gzip-compressed too) as they stand, TrueType and
// OpenType rendered in 1-bit pixels at --size PX pixels per em.
//
//   bdfgen [--name NAME] [--chars SET] [--replacement CP] [--size PX] [--subset] IN OUT
//
// SET lists the code points to take, comma separated, each a number (decimal,
// 0x.. or U+..) or a range A-B: "32-126,0xB0,U+2190-U+2193". Without it every
// glyph of a bitmap font with an encoding is taken, and printable ASCII
// (32-126) of a scalable one. A code point of SET that the font lacks is an
// error.
//
// NAME is the font object's C name, by default pcd8544_font_ and OUT's base
// name without its extension. The replacement glyph is that of CP, by default
// U+FFFD where it is taken, else '?'.
//
// With --subset, IN must be BDF and OUT is a BDF file holding the font's
// header (properties, comments, copyright) and the chosen glyphs as they
// stand, which is how the editable sources in driver/fonts/ are made from a
// system's fonts.
//
// The table keeps every glyph's ink inside its cell: a glyph whose ink
// starts left of its origin is moved right, and an advance that ink passes
// is widened; the ascent and descent grow to hold every chosen glyph. The
// ink box is trimmed of blank rows and columns. Any fault is reported as
// "FILE:LINE: error: ...", "FILE: error: ..." or "bdfgen: error: ...", exit
// status 1, and nothing is written; a wrong command line gives exit status 2.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "font_reader.h"

namespace {

using pcd8544::font::code_name;
using pcd8544::font::FontError;

constexpr long kMaxCodePoint = 0x10FFFF;

std::string trimmed(const std::string &text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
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
    throw FontError("bdfgen: error: \"" + text + "\" is not a code point");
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
    if (last < first) throw FontError("bdfgen: error: the range \"" + item + "\" runs backwards");
    for (long c = first; c <= last; c++) out.insert(c);
  }
  if (out.empty()) throw FontError("bdfgen: error: --chars names no code point");
  return out;
}

std::string stem(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

int usage() {
  std::cerr
      << "usage: bdfgen [--name NAME] [--chars SET] [--replacement CP] [--size PX] [--subset] "
         "IN OUT\n";
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  std::string name, chars, replacement_arg, size_arg;
  bool subset = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if ((arg == "--name" || arg == "--chars" || arg == "--replacement" || arg == "--size") &&
        i + 1 < argc) {
      (arg == "--name"          ? name
       : arg == "--chars"       ? chars
       : arg == "--replacement" ? replacement_arg
                                : size_arg) = argv[++i];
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
  int size_px = 0;
  if (!size_arg.empty()) {
    size_t used = 0;
    try {
      size_px = std::stoi(size_arg, &used, 10);
    } catch (const std::exception &) {
      used = 0;
    }
    if (used != size_arg.size() || size_px < 1 || size_px > 255) {
      std::cerr << "bdfgen: error: --size takes pixels per em, 1 to 255, not \"" << size_arg
                << "\"\n";
      return 2;
    }
  }
  if (name.empty()) name = "pcd8544_font_" + stem(output);
  if (const std::string fault = pcd8544::font::c_name_fault(name); !fault.empty()) {
    std::cerr << "bdfgen: error: \"" << name << "\" " << fault
              << ", so it cannot name the table; give another with --name\n";
    return 2;
  }

  try {
    std::ifstream in(input, std::ios::binary);
    if (!in) throw FontError("bdfgen: error: cannot read " + input);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw FontError("bdfgen: error: cannot read " + input);
    std::set<long> wanted;
    if (!chars.empty()) wanted = parse_set(chars);
    if (wanted.empty() && size_px > 0) wanted = parse_set("32-126");
    const pcd8544::font::Font font = pcd8544::font::read_font(data, input, size_px, wanted);
    if (subset && !font.bdf)
      throw FontError(input + ": error: --subset copies from a BDF font; this is not one");

    std::vector<const pcd8544::font::Glyph *> chosen;
    if (wanted.empty()) {
      for (const auto &entry : font.glyphs) chosen.push_back(&entry.second);
    } else {
      for (long code : wanted) {
        const auto found = font.glyphs.find(code);
        if (found == font.glyphs.end())
          throw FontError("bdfgen: error: " + code_name(code) + " is not in " + input);
        chosen.push_back(&found->second);
      }
    }
    if (chosen.empty()) throw FontError("bdfgen: error: " + input + " has no encoded glyph");

    std::string text;
    if (subset) {
      text = pcd8544::font::make_subset(font, chosen);
    } else {
      pcd8544::font::TableOptions options;
      options.name = name;
      options.short_name = stem(output);
      options.input = input;
      if (!replacement_arg.empty()) options.replacement = parse_code_point(replacement_arg);
      text = pcd8544::font::make_table(font, chosen, options);
    }

    std::ofstream out(output, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
      std::remove(output.c_str());
      throw FontError("bdfgen: error: cannot write " + output);
    }
  } catch (const FontError &f) {
    std::cerr << f.what() << "\n";
    return 1;
  }
  return 0;
}
