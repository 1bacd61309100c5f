// c_table.cpp - bitmaps as C source, written and read back.
#include "c_table.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "text_bytes.h"

namespace pcd8544::tools {
namespace {

std::string hex_byte(uint8_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "0x";
  out += digits[value >> 4];
  out += digits[value & 15];
  return out;
}

}  // namespace

// Appends rather than adding strings up: GCC 12 at -O3 warns falsely
// (-Wrestrict, its bug 105329) on the inlined "literal" + std::string.
std::string format_table(std::string_view name, const Image &image, const TableFormat &format) {
  constexpr int kBytesPerLine = 12;
  const std::vector<uint8_t> bytes = to_banded(image);
  const size_t label_width = std::to_string(std::max(image.height - 1, 0)).size();

  std::string out;
  for (const auto &line : format.comments) {
    out += "// ";
    out += line;
    out += '\n';
  }
  out += "const uint8_t ";
  out += name;
  out += '[';
  if (format.sized) out += std::to_string(bytes.size());
  out += "] = {\n";
  for (int bank = 0; bank * 8 < image.height; bank++) {
    const int top = bank * 8;
    const int bottom = std::min(top + 7, image.height - 1);
    out += "    /* bank ";
    out += std::to_string(bank);
    out += top == bottom ? ", row " : ", rows ";
    out += std::to_string(top);
    if (top != bottom) {
      out += '-';
      out += std::to_string(bottom);
    }
    out += " */\n";
    for (int y = top; y <= bottom; y++) {
      const std::string label = std::to_string(y);
      out += "    /* ";
      out.append(label_width - label.size(), ' ');
      out += label;
      out += ' ';
      for (int x = 0; x < image.width; x++) out += image.at(x, y) ? '1' : '0';
      out += " */\n";
    }
    for (int x = 0; x < image.width; x += kBytesPerLine) {
      out += "   ";
      for (int i = x; i < std::min(x + kBytesPerLine, image.width); i++) {
        out += ' ';
        out += hex_byte(bytes[static_cast<size_t>(i + bank * image.width)]);
        out += ',';
      }
      out += '\n';
    }
  }
  out += "}; // ";
  out += std::to_string(image.width);
  out += " x ";
  out += std::to_string(image.height);
  out += '\n';
  return out;
}
std::optional<Table> parse_table(std::string_view source, std::string &error) {
  Table table;

  // The declaration: "uint8_t", white space, the name, "[".
  auto is_name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  size_t pos = 0;
  for (size_t type = source.find("uint8_t"); type != std::string_view::npos;
       type = source.find("uint8_t", type + 1)) {
    size_t p = type + 7;
    if (p >= source.size() || !is_space(source[p])) continue;
    while (p < source.size() && is_space(source[p])) p++;
    const size_t name_start = p;
    while (p < source.size() && is_name_char(source[p])) p++;
    const size_t name_end = p;
    while (p < source.size() && is_space(source[p])) p++;
    if (name_end > name_start && p < source.size() && source[p] == '[') {
      table.name = std::string(source.substr(name_start, name_end - name_start));
      pos = p;
      break;
    }
  }
  const size_t open = table.name.empty() ? std::string_view::npos : source.find('{', pos);
  if (open == std::string_view::npos) {
    error = "no 'uint8_t NAME[] = {' declaration";
    return std::nullopt;
  }

  // The bytes: comma-separated numbers, with comments between them.
  std::string token;
  auto take_token = [&]() -> bool {
    const size_t first = token.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
      token.clear();
      return true;
    }
    const std::string number = token.substr(first, token.find_last_not_of(" \t\r\n") - first + 1);
    token.clear();
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(number.c_str(), &end, 0);
    if (errno || *end != '\0' || value > 255 || number[0] == '-') {
      error = '\'';
      error += printable(number);
      error += "' is not a byte value";
      return false;
    }
    table.bytes.push_back(static_cast<uint8_t>(value));
    return true;
  };
  pos = open + 1;
  bool closed = false;
  while (pos < source.size() && !closed) {
    if (source.substr(pos, 2) == "/*") {
      const size_t end = source.find("*/", pos + 2);
      if (end == std::string_view::npos) break;
      pos = end + 2;
    } else if (source.substr(pos, 2) == "//") {
      while (pos < source.size() && source[pos] != '\n') pos++;
    } else if (source[pos] == ',') {
      const std::string before = token;
      if (!take_token()) return std::nullopt;
      if (before.find_first_not_of(" \t\r\n") == std::string::npos) {
        error = "empty entry in the table";
        return std::nullopt;
      }
      pos++;
    } else if (source[pos] == '}') {
      if (!take_token()) return std::nullopt;
      closed = true;
      pos++;
    } else {
      token += source[pos++];
    }
  }
  if (!closed) {
    error = "table not closed by '}'";
    return std::nullopt;
  }

