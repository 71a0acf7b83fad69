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

TEST(ColourCodeTest, EveryBackquotePairSetsTheAttributeItSpells) {
  for (int high = 0; high < 16; ++high) {
    for (int low = 0; low < 16; ++low) {
      std::string code = {'`', kHexDigits[high], kHexDigits[low]};
      auto want = static_cast<std::uint8_t>(high * 16 + low);
      // From attributes with every bit the code must clear or set.
      for (std::uint8_t start : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x5A}}) {
        EXPECT_EQ(Write(start, code), "") << code;
        EXPECT_EQ(console::TextAttr(), want) << code << " from " << int{start};
      }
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
