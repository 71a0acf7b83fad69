// The interpreter against hand-made grids, one case a sequence or code, and
// the display files written from grids: colour codes, leaders, glyphs that
// cannot be drawn, row ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgimport/display_writer.h"
#include "msgimport/program.h"
#include "msgimport/reader.h"

namespace {

using msgimport::Counts;
using msgimport::Grid;
using msgimport::Source;

// The grid as rows "TEXT|AA AA ..." of its glyphs up to the last one that
// is not a blank in 07, and their attributes.
std::vector<std::string> Dump(const Grid& grid) {
  std::vector<std::string> rows;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int r = 0; r < grid.rows(); ++r) {
    const console::Cell* row = grid.row(r);
    // The trim stops at the first cell from the right that differs from a default Cell, so
    // coloured blanks at the end of a row are kept. A row with nothing drawn comes out as "|".
    int n = grid.stored();
    while (n > 0 && row[n - 1] == console::Cell{}) --n;
    std::string text, attrs;
    for (int c = 0; c < n; ++c) {
      text += static_cast<char>(row[c].ch);
      attrs += kHex[row[c].attr >> 4];
      attrs += kHex[row[c].attr & 15];
      attrs += ' ';
    }
    // Takes off the space after the last attribute. An empty row has none, and pop_back on an
    // empty string is undefined.
    if (!attrs.empty()) attrs.pop_back();
    rows.push_back(text + "|" + attrs);
  }
  return rows;
}

// The initialisers fill the fields in order, so a case that sets a later one must spell out those
// before it: the art three columns wide also gives its source and ice. Counts left out are checked
// as zero.
struct Case {
  const char* name;
  std::string input;
  std::vector<std::string> grid;
  Source source = Source::kAnsi;
  bool ice = false;
  int width = 80;
  long skipped = 0, mapped = 0;
};

TEST(MsgImportReader, SequencesAndCodesDrawTheHandMadeGrid) {
  // 78 glyphs leave two columns, so A and B land in columns 79 and 80. B wraps the cursor to row
  // 2, the line feed moves it on to row 3, and C is drawn there below an empty row.
  const std::string x78(78, 'x');
  // Bold adds 8 to the foreground instead of setting a bit: 31;1 gives 4 + 8 = 0C, and 31;1;1
  // gives 20, whose low four bits are 04. Blink with iCE colours does the same to the background,
  // so 5;44 gives 97 and a second 5 gives 17.
  const std::vector<Case> cases = {
      {"glyphs and line ends", "AB\r\nC\nD\rE", {"AB|07 07", "C|07", "DE|07 07"}},
      {"tab moves eight columns", "A\tB", {"A        B|07 07 07 07 07 07 07 07 07 07"}},
      {"end-of-file byte ends the picture",
       "AB\x1A"
       "CD",
       {"AB|07 07"}},
      {"bold and colours", "\x1b[1;31mA\x1b[0;44mB\x1b[32;1mC", {"ABC|0C 17 1A"}},
      {"bold given twice wraps the colour round", "\x1b[31;1;1mA", {"A|04"}},
      {"empty SGR changes nothing", "\x1b[1;31mA\x1b[mB\x1b[;mC", {"ABC|0C 0C 0C"}},
      {"blink is the blink bit", "\x1b[5;44mA", {"A|97"}},
      {"blink with iCE colours is a bright background, given twice it wraps round",
       "\x1b[5;44mA\x1b[5mB",
       {"AB|97 17"},
       Source::kAnsi,
       true},
      {"reverse video swaps, bold stays on the foreground", "\x1b[1;7mA\x1b[27mB", {"AB|78 0F"}},
      {"bold and blink resets and default colours change nothing",
       "\x1b[1;31mA\x1b[22mB\x1b[39;49mC",
       {"ABC|0C 0C 0C"}},
      {"bright colours 90-97 and 100-107", "\x1b[91mA\x1b[104mB", {"AB|0C 9C"}},
      {"cursor up, down, forward, back",
       "AB\x1b[2BC\x1b[1AD\x1b[3CE\x1b[9DF",
       {"AB|07 07", "F  D   E|07 07 07 07 07 07 07 07", "  C|07 07 07"}},
      {"zero and bad counts move one", "A\x1b[0CB\x1b[4;BC", {"A B|07 07 07", "   C|07 07 07 07"}},
      {"up stops at the top row", "A\x1b[9AB", {"AB|07 07"}},
      {"position with H and f, numbers left out are 1",
       "\x1b[2;3HA\x1b[fB\x1b[;2HC",
       {"BC|07 07", "  A|07 07 07"}},
      {"position numbers are the texts between semicolons, empty ones left out",
       "\x1b[2;;5HA\x1b[;;3HB\x1b[;;fC",
       {"C B|07 07 07", "    A|07 07 07 07 07"}},
      {"position 0 is outside the picture", "\x1b[0;0HAB\r\nC", {"C|07"}},
      {"a number with other bytes in it is 0", "\x1b[1mA\x1b[1x;31mB\x1b[2x;1HC", {"AB|0F 04"}},
      {"save and restore", "AB\x1b[sCD\r\n\x1b[uE", {"ABED|07 07 07 07"}},
      {"erase display starts afresh, erase line erases nothing",
       "AB\r\nCD\x1b[K\x1b[2JE",
       {"E|07"}},
      {"the last column wraps, a line feed after it leaves an empty row",
       x78 + "AB\nC",
       {x78 + "AB|" +
            [] {
              std::string a;
              for (int i = 0; i < 80; ++i) a += i ? " 07" : "07";
              return a;
            }(),
        "|", "C|07"}},
      {"forward to the edge wraps", "A\x1b[99CB", {"A|07", "B|07"}},
      {"a narrower art wraps at its own width",
       "ABCDE",
       {"ABC|07 07 07", "DE|07 07"},
       Source::kAnsi,
       false,
       3},
      {"unknown sequences are skipped and counted",
       "\x1b[?7hA\x1b[4mB\x1b"
       "C",
       {"ABC|07 07 07"},
       Source::kAnsi,
       false,
       80,
       3},
      {"a sequence without a final byte in reach drops three bytes",
       "\x1b[11111111111111mZ",
       {"1111111111111mZ|07 07 07 07 07 07 07 07 07 07 07 07 07 07 07"},
       Source::kAnsi,
       false,
       80,
       1},
      {"24-bit colours take the nearest of the sixteen",
       "\x1b[1;250;80;80tA\x1b[38;2;0;0;170mB",
       {"AB|0C 01"},
       Source::kAnsi,
       false,
       80,
       0,
       1},
      {"PCBoard codes, another @ dropped, escape a glyph",
       "@X1FA@X8CB@Xq\x1b[m@CLS@C@X07D",
       {"CD|8C 07"},
       Source::kPcboard,
       false,
       80,
       1},
      {"PCBoard text", "a@b\x1b[m", {"ab\x1b[m|07 07 07 07 07"}, Source::kPcboard, false, 80, 1},
      {"pipe codes", "|04A|17B|12C|24D", {"ABC|24D|04 14 1C 1C 1C 1C 1C"}, Source::kPipe},
      {"text draws escape as a glyph", "\x1b[1mA", {"\x1b[1mA|07 07 07 07 07"}, Source::kText},
  };
  for (const Case& c : cases) {
    // Grid and counts start afresh, so nothing of one case reaches the next. The art's width gets
    // to Interpret only through the grid.
    Grid grid(c.width);
    Counts counts;
    msgimport::Interpret(c.input, {c.source, c.ice}, &grid, &counts);
    EXPECT_EQ(Dump(grid), c.grid) << c.name;
    EXPECT_EQ(counts.skipped, c.skipped) << c.name;
    EXPECT_EQ(counts.mapped, c.mapped) << c.name;
  }
}

