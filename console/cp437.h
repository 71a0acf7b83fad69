// Code page 437 glyphs: the byte a PC screen shows as each Unicode character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// The Unicode code point drawn for byte b. 0x00 and 0xFF are blanks (U+0020);
// 0x01-0x1F and 0x7F are the PC's graphic glyphs.
char32_t Cp437ToUnicode(std::uint8_t b);

// True (non-zero, lane by lane for a vector of glyphs) for the glyphs a PC
// screen shows as nothing but their background: the blank and the bytes 0x00
// and 0xFF, which it draws as blanks.
template <class Glyph>
constexpr auto IsBlankGlyph(Glyph glyph) {
  return (glyph == ' ') | (glyph == 0x00) | (glyph == 0xFF);
}

// UTF-8 text of the glyph for byte b (one to three bytes). The view lies in
// a table that holds kGlyphBytes bytes for every glyph, so a reader may copy
// that many at once and keep size() of them.
inline constexpr std::size_t kGlyphBytes = 4;
std::string_view Cp437Utf8(std::uint8_t b);

// The code page 437 byte for a code point, or -1 when it has none. Printable
// ASCII maps to itself; the graphic glyphs map back to 0x01-0x1F and 0x7F.
int UnicodeToCp437(char32_t cp);

// The closest other glyph to byte b, for glyphs a reader of the text would
// take as a control instead of drawing (the bell, backspace, tab, line feed,
// carriage return, end of file, escape); every other byte gives itself.
std::uint8_t Cp437LookAlike(std::uint8_t b);

// Decodes UTF-8 glyph text (as DumpText writes it) back to CP437 bytes;
// characters without a byte become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace console
