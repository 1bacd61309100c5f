// The text calls' UTF-8 decoder against a plain reference decoder written
// here from the rules in PCD8544.h, on arbitrary bytes: the same code points
// (replacements included) in the same order. The same bytes are then drawn
// in one of the fonts, through LCDdrawstringUTF8() and through LCDwrite() in
// UTF-8 mode, and measured, so that AddressSanitizer sees every read; the
// built-in font's width must be one 6-column cell per code point of a line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PCD8544.h"
#include "PCD8544_probe.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Looks at a whole sequence at once: its lead byte says how long it is, the
// bytes that follow say whether it is all there, and only then is its value
// checked.
std::vector<uint32_t> reference_decode(const std::string &s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      i++;
      continue;
    }
    size_t length;
    if (lead >= 0xC0 && lead <= 0xDF)
      length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
      length = 3;
    else if (lead >= 0xF0 && lead <= 0xF7)
      length = 4;
    else {
      out.push_back(kReplacement);  // continuation byte alone, or F8-FF
      i++;
      continue;
    }
    size_t have = 1;
    while (have < length && i + have < s.size() &&
           (static_cast<unsigned char>(s[i + have]) & 0xC0) == 0x80)
      have++;
    if (have < length) {
      out.push_back(kReplacement);
      i += have;
      continue;
    }
    uint32_t cp = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
    for (size_t k = 1; k < length; k++)
      cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    const uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    out.push_back(cp < smallest || surrogate || cp > 0x10FFFF ? kReplacement : cp);
    i += length;
  }
  return out;
}

[[noreturn]] void fail(const char *what, const std::string &s) {
  std::fprintf(stderr, "utf8_text_fuzz: %s for %zu bytes:", what, s.size());
  for (unsigned char c : s) std::fprintf(stderr, " %02X", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The text as a C string: up to the first 0, in a block of its exact size.
  const std::string text(reinterpret_cast<const char *>(data),
                         strnlen(reinterpret_cast<const char *>(data), size));
  std::vector<char> exact(text.begin(), text.end());
  exact.push_back('\0');

  const std::vector<uint32_t> expected = reference_decode(text);
  std::vector<uint32_t> got(expected.size() + 1);
  const size_t n = pcd8544_probe_decode_utf8(exact.data(), got.data(), got.size());
  got.resize(n < got.size() ? n : got.size());
  if (n != expected.size() || got != expected) fail("decoded code points differ", text);

  pcd8544_probe_reset();
  pcd8544_probe_set_text_state({0, 0, 1, 1});
  unsigned line = 0, widest = 0;
  for (uint32_t cp : expected) {
    if (cp == '\n')
      line = 0;
    else if (cp != '\r')
      line += 6;
    if (line > widest) widest = line;
  }
  if (LCDtextWidth(exact.data()) != (widest > 0xFFFF ? 0xFFFF : widest))
    fail("built-in width", text);

  // One font per input (chosen by its length), so that a run stays short
  // and the fuzzer spends its time on the decoder.
  const pcd8544_font *fonts[] = {nullptr, &pcd8544_font_small, &pcd8544_font_text,
                                 &pcd8544_font_digits};
  LCDsetFont(fonts[size % 4]);
  LCDsetTextSize(static_cast<uint8_t>(1 + size / 4 % 2));
  LCDdrawstringUTF8(static_cast<uint8_t>(size * 7), static_cast<uint8_t>(size * 3), exact.data());
  (void)LCDtextWidth(exact.data());
  (void)LCDtextHeight(exact.data());
  LCDsetUTF8(1);
  for (char c : text) LCDwrite(static_cast<uint8_t>(c));
  LCDsetUTF8(0);
  for (char c : text)
    LCDdrawchar(static_cast<uint8_t>(c), static_cast<uint8_t>(c * 5), static_cast<uint8_t>(c));
  return 0;
}