// A grid of one row per text, each cell in the attribute given.
Grid MakeGrid(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& rows) {
  Grid grid(80);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& [text, attrs] = rows[r];
    for (std::size_t c = 0; c < text.size(); ++c) {
      // The last attribute given stands for all cells after it, so {0x1F} colours a whole row. A
      // row with text needs at least one attribute, since back() on an empty vector is undefined.
      grid.Set(static_cast<int>(c), static_cast<int>(r),
               {static_cast<std::uint8_t>(text[c]), attrs.size() > c ? attrs[c] : attrs.back()});
    }
  }
  return grid;
}

TEST(MsgImportWriter, DisplayFilesShowTheGridCellForCell) {
  struct WriterCase {
    const char* name;
    Grid grid;
    std::string expected;
    long substituted = 0;
  };
  const std::string full(80, '=');
  // A line end may bring in a row filled with the current attribute, so it is written in a colour
  // whose blanks show nothing: after A in 1F the code for B's 0E comes before the line end, while
  // a next row in 1F needs 07 first and 1F again behind it. A leader that would start a code is
  // written twice with a backspace between, so "|12" becomes "|\b|12" and both strikes fall in one
  // cell.
  const std::vector<WriterCase> cases = {
      {"a code only where the attribute changes",
       MakeGrid({{"ABC", {0x07, 0x1F, 0x1F}}, {"D", {0x1F}}}), "A`1FBC`07\r\n`1FD"},
      {"a line end in colours whose blanks show nothing, as the row it may add is filled in them",
       MakeGrid({{"A", {0x1F}}, {"B", {0x0E}}}), "`1FA`0E\r\nB"},
      {"a last row below the first screen ending in coloured blanks is made in their colours",
       [] {
         std::vector<std::pair<std::string, std::vector<std::uint8_t>>> rows(26, {"a", {0x07}});
         // Row 27, a b and 79 blanks in 1F, follows 26 rows in 07. The colour code goes before the
         // line end that opens the row, so the blanks come with it and only the b is written.
         rows.push_back({"b" + std::string(79, ' '), {0x1F}});
         return MakeGrid(rows);
       }(),
       [] {
         std::string text;
         for (int i = 0; i < 25; ++i) text += "a\r\n";
         return text + "a`1F\r\nb";
       }()},
      {"a last row of the blanks a full row's wrap fills is not written",
       MakeGrid({{full, {0x1F}}, {std::string(80, ' '), {0x1F}}}), "`1F" + full},
      {"after a full row ending in a colour the next row is written whole",
       MakeGrid({{full, {0x1F}}, {"x", {0x07}}}), "`1F" + full + "`07x" + std::string(79, ' ')},
      {"trailing blanks on black dropped, blanks in colour kept",
       MakeGrid({{"A   ", {0x07}}, {"B ", {0x07, 0x40}}, {"    ", {0x07}}}), "A\r\nB`40 "},
      {"a full row has no line end", MakeGrid({{full, {0x07}}, {"x", {0x07}}}), full + "x"},
      {"a leader followed by two cells that make no code", MakeGrid({{"|ab`xy~~~", {0x07}}}),
       "|ab`xy~~~"},
      {"a leader before a code's letters or another colour",
       MakeGrid({{"|12`0A~CA|", {0x07}}, {"`x", {0x07, 0x1F}}}),
       "|\b|12`\b`0A~\b~CA|\b|\r\n`\b``1Fx"},
      {"a leader in the last column",
       MakeGrid({{std::string(79, '-') + "~", {0x07}}, {"a", {0x07}}}),
       std::string(79, '-') + "~\b\ba"},
      {"glyphs the console acts on become look-alikes",
       MakeGrid({{std::string("a\x07\x08\x0A\x0D") + "b", {0x07}}}),
       "a\xF9\xDB\xDB\x0E"
       "b",
       4},
      {"the end-of-file glyph is drawn after a leader",
       MakeGrid({{"a\x1A"
                  "b",
                  {0x07}}}),
       "a|\b\x1A"
       "b"},
  };
  for (const WriterCase& c : cases) {
    long substituted = 0;
    // Compared byte for byte, not by what it shows, so a longer file that draws the same cells
    // fails too.
    EXPECT_EQ(msgimport::DisplayFile(c.grid, false, &substituted), c.expected) << c.name;
    EXPECT_EQ(substituted, c.substituted) << c.name;
  }
}

