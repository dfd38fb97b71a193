/*
 * Checks that text is well-formed UTF-8 and shortens text without splitting a character. The two
 * functions are independent: shortened() counts lead bytes and does not validate its input.
 */
#include "manifest/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace manifest {

// Decodes each sequence from its lead byte and judges the resulting code point; C3 A9 gives 0xE9.
// Empty text is valid.
bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  while (i < n) {
    const unsigned char c = s[i];
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

std::string shortened(std::string_view text, std::size_t max_characters) {
  if (max_characters == 0) return {};
  const auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  // Where the last character that fits before the ellipsis ends, for a text found too long.
  std::size_t characters = 0;
  std::size_t cut = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts_character(text[i])) continue;
    // Remembers the cut in case the text proves too long. With a maximum of 3, "abcd" sets it
    // before "c", and reaching "d" returns "ab" plus the ellipsis; "abc" comes back whole.
    if (characters == max_characters - 1) cut = i;
    if (++characters > max_characters) return std::string(text.substr(0, cut)) + "\u2026";
  }
  return std::string(text);
}

}  // namespace manifest
