// The code page 437 glyph table, row by row as the PC shows it: 0x01-0x1F
// and 0x7F as the PC's graphic glyphs, 0x80-0xFF as the code page, 0x7C the
// ASCII bar, 0x00 and 0xFF blanks.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Sixteen glyphs a row, rows 0x00 to 0xF0.
const std::array<std::string, 16> kRows = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",
};

TEST(Cp437, EveryByteShowsItsPcGlyph) {
  for (int row = 0; row < 16; ++row) {
    std::string got;
    for (int col = 0; col < 16; ++col)
      got += console::Cp437Utf8(static_cast<std::uint8_t>(row * 16 + col));
    EXPECT_EQ(got, kRows[static_cast<std::size_t>(row)]) << "row 0x" << std::hex << row * 16;
  }
}

TEST(Cp437, GlyphsMapBackToTheirBytes) {
  for (int b = 1; b < 255; ++b) {
    if (b == ' ') continue;
    char32_t cp = console::Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_EQ(console::UnicodeToCp437(cp), b) << "byte " << b;
  }
  EXPECT_EQ(console::UnicodeToCp437(U' '), 0x20);
  EXPECT_EQ(console::UnicodeToCp437(U'\u00A0'), 0xFF);
  EXPECT_EQ(console::UnicodeToCp437(U'\u20AC'), -1);  // the euro sign has no byte
}

}  // namespace
