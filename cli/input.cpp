// UTF-8 command-line texts to code page 437.
#include "cli/input.h"

#include <cstdint>
#include <cstdio>

#include "console/cp437.h"

namespace cli {
namespace {

// Decodes one UTF-8 character at `at`; false for a malformed sequence
// (overlong forms, surrogates and values past U+10FFFF included).
bool Decode(std::string_view s, std::size_t* at, char32_t* cp, std::size_t* length) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t b0 = byte(*at);
  std::size_t n = 0;
  char32_t value = 0;
  if (b0 < 0x80) {
    n = 1;
    value = b0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    value = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    value = b0 & 0x07;
  } else {
    return false;
  }
  if (*at + n > s.size()) return false;
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint8_t b = byte(*at + i);
    if ((b & 0xC0) != 0x80) return false;
    value = (value << 6) | (b & 0x3F);
  }
  if ((n == 3 && value < 0x800) || (n == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF))
    return false;
  *cp = value;
  *length = n;
  *at += n;
  return true;
}

}  // namespace

bool ToCp437(std::string_view utf8, std::string* cp437, std::string* error) {
  cp437->clear();
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::size_t start = at;
    char32_t cp = 0;
    std::size_t length = 0;
    if (!Decode(utf8, &at, &cp, &length)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned>(utf8[start] & 0xFF));
      *error = "the byte " + std::string(hex) + " at position " + std::to_string(start + 1) +
               " is not UTF-8";
      return false;
    }
    // Control characters are typed as themselves, not as the PC's glyphs;
    // the no-break space is byte 0xFF, which the screen draws as a blank.
    int b = cp < 0x20 ? static_cast<int>(cp) : cp == 0xA0 ? 0xFF : console::UnicodeToCp437(cp);
    if (b < 0) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
      *error = std::string(name) + " '" + std::string(utf8.substr(start, length)) +
               "' has no code page 437 byte";
      return false;
    }
    cp437->push_back(static_cast<char>(b));
  }
  return true;
}

}  // namespace cli
