// The font reader and the table writer behind bdfgen (see font_reader.h).
#include "font_reader.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>

namespace pcd8544::font {
namespace {

constexpr int kPanelWidth = 84;
constexpr int kPanelHeight = 48;
constexpr long kMaxCodePoint = 0x10FFFF;
constexpr long kMaxMetric = 1000;            // any size, offset or advance in pixels
constexpr size_t kMaxFileBytes = 64u << 20;  // what a gzip-compressed font may inflate to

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

// A decimal integer, all of text, within [low, high].
bool to_number(const std::string &text, long low, long high, long *out) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = std::min(v * 10 + (text[i] - '0'), 1LL << 40);  // saturates: out of any range
  }
  if (negative) v = -v;
  if (v < low || v > high) return false;
  *out = static_cast<long>(v);
  return true;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class Checker {
 public:
  Checker(const std::string &text, const std::string &file) : file_(file) {
    for (size_t at = 0; at <= text.size();) {
      const size_t end = std::min(text.find('\n', at), text.size());
      if (end == text.size() && at == end) break;
      out_.lines.push_back(trimmed(text.substr(at, end - at)));
      // FreeType reads keywords and bitmap rows from the line's first byte.
      if (!out_.lines.back().empty() && (text[at] == ' ' || text[at] == '\t'))
        fail(out_.lines.size() - 1, "the line starts with a space");
      at = end + 1;
    }
  }

  BdfOutline run() {
    if (out_.lines.empty() || out_.lines[0].rfind("STARTFONT", 0) != 0)
      fail(0, "not a BDF font: the first line must be STARTFONT");
    size_t i = 1;
    long declared = -1;
    size_t chars_line = 0;
    bool have_ascent = false, have_descent = false, have_bbx = false;
    // FreeType reads every line up to ENDPROPERTIES as a property.
    size_t properties_line = 0;
    long properties = -1, property_lines = 0;
    for (; i < lines().size(); i++) {
      const std::vector<std::string> w = words(lines()[i]);
      if (w.empty()) continue;
      if (properties >= 0) {
        if (w[0] == "ENDPROPERTIES") {
          if (property_lines != properties)
            fail(properties_line, "STARTPROPERTIES says " + std::to_string(properties) +
                                      " properties, there are " + std::to_string(property_lines));
          properties = -1;
          continue;
        }
        if (w[0] == "CHARS" || w[0] == "STARTPROPERTIES")
          fail(i, w[0] + " among the properties: ENDPROPERTIES is missing");
        if (w[0] != "COMMENT") property_lines++;
      } else if (w[0] == "STARTPROPERTIES") {
        properties_line = i;
        properties = numbers(i, w, 1, 0, 100'000)[0];
        continue;
      }
      if (w[0] == "CHARS") {
        if (w.size() != 2 || !to_number(w[1], 0, 10'000'000, &declared))
          fail(i,
               "CHARS takes the number of glyphs, not \"" + trimmed(lines()[i].substr(5)) + "\"");
        chars_line = i;
        break;
      }
      if (w[0] == "FONT_ASCENT") have_ascent = numbers(i, w, 1, -kMaxMetric, kMaxMetric).size();
      if (w[0] == "FONT_DESCENT") have_descent = numbers(i, w, 1, -kMaxMetric, kMaxMetric).size();
      if (w[0] == "FONTBOUNDINGBOX") have_bbx = numbers(i, w, 4, -kMaxMetric, kMaxMetric).size();
      if (w[0] == "STARTCHAR" || w[0] == "ENDFONT") fail(i, w[0] + " before CHARS");
    }
    if (i == lines().size()) fail(i - 1, "the file has no CHARS line");
    out_.header_lines = i;
    long glyphs = 0;
    bool ended = false;
    for (i++; i < lines().size(); i++) {
      const std::vector<std::string> w = words(lines()[i]);
      if (w.empty()) continue;
      if (w[0] == "STARTCHAR") {
        i = glyph(i);
        glyphs++;
      } else if (w[0] == "ENDFONT") {
        ended = true;
        break;
      } else {
        fail(i, "expected STARTCHAR or ENDFONT, found \"" + lines()[i] + "\"");
      }
    }
    if (!ended) fail(lines().size() - 1, "the file ends without ENDFONT");
    for (size_t k = i + 1; k < lines().size(); k++)
      if (!lines()[k].empty()) fail(k, "text after ENDFONT");
    if (glyphs != declared)
      fail(chars_line, "CHARS says " + std::to_string(declared) + " glyphs, the file has " +
                           std::to_string(glyphs));
    if ((!have_ascent || !have_descent) && !have_bbx)
      fail(i, "no FONT_ASCENT and FONT_DESCENT, nor a FONTBOUNDINGBOX");
    return std::move(out_);
  }

 private:
  const std::vector<std::string> &lines() const { return out_.lines; }

  [[noreturn]] void fail(size_t line, const std::string &message) const {
    throw FontError(file_ + ":" + std::to_string(line + 1) + ": error: " + message);
  }

  // The numbers after a keyword: exactly n of them, each within [low, high].
  std::vector<long> numbers(size_t line, const std::vector<std::string> &w, size_t n, long low,
                            long high) const {
    if (w.size() != n + 1)
      fail(line, w[0] + " takes " + std::to_string(n) + " number" + (n == 1 ? "" : "s"));
    std::vector<long> out;
    for (size_t k = 1; k < w.size(); k++) {
      long v = 0;
      if (!to_number(w[k], std::numeric_limits<long>::min(), std::numeric_limits<long>::max(), &v))
        fail(line, w[0] + ": \"" + w[k] + "\" is not a number");
      if (v < low || v > high)
        fail(line, w[0] + " " + w[k] + " is out of range (" + std::to_string(low) + " to " +
                       std::to_string(high) + ")");
      out.push_back(v);
    }
    return out;
  }

  // A glyph from its STARTCHAR line to its ENDCHAR line, which is returned.
  size_t glyph(size_t start) {
    const std::string name = trimmed(lines()[start].substr(9));
    if (name.empty()) fail(start, "STARTCHAR without the glyph's name");
    const std::string glyph_name = "glyph \"" + name + "\"";
    long code = -1, other_code = -1, width = 0, height = 0;
    bool have_encoding = false, have_dwidth = false, have_bbx = false, in_bitmap = false;
    long rows = 0;
    size_t digits = 0;
    for (size_t i = start + 1; i < lines().size(); i++) {
      const std::string &line = lines()[i];
      const std::vector<std::string> w = words(line);
      if (!w.empty() && w[0] == "ENDCHAR") {
        if (!have_encoding) fail(i, glyph_name + " ends without an ENCODING");
        if (!have_dwidth) fail(i, glyph_name + " ends without a DWIDTH");
        if (!have_bbx) fail(i, glyph_name + " ends without a BBX");
        if (!in_bitmap && height > 0) fail(i, glyph_name + " ends without its BITMAP");
        if (rows != height)
          fail(i, glyph_name + " has " + std::to_string(rows) + " bitmap rows, its BBX " +
                      std::to_string(height));
        if (code >= 0 || other_code >= 0) {
          // FreeType files a glyph of ENCODING -1 N under N: a second glyph
          // for a code point either way.
          const long filed = code >= 0 ? code : other_code;
          if (!filed_.insert(filed).second)
            fail(i, "a second glyph for code " + std::to_string(filed));
        }
        if (code >= 0) {
          out_.names[code] = name;
          out_.glyph_lines[code] = {start, i};
        }
        return i;
      }
      if (!w.empty() && (w[0] == "STARTCHAR" || w[0] == "ENDFONT"))
        fail(i, glyph_name + " has no ENDCHAR");
      if (in_bitmap) {
        if (!w.empty() && w[0] == "BBX") fail(i, glyph_name + " changes its BBX after its BITMAP");
        if (rows == height)
          fail(i, glyph_name + " has more bitmap rows than the " + std::to_string(height) +
                      " of its BBX");
        const std::string row = "bitmap row " + std::to_string(rows + 1) + " of " + glyph_name;
        if (!std::all_of(line.begin(), line.end(), is_hex)) fail(i, row + " is not hexadecimal");
        if (line.size() != digits)
          fail(i, row + " has " + std::to_string(line.size()) + " hex digits, needs " +
                      std::to_string(digits));
        rows++;
        continue;
      }
      if (w.empty()) continue;
      if (w[0] == "ENCODING") {
        if (w.size() != 2 && w.size() != 3) fail(i, "ENCODING takes a number");
        code = numbers(i, {w[0], w[1]}, 1, std::numeric_limits<long>::min(),
                       std::numeric_limits<long>::max())[0];
        if (code == -1 && w.size() == 3)
          other_code = numbers(i, {w[0], w[2]}, 1, -1, std::numeric_limits<long>::max())[0];
        if (code > kMaxCodePoint) fail(i, glyph_name + " has an encoding past U+10FFFF");
        have_encoding = true;
      } else if (w[0] == "DWIDTH") {
        const std::vector<long> v = numbers(i, w, 2, -kMaxMetric, kMaxMetric);
        if (v[0] < 0) fail(i, glyph_name + " has a negative advance");
        have_dwidth = true;
      } else if (w[0] == "BBX") {
        const std::vector<long> v = numbers(i, w, 4, -kMaxMetric, kMaxMetric);
        if (v[0] < 0 || v[1] < 0) fail(i, "BBX of " + glyph_name + " is out of range");
        width = v[0];
        height = v[1];
        digits = static_cast<size_t>((width + 7) / 8 * 2);
        have_bbx = true;
      } else if (w[0] == "BITMAP") {
        if (!have_bbx) fail(i, "BITMAP of " + glyph_name + " before its BBX");
        in_bitmap = true;
      }
    }
    if (in_bitmap && rows < height)
      fail(lines().size() - 1, "the file ends inside the bitmap of " + glyph_name);
    fail(lines().size() - 1, "the file ends inside " + glyph_name);
  }

  std::string file_;
  BdfOutline out_;
  std::set<long> filed_;  // the code points FreeType files glyphs under
};

std::string inflated(const std::string &data, const std::string &file) {
  if (data.size() < 2 || static_cast<unsigned char>(data[0]) != 0x1F ||
      static_cast<unsigned char>(data[1]) != 0x8B)
    return data;
  z_stream z{};
  if (inflateInit2(&z, 15 + 32) != Z_OK) throw FontError(file + ": error: cannot start zlib");
  std::string out;
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  std::array<char, 65536> chunk{};
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef *>(chunk.data());
    z.avail_out = chunk.size();
    status = inflate(&z, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - z.avail_out);
    if (out.size() > kMaxFileBytes) status = Z_MEM_ERROR;
    if (status == Z_BUF_ERROR && z.avail_in == 0) status = Z_DATA_ERROR;
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END)
    throw FontError(file + ": error: the gzip-compressed data is damaged or larger than " +
                    std::to_string(kMaxFileBytes >> 20) + " MB");
  return out;
}

// FreeType's own messages for its error codes.
struct FreeTypeMessage {
  int code;
  const char *message;
};
// clang-format off
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const FreeTypeMessage kFreeTypeMessages[] =
#include FT_ERRORS_H
    // clang-format on

