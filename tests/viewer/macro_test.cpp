// Macro codes end to end: every value code against the built-in table, the
// configuration file and the environment that finds it, date and time,
// screen and keyboard codes, formatting modifiers, codes written back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/viewer/msgshow_run.h"
#include "viewer/macrotable.h"

namespace {

using testsupport::RunResult;
using testsupport::Snapshot;
using testsupport::TempDir;
using viewertest::NumberedLines;
using viewertest::RunMsgShow;
using viewertest::Show;
using viewertest::ShowText;
using viewertest::Waits;

// The screen's first rows joined, for values that wrap.
std::string Rows(const Snapshot& s, int from, int to) {
  std::string text;
  // Rows are taken at their full 80 columns, since blanks at a wrap belong to the value. In the
  // indent test row 1 is nothing but blanks and must still count as 80 characters.
  for (int r = from; r <= to; ++r) text += s.Text(1, r, 80);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Comparing whole lists checks the order as well as the members, so a key that is moved, doubled
// or left out of kMacroDefaults fails here.
TEST(MacroTableTest, KeysAreTheValueCodesInTableOrder) {
  // The value codes by first letter, as the display-file syntax lists them.
  const char* const by_letter[] = {"C:ABCDGIJLMNOPQRSTUVWXYZ",
                                   "F:BDFILMNPSTU",
                                   "M:ABFHILMNOR",
                                   "O:ABCDEFGHI",
                                   "P:FTL",
                                   "Q:ABDFST",
                                   "R:ABCDFKPRTW",
                                   "S:ABEFLNOPSVX",
                                   "T:ABCDEFGHIJKLMNOPQRST",
                                   "U:ABCDEFGHIJKLMNOPRSTUVWXYZ",
                                   "V:CDEFGHIJKLMPSTWX"};
  std::vector<std::string> want;
  for (const char* letter : by_letter) {
    // The + 2 steps over the letter and its colon; each character after them is the second half of
    // a key, so "P:FTL" gives PF, PT and PL.
    for (const char* c = letter + 2; *c; ++c) want.push_back(std::string{letter[0], *c});
  }
  std::vector<std::string> keys;
  for (const auto& entry : viewer::kMacroDefaults) keys.emplace_back(entry.key);
  EXPECT_EQ(keys, want);
  for (const std::string& key : want) {
    EXPECT_GE(
        viewer::MacroIndex(static_cast<std::uint8_t>(key[0]), static_cast<std::uint8_t>(key[1])),
        0);
  }
  // Codes that act rather than show a value, such as SC and EC, must not be found in the table.
  // Neither must a lower-case spelling of a real key, "ca", nor pairs that are no code at all.
  for (const char* not_key : {"SD", "ST", "SC", "SM", "DA", "EC", "ca", "AA", "ZZ", "C1"}) {
    EXPECT_EQ(viewer::MacroIndex(static_cast<std::uint8_t>(not_key[0]),
                                 static_cast<std::uint8_t>(not_key[1])),
              -1)
        << not_key;
  }
}

// Checks the table against its own output, so it holds for whatever text the entries have. Each
// line is the key, an equals sign and the code, which keeps an empty value apart from a missing
// line.
TEST(ValueCodeTest, EveryKeyWritesItsBuiltInEntry) {
  // Twenty codes a screen; the macro pause shows each screen at a wait.
  constexpr std::size_t kPerScreen = 20;
  std::string file = "~DD";
  std::string keys;
  for (std::size_t i = 0; i < viewer::kMacroCount; ++i) {
    std::string key = viewer::kMacroDefaults[i].key;
    // SP waits for a key as well: MacroPauseWaitsForOneKey shows it.
    file += key == "SP" ? std::string("SP\r\n") : key + "=~" + key + "\r\n";
    // After twenty lines, or after the last entry, ~SP waits so that the screen is recorded, and
    // ~SC clears it so that the next batch starts at row 1 again. Each such pause needs its own
    // key group, or the run would end there.
    if (i % kPerScreen == kPerScreen - 1 || i + 1 == viewer::kMacroCount) {
      file += "~SP~SC";
      keys += "|x";
    }
  }
  RunResult r = ShowText(file, Show().Keys(keys));
  EXPECT_EQ(r.exit_code, 0);
  std::vector<Snapshot> screens = Waits(r);
  // The division rounds up to count a last, partly filled screen: 143 keys give (143 + 19) / 20 =
  // 8 screens, the last with three lines.
  ASSERT_EQ(screens.size(), (viewer::kMacroCount + kPerScreen - 1) / kPerScreen);
  for (std::size_t i = 0; i < viewer::kMacroCount; ++i) {
    // Finds an entry by its index: entry 45 is on screens[2], in row 45 % 20 + 1 = 6.
    const Snapshot& s = screens[i / kPerScreen];
    int row = static_cast<int>(i % kPerScreen) + 1;
    std::string key = viewer::kMacroDefaults[i].key;
    if (key == "SP") continue;
    EXPECT_EQ(s.Row(row), key + "=" + viewer::kMacroDefaults[i].value) << key;
  }
}

// The expected values are spelled out here instead of read from kMacroDefaults, so a changed
// built-in entry is noticed.
TEST(ValueCodeTest, EachValueCodeShowsItsSampleValue) {
  struct Case {
    const char* code;
    const char* value;
  };
  const Case cases[] = {
      {"CA", "14400"},
      {"UF", "Dana"},
      {"UL", "Merrit"},
      {"UR", "Dana Merrit"},
      {"QF", "Dana Merrit"},
      {"QT", "Dana Doe"},
      {"TS", "-15"},
      {"SA", "The Amber Keep"},
      {"SB", "Larkford, TX"},
      {"UA", "Larkfrd, TX"},
      {"PT", "C:\\BBS\\TEMP\\ARC\\FILE1.ZIP"},
      {"PL", "C:\\BBS\\DSZTEMP.LOG"},
      {"CQ", "Help with MSGSHOW!!!"},
      {"OI", "No"},
      {"UU", "0000-0001"},
      {"VD", "MM/DD/YY"},
      {"SL", "A,B,C,D,E,F,I,L,M,N,O,P,S,T,U,/U,V,W,X,Y,Z,/G,G,*,PAGE,CHAT"},
  };
  // One code a line, so that case order is row order. The seventeen lines stay short of the 24
  // that bring up the page pause, for which this run has no keys.
  std::string file;
  for (const Case& c : cases) file += std::string("~") + c.code + "\r\n";
  RunResult r = ShowText(file);
  EXPECT_EQ(r.exit_code, 0);
  int row = 1;
  for (const Case& c : cases) EXPECT_EQ(r.last().Row(row++), c.value) << c.code;
}

// The value holds two colour codes and a macro code. All must appear as characters and the
// attribute must stay 0x07, so text from a value is not read again for codes.
TEST(ValueCodeTest, ValuesAreWrittenAsPlainText) {
  TempDir dir;
  testsupport::WriteFile(dir / "msgshow.cfg", "CA=`1F|14~UF\r\n");
  testsupport::WriteFile(dir / "t.msg", "~CA!");
  RunResult r = RunMsgShow(dir, {"t"}, Show().Env("TG", dir.path()));
  EXPECT_EQ(r.last().Row(1), "`1F|14~UF!");
  EXPECT_EQ(r.last().attr, 0x07);
}

TEST(ConfigTest, FileInTheNamedDirectoryReplacesValues) {
  struct Case {
    const char* name;
    const char* directory;  // under the test's directory; "" for none
    const char* file_name;
    std::string tg;  // value of TG, relative to the working directory
    const char* shown;
  };
  const Case cases[] = {
      {"found", "bbs", "msgshow.cfg", "bbs", "28800 14400 14400"},
      {"name matched without case", "bbs", "MSGSHOW.CFG", "bbs", "28800 14400 14400"},
      {"directory matched without case", "BBS", "msgshow.cfg", "bbs", "28800 14400 14400"},
      {"drive prefix and backslashes", "bbs", "msgshow.cfg", "C:bbs", "28800 14400 14400"},
      {"no file there: built-in values", "bbs", "", "bbs", "14400 14400 14400"},
      {"no such directory: built-in values", "", "", "nowhere", "14400 14400 14400"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // An empty directory or file name means that it is not made, which gives the two cases that
    // fall back to the built-in values.
    if (*c.directory) std::filesystem::create_directory(dir / c.directory);
    if (*c.file_name) {
      testsupport::WriteFile(dir / (std::string(c.directory) + "/" + c.file_name),
                             "; sample values\r\nCA=28800\r\n");
    }
    // The configuration sets CA alone. CB and VI share its built-in value, 14400, so they show
    // that the other entries keep theirs.
    testsupport::WriteFile(dir / "t.msg", "~CA ~CB ~VI");
    RunResult r = RunMsgShow(dir, {"t"}, Show().Env("TG", c.tg));
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(r.last().Row(1), c.shown) << c.name;
  }
}

// Runs with `first` set in the test's own environment (which the run
// inherits first) and `later` after it.
class EnvironmentOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These tests change the test process's own environment, so the values found are copied into
    // saved_ before unsetenv, which may invalidate the pointer from getenv.
    for (const char* name : {"TG", "TELEGARD", "BBS", "tg"}) {
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
      unsetenv(name);
    }
    // Each directory's configuration names the directory in CA, so the text on the screen tells
    // which variable was followed.
    for (const char* d : {"a", "b"}) {
      std::filesystem::create_directory(dir_ / d);
      testsupport::WriteFile(dir_ / (std::string(d) + "/msgshow.cfg"),
                             std::string("CA=from ") + d + "\r\n");
    }
    testsupport::WriteFile(dir_ / "t.msg", "~CA");
  }
  void TearDown() override {
    // Clearing comes before restoring, so a name that was not set before the test doesn't stay set
    // after it.
    for (const char* name : {"TG", "TELEGARD", "BBS", "tg"}) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  // Runs the program and returns row 1 of its last screen. A null first or an empty later leaves
  // out that variable.
  std::string Shown(const char* first, const char* first_dir, const std::string& later,
                    const char* later_dir) {
    // A test calls this several times, so the variable set by the call before must go first.
    for (const char* name : {"TG", "TELEGARD", "BBS", "tg"}) unsetenv(name);
    if (first) setenv(first, (dir_ / first_dir).c_str(), 1);
    testsupport::RunOptions o;
    o.args = {"t"};
    o.cwd = dir_.path();
    o.inherit_env = true;
    if (!later.empty()) o.env[later] = dir_ / later_dir;
    return testsupport::RunProgram(MSGSHOW, o).last().Row(1);
  }
  TempDir dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// TG and TELEGARD are tried both ways round with different winners, which shows that position
// decides and not the name.
TEST_F(EnvironmentOrderTest, TheLaterVariableWins) {
  EXPECT_EQ(Shown("TG", "a", "TELEGARD", "b"), "from b");
  EXPECT_EQ(Shown("TELEGARD", "a", "TG", "b"), "from b");
  EXPECT_EQ(Shown("TG", "b", "BBS", "a"), "from a");
  EXPECT_EQ(Shown("BBS", "b", "TELEGARD", "a"), "from a");
}

// The built-in 14400 means that no configuration was found. In the last line tg comes later but
// does not count, so TG still decides.
TEST_F(EnvironmentOrderTest, NamesAreComparedExactly) {
  EXPECT_EQ(Shown(nullptr, "", "tg", "a"), "14400");
  EXPECT_EQ(Shown(nullptr, "", "TG ", "a"), "14400");
  EXPECT_EQ(Shown(nullptr, "", "Telegard", "a"), "14400");
  EXPECT_EQ(Shown("TG", "a", "tg", "b"), "from a");
}

// The date has no leading zeros and a two-digit year, while each part of the time is padded to two
// digits.
TEST(DateTimeTest, DateAndTimeCodesShowTheClock) {
  struct Case {
    const char* clock;
    const char* shown;
  };
  const Case cases[] = {
      {"2000-01-01 00:00:00", "1/1/00 00:00:00"},
      {"2000-01-01 00:00:37", "1/1/00 00:00:37"},
      {"1996-03-05 09:00:59", "3/5/96 09:00:59"},
      {"2005-11-20 21:07:05", "11/20/05 21:07:05"},
  };
  for (const Case& c : cases) {
    RunResult r = ShowText("~SD ~ST", Show().Clock(c.clock));
    EXPECT_EQ(r.last().Row(1), c.shown) << c.clock;
  }
  // Date and time take modifiers as values do: "1/1/00" right-justified in 10 gets four blanks,
  // and the eight characters of the time centred in 12 get two on each side. No clock is given
  // here, so the expected text relies on the test runner's default being the start of 2000.
  RunResult r = ShowText("[~ER10~SD][~EC12~ST][~ES~SD]");
  EXPECT_EQ(r.last().Row(1), "[    1/1/00][  00:00:00  ][]");
}

TEST(ScreenCodeTest, EachScreenCodeActsOnTheScreenAndCursor) {
  struct Case {
    const char* name;
    const char* file;
    const char* screen;
    int column, row;
  };
  // Columns and rows count from 1. The left-edge cases tell erase from backspace: after "ab\r" the
  // cursor is on the a, and ~SI blanks that cell and stays in column 1. In the plain cases the c
  // lands on the b's cell, so both end as "ac".
  const Case cases[] = {
      {"backspace", "ab~SHc", "ac", 3, 1},
      {"backspace at the left edge", "~SHx", "x", 2, 1},
      {"erase", "ab~SIc", "ac", 3, 1},
      {"erase at the left edge", "ab\r~SI", " b", 1, 1},
      {"column 1", "abc~SRx", "xbc", 2, 1},
      {"new line", "a~SMb", "a\nb", 2, 2},
      {"bell", "a~SGb", "ab", 3, 1},
      {"wait", "a~SWb", "ab", 3, 1},
      {"clear screen", "abc\r\ndef~SCg", "g", 2, 1},
  };
  for (const Case& c : cases) {
    RunResult r = ShowText(c.file);
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(r.last().Screen(), c.screen) << c.name;
    EXPECT_EQ(r.last().cursor_column, c.column) << c.name;
    EXPECT_EQ(r.last().cursor_row, c.row) << c.name;
  }
}

TEST(ScreenCodeTest, MacroPauseWaitsForOneKey) {
  RunResult r = ShowText("a~SPb", Show().Keys("|x"));
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(Waits(r).size(), 1u);
  // The prompt's colour code counts as text here: a, the three characters of the code and the ten
  // of "Paused...." fill 14 columns, which leaves the cursor in column 15.
  EXPECT_EQ(Waits(r)[0].Row(1), "a`0CPaused....");
  EXPECT_EQ(Waits(r)[0].cursor_column, 15);
  EXPECT_EQ(r.last().Row(1), "a`0CPaused....b");  // no new line, the code shown as text
  EXPECT_EQ(r.last().Attr(15, 1), 0x07);

  r = ShowText("a~SPb", Show().Keys("|{f10}"));  // both codes of an extended key
  EXPECT_EQ(Waits(r).size(), 1u);
  EXPECT_EQ(r.last().Row(1), "a`0CPaused....b");

  // The pause takes the x; the y is still waiting when output goes on, and it aborts the display
  // before "bc" is shown.
  r = ShowText("a~SPbc", Show().Keys("|xy"));  // the second key aborts
  EXPECT_EQ(r.last().Screen(), "a`0CPaused....\nAborted.");

  // The pause uses up the pending upper case, so the name after it is written as stored.
  r = ShowText("~EU~SP~UF", Show().Keys("|x"));  // the pause text is a value
  EXPECT_EQ(r.last().Row(1), "`0CPAUSED....Dana");

  r = ShowText("a~SPb");  // no key ever comes
  EXPECT_EQ(r.exit_code, 255);
}

TEST(FormattingCodeTest, ModifiersOnTheNextValue) {
  struct Case {
    std::string file;
    std::string shown;
  };
  // Where the width is 0, the flag stays set and the code is written back in front of the next
  // value, which is left unpadded. In "~ECab~SA" the ab is written at once as text, then "~EC" and
  // the value follow. Line ends, unknown codes and the bell don't use up a modifier; the next
  // value does.
  const Case cases[] = {
      {"[~EC20~SA]", "[   The Amber Keep   ]"},
      {"[~EC21~SA]", "[   The Amber Keep   ]"},
      {"[~ER10~UF]", "[      Dana]"},
      {"[~EL10~UF]", "[Dana      ]"},
      {"[~EE03~UF]", "[   Dana]"},
      {"[~ER05~SA]", "[The Amber Keep]"},
      {"[~EU~ER10~UF]", "[      DANA]"},
      {"~EU~UF ~UF", "DANA Dana"},
      {"~EW~UR ~EM~VM ~EN~EM~UR", "dana merrit English Danamerrit"},
      {"~EP _~SA", "The_Amber_Keep"},
      {"a~EP\r\nb~UF", "abDana"},  // the line end is taken as the two characters
      {"~EN~EP _~SA", "TheAmberKeep"},
      {"~ECab~SA", "ab~ECThe Amber Keep"},
      {"~EC00~SA", "~ECThe Amber Keep"},
      {"~EL0x~UF", "0x~ELDana"},
      {"~EC20~EC00~SA", "~ECThe Amber Keep"},  // 00 leaves the width 0 for the flag set before
      {"[~ES~UF][~UF]", "[][Dana]"},
      {"[~ES~EU~UF][~UF]", "[][Dana]"},
      {"~EU~XY~SG~UF", "~XYDANA"},  // codes that write fixed characters leave it pending
      {"~EU\r\n\r\n\r\n~UF", "\n\n\nDANA"},
      {"~EU~DD~DP~DA~UF", "DANA"},
  };
  for (const Case& c : cases) {
    RunResult r = ShowText(c.file);
    EXPECT_EQ(r.exit_code, 0) << c.file;
    EXPECT_EQ(r.last().Screen(), c.shown) << c.file;
  }
}

TEST(FormattingCodeTest, IndentCutAt255) {
  TempDir dir;
  // The y marks the end of the 200-character value. After 99 blanks there is room for 156
  // characters, so the y must be gone, which shows that the cut falls at the end.
  testsupport::WriteFile(dir / "msgshow.cfg", "SA=" + std::string(199, 'x') + "y\r\n");
  testsupport::WriteFile(dir / "t.msg", "~EE99~SA");
  RunResult r = RunMsgShow(dir, {"t"}, Show().Env("TG", dir.path()));
  // The 255 characters fill three rows of 80 and 15 columns of a fourth.
  EXPECT_EQ(Rows(r.last(), 1, 4), std::string(99, ' ') + std::string(156, 'x'));
}

// Here the colour code in the prompt takes effect and isn't shown, yet it still counts for the
// width. Right-justified in 15, the 13 stored characters get two blanks, so the visible text
// starts in column 3.
TEST(FormattingCodeTest, PendingModifiersApplyToThePausePrompt) {
  struct Case {
    const char* modifier;
    const char* prompt;
    int prompt_column;  // where the prompt's colour starts
  };
  const Case cases[] = {
      {"~EU", "PAUSED....", 1},
      {"~ER15", "  Paused....", 3},
      {"~EP.!", "Paused!!!!", 1},
      {"~ES", "", 1},
  };
  for (const Case& c : cases) {
    // Twenty-four lines fill the page and bring up the pause in row 25; the ~UF after them shows
    // whether the modifier outlived the prompt.
    RunResult r = ShowText(c.modifier + NumberedLines(1, 24) + "~UF", Show().Keys("|x"));
    ASSERT_EQ(Waits(r).size(), 1u) << c.modifier;
    const Snapshot w = Waits(r)[0];
    EXPECT_EQ(w.Row(25), c.prompt) << c.modifier;
    // A suppressed prompt leaves no character whose colour could be checked, though the wait still
    // takes place.
    if (*c.prompt) {
      EXPECT_EQ(w.Attr(c.prompt_column, 25), 0x0C) << c.modifier;
    }
    EXPECT_EQ(r.last().Row(25), "Dana") << c.modifier << ": used up by the prompt";
  }
}

TEST(UnknownCodeTest, WrittenBackAsThreeCharacters) {
  struct Case {
    const char* file;
    const char* shown;
  };
  // A tilde takes the next two characters whatever they are. In "~~CA" it takes "~C", so the A is
  // plain text and CA is not looked up. A line end taken this way still breaks the line when
  // written back, and at the end of the file each missing character is written as 0x1A.
  const Case cases[] = {
      {"~ca", "~ca"},       {"~XY", "~XY"}, {"~ A", "~ A"}, {"~~CA", "~~CA"},
      {"~~~UF", "~~~UF"},   {"~EZ", "~EZ"}, {"~SZ", "~SZ"}, {"~DX", "~DX"},
      {"~C1", "~C1"},       {"~AA", "~AA"}, {"~Sd", "~Sd"}, {"a~\r\nb", "a~\nb"},
      {"a~", "a~\x1A\x1A"},
  };
  for (const Case& c : cases) {
    RunResult r = ShowText(c.file);
    EXPECT_EQ(r.exit_code, 0) << c.file;
    EXPECT_EQ(r.last().Screen(), c.shown) << c.file;
  }
}

}  // namespace
