// Colour codes in memory: every backquote pair, every pipe number, and the
// pairs that are no code and are written back as they stand.
#include "viewer/colour.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/console.h"

namespace {

constexpr const char* kHexDigits = "0123456789ABCDEF";

// Clears the screen in `attr` and writes `text` with its colour codes.
std::string Write(std::uint8_t attr, const std::string& text) {
  console::SetTextAttr(attr);
  console::ClearScreen();
  viewer::WriteWithColourCodes(text);
  const console::Screen& s = console::ScreenModel();
  std::string row;
  for (int c = 1; c < s.column(); ++c) row += static_cast<char>(s.at(c, 1).ch);
  return row;
}

// The attribute after each backquote pair, one row a first digit, written
// out; from attributes with every bit the code must clear or set.
TEST(ColourCodeTest, EveryBackquotePairSetsTheAttributeItSpells) {
  const char* const rows[16] = {
      "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
      "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F",
      "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F",
      "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F",
      "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F",
      "50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F",
      "60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F",
      "70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F",
      "80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F",
      "90 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E 9F",
      "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF",
      "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF",
      "C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF",
      "D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE DF",
      "E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF",
      "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF",
  };
  for (int high = 0; high < 16; ++high) {
    for (std::uint8_t start : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x5A}}) {
      std::string got;
      for (int low = 0; low < 16; ++low) {
        std::string code = {'`', kHexDigits[high], kHexDigits[low]};
        EXPECT_EQ(Write(start, code), "") << code;
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", console::TextAttr());
        if (low > 0) got += ' ';
        got += hex;
      }
      EXPECT_EQ(got, rows[high]) << "from " << int{start};
    }
  }
}

// The attribute after each pipe number 00 to 31, from three start
// attributes, written out: 00-15 foreground with blink off, 16-23 the
// background with blink kept, 24-31 foreground 0-7 blinking.
TEST(ColourCodeTest, EveryPipeNumberChangesOnlyItsPart) {
  struct Row {
    std::uint8_t start;
    const char* after;  // 32 attributes in hex
  };
  const Row rows[] = {
      {0x00,
       "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
       "00 10 20 30 40 50 60 70 80 81 82 83 84 85 86 87"},
      {0xF7,
       "70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F "
       "87 97 A7 B7 C7 D7 E7 F7 F0 F1 F2 F3 F4 F5 F6 F7"},
      {0x3A,
       "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F "
       "0A 1A 2A 3A 4A 5A 6A 7A B0 B1 B2 B3 B4 B5 B6 B7"},
  };
  for (const Row& row : rows) {
    std::string got;
    for (int n = 0; n < 32; ++n) {
      std::string code =
          "|" + std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
      EXPECT_EQ(Write(row.start, code), "") << code;
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", console::TextAttr());
      if (n > 0) got += ' ';
      got += hex;
    }
    EXPECT_EQ(got, row.after) << "from " << int{row.start};
  }
}

TEST(ColourCodeTest, PairsThatAreNoCodeAreWrittenBack) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"|32", "|32"},      {"|99", "|99"}, {"|3x", "|3x"},   {"|-1", "|-1"}, {"| 1", "| 1"},
      {"|1A", "|1A"},      {"`0c", "`0c"}, {"`a0", "`a0"},   {"`G0", "`G0"}, {"` 0", "` 0"},
      {"`|1", "`|1"},      {"|`0", "|`0"}, {"``0A", "``0A"},  // the first takes the second and 0
      {"||07x", "||07x"},                                     // likewise for the pipe
      {"`", "`"},          {"|", "|"},     {"`0", "`0"},     {"|3", "|3"},  // too short at the end
      {"ab`0Acd", "abcd"}, {"|31|", "|"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(0x07, c.text), c.shown) << c.text;
  }
}

TEST(ColourCodeTest, WrittenBackCharactersKeepTheColours) {
  Write(0x1E, "a|99b");
  const console::Screen& s = console::ScreenModel();
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(s.at(c, 1).attr, 0x1E) << c;
  EXPECT_EQ(console::TextAttr(), 0x1E);
}

TEST(ColourCodeTest, SetColoursSetsTheBackgroundFirst) {
  console::SetTextAttr(0x07);
  viewer::SetColours(16 + 12, 9);  // background 9 is 1; foreground 28 blinks light red
  EXPECT_EQ(console::TextAttr(), 0x9C);
  viewer::SetBackground(3);
  EXPECT_EQ(console::TextAttr(), 0xBC);
  viewer::SetForeground(2);
  EXPECT_EQ(console::TextAttr(), 0x32);
}

}  // namespace
