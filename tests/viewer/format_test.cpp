// FormatValue: each modifier alone, the combinations its fixed order
// decides, centring arithmetic, over-wide values and the 255-character cut.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "viewer/macrocodes.h"
#include "viewer/viewer.h"

namespace {

using viewer::PendingModifierFlags;

// One row of the FormatValue table: the flags and width go into the viewer state, value is
// formatted and want is the exact result. from and to come last with blank defaults, so that rows
// without a replacement can leave them out.
struct Case {
  const char* name;
  PendingModifierFlags flags;
  std::uint8_t width;
  std::string value;
  std::string want;
  char from = ' ', to = ' ';
};

// Spells padding as a count, so that expected strings show the arithmetic of each case rather than
// a run of blanks to be counted by eye.
std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// Cases with one flag pin down each modifier; those with two are chosen so that the other order
// would give a different string. Replacing a by x before upper-casing "abc" gives "XBC", while
// upper-casing first would leave no a to replace and give "ABC".
TEST(FormatValueTest, ModifiersInTheirFixedOrder) {
  const std::string board = "The Amber Keep";  // 14 characters
  // The odd length shows how centring rounds. The expected padding on each side is width / 2 -
  // length / 2 in whole numbers: 15 in 20 gives 10 - 7 = 3, so the result is 21 wide, one more
  // than asked for. For 14 in 21 it is also 3, and the result is 20 wide.
  const std::string fifteen = "The Amber Keeps";
  // Padding steps see what earlier ones made. Centring "ab" in 8 gives 3 blanks on each side, and
  // the indent then puts 8 more in front. Indenting "ab" by 9 makes 11 characters, so
  // right-justifying in 9 adds nothing. An indent of 99 before 200 characters would make 299, and
  // the cut at 255 keeps 156 of them.
  const Case cases[] = {
      {"none", {}, 0, "Dana Merrit", "Dana Merrit"},
      {"none keeps width", {}, 30, "Dana", "Dana"},
      {"no spaces", {.NoSpacesPending = true}, 0, " a b  c ", "abc"},
      {"replace", {.ReplacePending = true}, 0, "Dana Merrit", "Dana_Merrit", ' ', '_'},
      {"replace high byte",
       {.ReplacePending = true},
       0,
       "a\xB0"
       "b",
       "a\xDB"
       "b",
       '\xB0',
       '\xDB'},
      {"upper", {.UpperCasePending = true}, 0, "Dana m\xE9rit 3.0", "DANA M\xE9RIT 3.0"},
      {"lower", {.LowerCasePending = true}, 0, "ENGLISH Ok", "english ok"},
      {"mixed",
       {.MixedCasePending = true},
       0,
       "dANA mERRIT o'NEIL jean-LUC",
       "Dana Merrit O'neil Jean-luc"},
      {"mixed, trailing blank", {.MixedCasePending = true}, 0, "ab ", "Ab "},
      {"mixed, leading blank", {.MixedCasePending = true}, 0, " ab  cd", " Ab  Cd"},
      {"centre 14 in 20", {.CentrePending = true}, 20, board, Blanks(3) + board + Blanks(3)},
      {"centre 14 in 21", {.CentrePending = true}, 21, board, Blanks(3) + board + Blanks(3)},
      {"centre 15 in 20", {.CentrePending = true}, 20, fifteen, Blanks(3) + fifteen + Blanks(3)},
      {"centre 15 in 21", {.CentrePending = true}, 21, fifteen, Blanks(3) + fifteen + Blanks(3)},
      {"centre 4 in 1", {.CentrePending = true}, 1, "Dana", "Dana"},
      {"centre over-wide", {.CentrePending = true}, 10, board, board},
      {"centre empty", {.CentrePending = true}, 9, "", Blanks(8)},
      {"indent", {.IndentPending = true}, 3, "Dana", "   Dana"},
      {"left", {.LeftJustifyPending = true}, 10, "Dana", "Dana" + Blanks(6)},
      {"left over-wide", {.LeftJustifyPending = true}, 10, board, board},
      {"right", {.RightJustifyPending = true}, 10, "Dana", Blanks(6) + "Dana"},
      {"right over-wide", {.RightJustifyPending = true}, 10, board, board},
      {"upper and lower give lower",
       {.UpperCasePending = true, .LowerCasePending = true},
       0,
       "Dana",
       "dana"},
      {"mixed overrides upper",
       {.MixedCasePending = true, .UpperCasePending = true},
       0,
       "dana merrit",
       "Dana Merrit"},
      {"no blanks before replace",
       {.NoSpacesPending = true, .ReplacePending = true},
       0,
       "a b",
       "ab",
       ' ',
       '_'},
      {"mixed after no blanks",
       {.MixedCasePending = true, .NoSpacesPending = true},
       0,
       "dana merrit",
       "Danamerrit"},
      {"replace before upper",
       {.ReplacePending = true, .UpperCasePending = true},
       0,
       "abc",
       "XBC",
       'a',
       'x'},
      {"upper then right",
       {.RightJustifyPending = true, .UpperCasePending = true},
       10,
       "Dana",
       Blanks(6) + "DANA"},
      {"centre then indent",
       {.CentrePending = true, .IndentPending = true},
       8,
       "ab",
       Blanks(8) + "   ab   "},
      {"indent then left",
       {.IndentPending = true, .LeftJustifyPending = true},
       6,
       "ab",
       "      ab"},
      {"left then right",
       {.LeftJustifyPending = true, .RightJustifyPending = true},
       6,
       "ab",
       "ab    "},
      {"indent then right",
       {.IndentPending = true, .RightJustifyPending = true},
       9,
       "ab",
       Blanks(9) + "ab"},
      {"indent cut at 255",
       {.IndentPending = true},
       99,
       std::string(200, 'x'),
       Blanks(99) + std::string(156, 'x')},
      {"left cut at 255",
       {.LeftJustifyPending = true},
       99,
       std::string(255, 'x'),
       std::string(255, 'x')},
      {"suppress", {.SuppressPending = true}, 0, "Dana", ""},
      {"suppress with upper", {.UpperCasePending = true, .SuppressPending = true}, 0, "Dana", ""},
  };
  // Each case gets a fresh state, so flags or a width left by one case can't change the next.
  for (const Case& c : cases) {
    viewer::ViewerState s;
    s.PendingModifiers = c.flags;
    s.ModifierWidth = c.width;
    // The cast keeps bytes from 0x80 up, such as the 0xB0 case, in the range 0 to 255 where plain
    // char is signed.
    s.ReplaceFrom = static_cast<std::uint8_t>(c.from);
    s.ReplaceTo = static_cast<std::uint8_t>(c.to);
    EXPECT_EQ(std::string(viewer::FormatValue(s, c.value).view()), c.want) << c.name;
    // One call clears every pending flag but leaves ModifierWidth alone. The second call, on
    // "Dana", shows that a width left behind has no effect without a flag.
    EXPECT_FALSE(s.PendingModifiers.Any()) << c.name << ": modifiers used up";
    EXPECT_EQ(s.ModifierWidth, c.width) << c.name << ": the width is kept";
    EXPECT_EQ(std::string(viewer::FormatValue(s, "Dana").view()), "Dana")
        << c.name << ": next value";
  }
}

// The characters of a pair that is no width are written by the code that
// read them (the ~ECab case of the macro tests); parsing writes nothing.
TEST(ParseWidthTest, TwoDigitsOrNothingAndTheScreenUntouched) {
  // The two characters of pair are passed to ParseWidth as separate arguments.
  struct WidthCase {
    const char* pair;
    int width;
  };
  // A pair that is no number gives 0, the same as "00", so a caller can't tell them apart by the
  // result. One bad character spoils the pair: "1a" is 0, not 1, and a blank doesn't count as a
  // digit.
  const WidthCase cases[] = {
      {"00", 0}, {"07", 7}, {"20", 20}, {"99", 99}, {"ab", 0}, {"1a", 0}, {" 5", 0}, {"5 ", 0},
  };
  for (const WidthCase& c : cases) {
    // The console is shared between cases, so each starts from a cleared screen; otherwise output
    // from an earlier case could be taken for output of this one.
    console::SetTextAttr(0x07);
    console::ClearScreen();
    EXPECT_EQ(viewer::ParseWidth(static_cast<std::uint8_t>(c.pair[0]),
                                 static_cast<std::uint8_t>(c.pair[1])),
              c.width)
        << c.pair;
    // Had the pair been written, the cursor would have moved off column 1 and the first two cells
    // would hold its characters.
    EXPECT_EQ(console::CursorColumn(), 1) << c.pair;
    EXPECT_EQ(console::ScreenModel().DumpText().substr(0, 2), "  ") << c.pair;
  }
}

}  // namespace