    std::string freetype_message(FT_Error error) {
  for (const FreeTypeMessage &m : kFreeTypeMessages)
    if (m.message && m.code == error) return m.message;
  return "FreeType error " + std::to_string(error);
}

struct FreeType {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeType() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// An sfnt name record as ASCII (UTF-16 from Windows records: others become '?').
std::string sfnt_name(FT_Face face, FT_UShort id) {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (int pass = 0; pass < 2; pass++)
    for (FT_UInt i = 0; i < count; i++) {
      FT_SfntName n;
      if (FT_Get_Sfnt_Name(face, i, &n) || n.name_id != id) continue;
      std::string out;
      if (pass == 0 && n.platform_id == TT_PLATFORM_MICROSOFT) {
        for (FT_UInt k = 0; k + 1 < n.string_len; k += 2)
          out +=
              n.string[k] == 0 && n.string[k + 1] < 0x80 ? static_cast<char>(n.string[k + 1]) : '?';
        return out;
      }
      if (pass == 1 && n.platform_id == TT_PLATFORM_MACINTOSH) {
        for (FT_UInt k = 0; k < n.string_len; k++)
          out += n.string[k] < 0x80 ? static_cast<char>(n.string[k]) : '?';
        return out;
      }
    }
  return "";
}

// The BDF line KEY ... : what follows KEY, as the file has it.
std::string bdf_value(const BdfOutline &outline, const std::string &key) {
  for (size_t i = 0; i < outline.header_lines; i++)
    if (outline.lines[i].rfind(key + " ", 0) == 0)
      return trimmed(outline.lines[i].substr(key.size()));
  return "";
}

// A BDF or PCF integer property, checked.
bool bdf_integer(FT_Face face, const char *key, const std::string &file, int *out) {
  BDF_PropertyRec p;
  if (FT_Get_BDF_Property(face, key, &p) != 0) return false;
  long v = 0;
  if (p.type == BDF_PROPERTY_TYPE_INTEGER)
    v = p.u.integer;
  else if (p.type == BDF_PROPERTY_TYPE_CARDINAL)
    v = static_cast<long>(p.u.cardinal);
  else
    return false;
  if (v < -kMaxMetric || v > kMaxMetric)
    throw FontError(file + ": error: " + key + " " + std::to_string(v) + " is out of range (" +
                    std::to_string(-kMaxMetric) + " to " + std::to_string(kMaxMetric) + ")");
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

BdfOutline check_bdf(const std::string &text, const std::string &file) {
  return Checker(text, file).run();
}

Font read_font(const std::string &data, const std::string &file, int size_px,
               const std::set<long> &only_codes) {
  const std::string bytes = inflated(data, file);
  Font font;
  BdfOutline outline;
  font.bdf = bytes.rfind("STARTFONT", 0) == 0;
  if (font.bdf) outline = check_bdf(bytes, file);
  // FreeType numbers a font's glyphs in 16 bits, as a table does, and drops
  // those past the last.
  if (outline.names.size() > kMaxGlyphs)
    throw FontError(file + ": error: " + std::to_string(outline.names.size()) +
                    " glyphs, more than a table holds (" + std::to_string(kMaxGlyphs) + ")");

  FreeType ft;
  if (FT_Error e = FT_Init_FreeType(&ft.library))
    throw FontError(file + ": error: cannot start FreeType (" + freetype_message(e) + ")");
  if (FT_Error e = FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte *>(bytes.data()),
                                      static_cast<FT_Long>(bytes.size()), 0, &ft.face)) {
    const bool unknown = e == FT_Err_Unknown_File_Format || e == FT_Err_Invalid_File_Format ||
                         e == FT_Err_Invalid_Stream_Operation;
    throw FontError(file + ": error: not a BDF, PCF, TrueType or OpenType font" +
                    (unknown ? "" : " (FreeType: " + freetype_message(e) + ")"));
  }
  FT_Face face = ft.face;
  const bool scalable = FT_IS_SCALABLE(face);
  if (scalable) {
    if (size_px <= 0)
      throw FontError(file + ": error: a scalable font: give its size in pixels with --size");
    if (FT_Error e = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size_px)))
      throw FontError(file + ": error: cannot size it to " + std::to_string(size_px) + " pixels (" +
                      freetype_message(e) + ")");
  } else {
    if (size_px > 0)
      throw FontError(file +
                      ": error: a bitmap font has its own size; --size is for scalable fonts");
    if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0)
      throw FontError(file + ": error: a bitmap font without a size");
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
    FT_Set_Charmap(face, face->charmaps[0]);
  if (!face->charmap) throw FontError(file + ": error: the font maps no code point to a glyph");

  FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO;
  FT_UInt index = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
       code = FT_Get_Next_Char(face, code, &index)) {
    const long cp = static_cast<long>(code);
    if (cp > kMaxCodePoint) break;
    if (font.bdf && !outline.names.count(cp)) continue;  // ENCODING -1 N: not a standard code
    if (!only_codes.empty() && !only_codes.count(cp)) continue;
    if (FT_Error e = FT_Load_Glyph(face, index, flags))
      throw FontError(file + ": error: glyph " + code_name(cp) + ": " + freetype_message(e));
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows > 0 && bm.width > 0)
      throw FontError(file + ": error: glyph " + code_name(cp) + " is not a 1-bit bitmap");
    Glyph g;
    g.code = cp;
    if (font.bdf) {
      g.name = outline.names[cp];
    } else if (FT_HAS_GLYPH_NAMES(face)) {
      char name[64] = {};
      if (FT_Get_Glyph_Name(face, index, name, sizeof name) == 0) g.name = name;
    }
    const long advance = (slot->advance.x + 32) >> 6;
    if (bm.width > kMaxMetric || bm.rows > kMaxMetric || slot->bitmap_left < -kMaxMetric ||
        slot->bitmap_left > kMaxMetric || slot->bitmap_top < -kMaxMetric ||
        slot->bitmap_top > kMaxMetric || advance < 0 || advance > kMaxMetric)
      throw FontError(file + ": error: glyph " + code_name(cp) + " is out of range");
    g.advance = static_cast<int>(advance);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    for (int row = 0; row < g.height; row++) {
      const unsigned char *src =
          bm.buffer + (bm.pitch >= 0 ? row : row - g.height + 1) * static_cast<long>(bm.pitch);
      std::vector<bool> pixels(static_cast<size_t>(g.width));
      for (int x = 0; x < g.width; x++)
        pixels[static_cast<size_t>(x)] = (src[x / 8] >> (7 - x % 8)) & 1;
      g.rows.push_back(std::move(pixels));
    }
    font.glyphs.emplace(cp, std::move(g));
  }

  if (font.bdf)
    for (const auto &entry : outline.names)
      if ((only_codes.empty() || only_codes.count(entry.first)) && !font.glyphs.count(entry.first))
        throw FontError(file + ": error: FreeType does not read glyph " + code_name(entry.first) +
                        " \"" + entry.second + "\"");

  if (scalable) {
    font.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    font.descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    font.font_name = std::string(face->family_name ? face->family_name : "") + " " +
                     (face->style_name ? face->style_name : "") + ", " + std::to_string(size_px) +
                     " pixels";
    font.copyright = sfnt_name(face, TT_NAME_ID_COPYRIGHT);
  } else {
    const bool ascent = bdf_integer(face, "FONT_ASCENT", file, &font.ascent);
    const bool descent = bdf_integer(face, "FONT_DESCENT", file, &font.descent);
    if (!ascent || !descent) {
      font.ascent = static_cast<int>(
          std::clamp<FT_Pos>(face->size->metrics.ascender >> 6, -kMaxMetric, kMaxMetric));
      font.descent = static_cast<int>(
          std::clamp<FT_Pos>(-face->size->metrics.descender >> 6, -kMaxMetric, kMaxMetric));
    }
    if (font.bdf) {
      font.font_name = bdf_value(outline, "FONT");
      font.copyright = bdf_value(outline, "COPYRIGHT");
    } else {
      BDF_PropertyRec p;
      if (FT_Get_BDF_Property(face, "FONT", &p) == 0 && p.type == BDF_PROPERTY_TYPE_ATOM &&
          p.u.atom)
        font.font_name = p.u.atom;
      if (FT_Get_BDF_Property(face, "COPYRIGHT", &p) == 0 && p.type == BDF_PROPERTY_TYPE_ATOM &&
          p.u.atom)
        font.copyright = std::string("\"") + p.u.atom + "\"";
    }
  }
  if (font.bdf) {
    font.lines = std::move(outline.lines);
    font.header_lines = outline.header_lines;
    font.glyph_lines = std::move(outline.glyph_lines);
  }
  return font;
}