  // "}; // W x H"
  while (pos < source.size() && is_space(source[pos]) && source[pos] != '\n') pos++;
  if (pos < source.size() && source[pos] == ';') pos++;
  const size_t line_end = std::min(source.find('\n', pos), source.size());
  const std::string rest(source.substr(pos, line_end - pos));
  std::istringstream size_comment(rest);
  std::string slashes, times;
  long width = -1, height = -1;
  size_comment >> slashes >> width >> times >> height;
  if (slashes != "//" || times != "x" || !size_comment || width < 0 || height < 0 ||
      width > kMaxImageSide || height > kMaxImageSide) {
    error = "no '// W x H' size after the table";
    return std::nullopt;
  }
  table.width = static_cast<int>(width);
  table.height = static_cast<int>(height);
  const size_t needed = banded_size(table.width, table.height);
  if (table.bytes.size() != needed) {
    error = "the table has " + std::to_string(table.bytes.size()) + " bytes; a " +
            std::to_string(width) + " x " + std::to_string(height) + " bitmap takes " +
            std::to_string(needed);
    return std::nullopt;
  }
  return table;
}

namespace {

// Keywords of C (C23) and C++ (C++20): a table's name must be neither.
constexpr std::string_view kKeywords[] = {
    "_Alignas",
    "_Alignof",
    "_Atomic",
    "_BitInt",
    "_Bool",
    "_Complex",
    "_Decimal128",
    "_Decimal32",
    "_Decimal64",
    "_Generic",
    "_Imaginary",
    "_Noreturn",
    "_Static_assert",
    "_Thread_local",
    "alignas",
    "alignof",
    "and",
    "and_eq",
    "asm",
    "auto",
    "bitand",
    "bitor",
    "bool",
    "break",
    "case",
    "catch",
    "char",
    "char16_t",
    "char32_t",
    "char8_t",
    "class",
    "co_await",
    "co_return",
    "co_yield",
    "compl",
    "concept",
    "const",
    "const_cast",
    "consteval",
    "constexpr",
    "constinit",
    "continue",
    "decltype",
    "default",
    "delete",
    "do",
    "double",
    "dynamic_cast",
    "else",
    "enum",
    "explicit",
    "export",
    "extern",
    "false",
    "float",
    "for",
    "friend",
    "goto",
    "if",
    "inline",
    "int",
    "long",
    "mutable",
    "namespace",
    "new",
    "noexcept",
    "not",
    "not_eq",
    "nullptr",
    "operator",
    "or",
    "or_eq",
    "private",
    "protected",
    "public",
    "register",
    "reinterpret_cast",
    "requires",
    "restrict",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "static_cast",
    "struct",
    "switch",
    "template",
    "this",
    "thread_local",
    "throw",
    "true",
    "try",
    "typedef",
    "typeid",
    "typename",
    "typeof",
    "typeof_unqual",
    "union",
    "unsigned",
    "using",
    "virtual",
    "void",
    "volatile",
    "wchar_t",
    "while",
    "xor",
    "xor_eq",
};

bool is_keyword(std::string_view text) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), text) != std::end(kKeywords);
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_';
}

}  // namespace

bool is_c_identifier(std::string_view text) {
  return !text.empty() && !is_digit(text[0]) &&
         std::all_of(text.begin(), text.end(), is_name_char) && !is_keyword(text);
}

std::string identifier_from_path(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  if (base.empty()) return "bitmap";
  // Appended, not inserted: GCC 12 at -O3 warns falsely (-Wrestrict, its bug
  // 105329) on the inlined insert at the front.
  std::string name = is_digit(base[0]) ? "_" : "";
  for (char c : base) name += is_name_char(c) ? c : '_';
  if (is_keyword(name)) name += '_';
  return name;
}

}  // namespace pcd8544::tools