std::string Display(const msgimport::Import& art) {
  long substituted = 0;
  return msgimport::DisplayFile(art.grid, art.ice, &substituted);
}

TEST(MsgImportSauce, WidthIceAndCommentsComeFromTheRecordNeverFromTheText) {
  auto sauce = [](int columns, bool ice, int comments) {
    // The parts add up to the 128 bytes of a SAUCE record: 7, 75, 8 and 4 here, then 2, 2, 6, 1, 1
    // and 22. The zero bytes come from counted strings, because a literal would end at its first
    // NUL.
    std::string r = "SAUCE00" + std::string(35 + 20 + 20, ' ') + "20270103" + std::string(4, '\0');
    r += '\1';
    r += '\1';
    // Low byte first: 132 columns are the bytes 84 00, and 300 would be 2C 01.
    r += static_cast<char>(columns & 0xFF);
    r += static_cast<char>(columns >> 8);
    r += std::string(6, '\0');
    r += static_cast<char>(comments);
    r += static_cast<char>(ice ? 1 : 0);
    r += std::string(22, '\0');
    return r;
  };
  msgimport::Import result;
  std::string error;
  const std::string comment = "COMNT" + std::string(64, 'c');
  // Neither the 69 bytes of the comment block nor the record may be drawn. The width of 3 breaks
  // the five glyphs after C, and ice is on although the call does not ask for it.
  ASSERT_TRUE(msgimport::ImportArt("ABCDE" + comment + sauce(3, true, 1), Source::kAnsi, false,
                                   false, &result, &error));
  EXPECT_EQ(Display(result), "ABC\r\nDE");
  EXPECT_TRUE(result.ice);
  EXPECT_EQ(result.columns, 3);

  // 0x1A ends the picture, and a width of 0 in the record must not be taken as the art's width.
  ASSERT_TRUE(msgimport::ImportArt("AB\x1A" + sauce(0, false, 0), Source::kAnsi, false, false,
                                   &result, &error));
  EXPECT_EQ(Display(result), "AB");

  EXPECT_FALSE(msgimport::ImportArt("AB" + sauce(132, false, 0), Source::kAnsi, false, false,
                                    &result, &error));
  EXPECT_NE(error.find("132 columns"), std::string::npos) << error;
  // The hundred glyphs fill row 1 at the art's own width and wrap, so the line feed leaves row 2
  // empty and X stands on row 3. In the display file the 80 glyphs kept wrap as well, which is why
  // one line end is enough.
  ASSERT_TRUE(msgimport::ImportArt(std::string(100, 'w') + "\nX" + sauce(100, false, 0),
                                   Source::kAnsi, true, false, &result, &error));
  EXPECT_EQ(Display(result), std::string(80, 'w') + "\r\nX");
}

}  // namespace