std::string code_name(long code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04lX", code);
  return text;
}

namespace {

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
    int left, right, top, bottom;  // columns and rows of the bitmap, inclusive; left > right: none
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
      // Bitmap row r lies top - 1 - r rows above the baseline.
      *ascent = std::max(*ascent, g->top - ink.top);
      *descent = std::max(*descent, ink.bottom - g->top + 1);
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
      int left = g.left + ink.left;
      if (left < 0) {
        c.advance += -left;
        left = 0;
      }
      c.x = left;
      c.advance = std::max(c.advance, c.x + c.width);
      c.y = *ascent - (g.top - ink.top);
      for (int row = ink.top; row <= ink.bottom; row++) {
        const std::vector<bool> &src = g.rows[static_cast<size_t>(row)];
        c.rows.emplace_back(src.begin() + ink.left, src.begin() + ink.right + 1);
      }
    }
    if (c.advance > kPanelWidth)
      throw FontError("bdfgen: error: glyph " + code_name(g.code) + " \"" + g.name + "\" is " +
                      std::to_string(c.advance) + " columns wide, more than the panel's " +
                      std::to_string(kPanelWidth));
    cells.push_back(std::move(c));
  }
  if (*ascent + *descent > kPanelHeight)
    throw FontError("bdfgen: error: the font's lines are " + std::to_string(*ascent + *descent) +
                    " rows high, more than the panel's " + std::to_string(kPanelHeight));
  if (*ascent + *descent <= 0) throw FontError("bdfgen: error: the font's lines have no height");
  return cells;
}

