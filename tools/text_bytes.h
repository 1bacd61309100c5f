// text_bytes.h - small helpers over the bytes of text files, shared by the
// picture readers and the C table reader.
#ifndef PCD8544_TOOLS_TEXT_BYTES_H
#define PCD8544_TOOLS_TEXT_BYTES_H

#include <string>
#include <string_view>

namespace pcd8544::tools {

inline bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Text from a file, for a message of one line: other bytes than printable
// ASCII as \xNN, and cut after 24 bytes.
inline std::string printable(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : text.substr(0, 24)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 15];
    }
  }
  if (text.size() > 24) out += "...";
  return out;
}

}  // namespace pcd8544::tools

#endif