std::string printable(long code) {
  if (code >= 0x20 && code < 0x7F && code != '\'' && code != '\\' && code != '*' && code != '/')
    return std::string(" '") + static_cast<char>(code) + "'";
  return "";
}

// A glyph's name as it may stand in a /* */ comment: letters, digits and . _ + -.
std::string comment_name(const std::string &name) {
  std::string out = name.substr(0, 64);
  for (char &c : out)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '.' || c == '+' || c == '-'))
      c = '_';
  return out;
}

// Text for a // comment: printable ASCII, no backslash (a line splice).
std::string comment_text(const std::string &text) {
  std::string out = text;
  for (char &c : out)
    if (c == '\n' || c == '\r' || c == '\t')
      c = ' ';
    else if (c < 0x20 || c > 0x7E || c == '\\')
      c = '_';
  return out;
}

// A C string literal's contents.
std::string c_string(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    }
  }
  return out;
}

std::string base_name(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string c_name_fault(const std::string &name) {
  static const std::set<std::string> keywords = {
      // C (to C23)
      "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else",
      "enum", "extern", "float", "for", "goto", "if", "inline", "int", "long", "register",
      "restrict", "return", "short", "signed", "sizeof", "static", "struct", "switch", "typedef",
      "union", "unsigned", "void", "volatile", "while", "bool", "true", "false", "nullptr",
      "constexpr", "static_assert", "thread_local", "alignas", "alignof", "typeof", "typeof_unqual",
      // C++ (to C++20)
      "and", "and_eq", "asm", "bitand", "bitor", "catch", "char8_t", "char16_t", "char32_t",
      "class", "compl", "concept", "consteval", "constinit", "const_cast", "co_await", "co_return",
      "co_yield", "decltype", "delete", "dynamic_cast", "explicit", "export", "friend", "mutable",
      "namespace", "new", "noexcept", "not", "not_eq", "operator", "or", "or_eq", "private",
      "protected", "public", "reinterpret_cast", "requires", "static_cast", "template", "this",
      "throw", "try", "typeid", "typename", "using", "virtual", "wchar_t", "xor", "xor_eq"};
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return "is not a C name";
  for (char c : name)
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return "is not a C name";
  if (keywords.count(name)) return "is a C or C++ keyword";
  if (name[0] == '_' && (name.size() == 1 || name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z')))
    return "is reserved for the compiler";
  if (name.find("__") != std::string::npos) return "is reserved for the compiler";
  return "";
}

std::string make_table(const Font &font, const std::vector<const Glyph *> &chosen,
                       const TableOptions &options) {
  const std::string &name = options.name;
  if (chosen.size() > kMaxGlyphs)
    throw FontError(options.input + ": error: " + std::to_string(chosen.size()) +
                    " glyphs chosen, more than a table holds (" + std::to_string(kMaxGlyphs) +
                    "); choose fewer with --chars");
  long replacement_code = options.replacement;
  if (replacement_code < 0) {
    replacement_code = '?';
    for (const Glyph *g : chosen)
      if (g->code == 0xFFFD) replacement_code = 0xFFFD;
  }
  size_t replacement = chosen.size();
  for (size_t i = 0; i < chosen.size(); i++)
    if (chosen[i]->code == replacement_code) replacement = i;
  if (replacement == chosen.size())
    throw FontError("bdfgen: error: the replacement glyph " + code_name(replacement_code) +
                    " is not among the chosen glyphs");
  int ascent = 0, descent = 0;
  const std::vector<Cell> cells = make_cells(font, chosen, &ascent, &descent);

  std::ostringstream out;
  out << "// GENERATED CODE DO NOT MODIFY: written by tools/bdfgen from "
      << comment_text(base_name(options.input)) << ".\n";
  if (font.bdf)
    out << "// Edit that BDF file (beside this one), then regenerate with\n"
           "//   cmake --build --preset default --target fonts_inc\n";
  else
    out << "// Make it again with bdfgen from that font rather than edit it.\n";
  out << "//\n// " << comment_text(font.font_name) << "\n";
  if (!font.copyright.empty()) out << "// " << comment_text(font.copyright) << "\n";
  out << "//\n// " << cells.size() << " glyphs; ascent " << ascent << ", descent " << descent
      << ". Each glyph's rows, top first, a byte per 8 columns, the\n"
         "// leftmost pixel in bit 7; '#' marks ink in the comments.\n";

  std::vector<size_t> offsets;
  size_t bytes = 0;
  std::ostringstream bitmap;
  for (const Cell &c : cells) {
    offsets.push_back(bytes);
    const std::string shown = comment_name(c.name);
    bitmap << "    /* " << code_name(c.code) << printable(c.code) << (shown.empty() ? "" : " ")
           << shown << ": " << c.width << " x " << c.height << " at " << c.x << "," << c.y
           << ", advance " << c.advance << " */\n";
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
  if (bytes > kMaxBitmapBytes)
    throw FontError("bdfgen: error: the glyphs take " + std::to_string(bytes) +
                    " bytes, more than a table holds (65535)");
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
      << "    \"" << c_string(options.short_name) << "\", " << name << "_bitmaps, " << name
      << "_glyphs, " << name << "_ranges,\n"
      << "    " << cells.size() << ", " << ranges.size() << ", " << replacement << ", " << ascent
      << ", " << descent << ", " << ascent + descent << ",\n};\n";
  return out.str();
}

std::string make_subset(const Font &font, const std::vector<const Glyph *> &chosen) {
  std::string out;
  for (size_t i = 0; i < font.header_lines; i++) out += font.lines[i] + "\n";
  out += "CHARS " + std::to_string(chosen.size()) + "\n";
  for (const Glyph *g : chosen) {
    const auto &[first, last] = font.glyph_lines.at(g->code);
    for (size_t i = first; i <= last; i++) out += font.lines[i] + "\n";
  }
  return out + "ENDFONT\n";
}

}  // namespace pcd8544::font
