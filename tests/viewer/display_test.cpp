// msgshow end to end: start-up screens and exit codes, the choice of the
// file name, the display file's reader, paging and the page pause, abort.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/viewer/msgshow_run.h"

namespace {

using testsupport::RunResult;
using testsupport::Snapshot;
using testsupport::TempDir;
using viewertest::NumberedLines;
using viewertest::RunMsgShow;
using viewertest::Show;
using viewertest::ShowText;
using viewertest::Waits;

// The row that holds `text`, or 0.
int RowOf(const Snapshot& s, const std::string& text) {
  // Screen rows count from 1, which leaves 0 free for "not found". The whole row must equal the
  // text, and the topmost match wins.
  for (int r = 1; r <= 25; ++r) {
    if (s.Row(r) == text) return r;
  }
  return 0;
}

TEST(StartTest, NoParameterShowsUsageAndExits1) {
  TempDir dir;
  RunResult r = RunMsgShow(dir, {}, Show().Env("SYSOPKIT_ATTR", "1E"));
  EXPECT_EQ(r.exit_code, 1);
  const Snapshot& s = r.last();
  EXPECT_EQ(s.Screen(), "\nMSGSHOW 1.1 - display file viewer\n\n\nUSAGE:  MSGSHOW filename[.msg]");
  EXPECT_EQ(s.Attr(1, 1), 0x1E);  // cleared in the colours the console started with
  // Only the foreground changes from the starting 1E: title 1F, then 1C for "USAGE:" and 17 from
  // column 9, where the file name pattern begins. Background 1 stays throughout.
  EXPECT_EQ(s.Attr(1, 2), 0x1F);
  EXPECT_EQ(s.Attr(1, 5), 0x1C);
  EXPECT_EQ(s.Attr(9, 5), 0x17);
  EXPECT_EQ(s.cursor_row, 6);
  EXPECT_EQ(s.cursor_column, 1);
  EXPECT_EQ(r.err, "msgshow: no display file given (usage: msgshow FILENAME[.msg])\n");
}

TEST(StartTest, MissingFileIsReportedAsTypedAndExits2) {
  TempDir dir;
  RunResult r = RunMsgShow(dir, {"NEWS.MSG"});
  EXPECT_EQ(r.exit_code, 2);
  const Snapshot& s = r.last();
  EXPECT_EQ(s.Screen(),
            "\nMSGSHOW 1.1 - display file viewer\n\nNEWS.MSG not found!\n\n"
            "USAGE:  MSGSHOW filename[.msg]");
  EXPECT_EQ(s.Attr(1, 4), 0x0F);
  // "NEWS.MSG" fills columns 1 to 8, so column 9 is the first cell of the message after the name
  // and shows the change from 0F to 0C.
  EXPECT_EQ(s.Attr(9, 4), 0x0C);
  EXPECT_EQ(s.Attr(1, 6), 0x0C);
  EXPECT_EQ(s.Attr(9, 6), 0x07);
  // A script that keeps standard error learns why as well.
  EXPECT_EQ(r.err, testsupport::WithDir(
                       "msgshow: cannot open DIR/NEWS.MSG: file not found (DOS error 2)\n", dir));
}

TEST(StartTest, NameAsTypedWinsThenWithExtension) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    const char* shown;
  };
  // The name is tried as typed before .msg is appended, and an extension already present does not
  // prevent the appending: news.txt falls back to news.txt.msg. Letter case is ignored, a
  // backslash separates directories, and a second argument has no effect.
  const Case cases[] = {
      {{{"news", "plain"}, {"news.msg", "with extension"}}, {"news"}, "plain"},
      {{{"news.msg", "with extension"}}, {"news"}, "with extension"},
      {{{"NEWS.MSG", "upper case on disk"}}, {"News"}, "upper case on disk"},
      {{{"news.msg", "typed in full"}}, {"news.msg"}, "typed in full"},
      {{{"news.txt", "other extension"}, {"news.txt.msg", "appended"}},
       {"news.txt"},
       "other extension"},
      {{{"news.txt.msg", "appended"}}, {"news.txt"}, "appended"},
      {{{"a.msg", "first"}, {"b.msg", "second"}}, {"a", "b"}, "first"},
      {{{"sub/menu.msg", "in a directory"}}, {"SUB\\menu"}, "in a directory"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    for (const auto& [name, text] : c.files) testsupport::WriteFile(dir / name, text);
    RunResult r = RunMsgShow(dir, c.args);
    EXPECT_EQ(r.exit_code, 0) << c.shown;
    EXPECT_EQ(r.last().Screen(), c.shown);
  }
}

TEST(StartTest, ReadOnlyFileIsShown) {
  TempDir dir;
  testsupport::WriteFile(dir / "t.msg", "read only");
  // With the write bits gone, an open that also asked for write access would be refused to an
  // ordinary user.
  ASSERT_EQ(::chmod((dir / "t.msg").c_str(), 0444), 0);
  RunResult r = RunMsgShow(dir, {"t"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.last().Screen(), "read only");
}

TEST(ReaderTest, EndOfFileAndCodesAtTheEdges) {
  struct Case {
    const char* name;
    std::string file;
    std::string screen;
  };
  // A code lead takes the next two characters whatever they are. In "a|1\x1A" the 26 is the second
  // of them, so it is written back as text instead of ending the display. Past the real end the
  // reader supplies 26s, which is why a lone backquote at the end shows two of them.
  const Case cases[] = {
      {"zero bytes", "", ""},
      {"26 first",
       "\x1A"
       "abc\r\n",
       ""},
      {"26 in the middle ends the display",
       "ab\x1A"
       "cd",
       "ab"},
      {"a code runs over the 26 and the display goes on",
       "a|1\x1A"
       "bc",
       "a|1\x1A"
       "bc"},
      {"backquote last", "ab`", "ab`\x1A\x1A"},
      {"pipe and one byte last", "ab|1", "ab|1\x1A"},
      {"tilde last", "ab~", "ab~\x1A\x1A"},
      {"code takes the carriage return", "ab|1\r\ncd", "ab|1\ncd"},
      {"line feed alone goes down only", "ab\ncd", "ab\n  cd"},
      {"escape and tab are glyphs", "a\x1B[1mb\tc", "a\x1B[1mb\tc"},
      {"backspace does not erase", "abc\b\bX", "aXc"},
      {"trailing line end writes nothing more", "ab\r\n", "ab"},
  };
  for (const Case& c : cases) {
    RunResult r = ShowText(c.file);
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(r.last().Screen(), c.screen) << c.name;
    EXPECT_TRUE(Waits(r).empty()) << c.name;
  }
}

// A normal end resets nothing: the attribute stays 1E and the cursor stays right after "ab", in
// column 3.
TEST(ReaderTest, EndOfFileLeavesTheColoursAsTheFileSetThem) {
  RunResult r = ShowText("`1Eab");
  EXPECT_EQ(r.last().attr, 0x1E);
  EXPECT_EQ(r.last().cursor_column, 3);
  EXPECT_EQ(r.last().cursor_row, 1);
}

TEST(PagingTest, ALineCountsWhereACarriageReturnOrTheEndFollows) {
  std::string line23 = NumberedLines(1, 23);
  // Replaces line n of 23. The pause comes at a count of 24, and the end of the file counts as
  // one: if the replacement counts, 23 + 1 gives one pause; if its line end is swallowed by a
  // code, 22 + 1 gives none.
  auto with_line = [](int n, const std::string& replacement) {
    std::string text = NumberedLines(1, n - 1) + replacement + NumberedLines(n + 1, 23);
    return text;
  };
  std::string lf_only;
  for (int i = 0; i < 60; ++i) lf_only += "line\n";
  struct Case {
    const char* name;
    std::string file;
    std::size_t pauses;
  };
  // The same sum explains the longer files: 47 lines and the end make 48, two full pages, while 46
  // lines make 47 and pause once.
  const Case cases[] = {
      {"22 lines and the end", NumberedLines(1, 22), 0},
      {"23 lines and the end: a pause at the very end", line23, 1},
      {"24th line without a line end", NumberedLines(1, 23) + "L24", 1},
      {"empty first line not counted", "\r\n" + NumberedLines(1, 22), 0},
      {"text on the first line counted", "x\r\n" + NumberedLines(1, 22), 1},
      {"line feeds alone never counted", lf_only, 0},
      {"a code taking the carriage return", with_line(5, "L05|1\r\n"), 0},
      {"a tilde taking the line end", with_line(5, "L05~\r\n"), 0},
      {"a line of codes alone counts", with_line(5, "`0A|07\r\n"), 1},
      {"a long line counts once", with_line(5, std::string(200, 'w') + "\r\n"), 1},
      {"47 lines", NumberedLines(1, 47), 2},
      {"46 lines", NumberedLines(1, 46), 1},
      {"paging off", "~DD" + NumberedLines(1, 60), 0},
      {"paging off and on again", "~DD" + NumberedLines(1, 60) + "~DP", 0},
  };
  for (const Case& c : cases) {
    // Each bar holds the next key back until the viewer waits; a key available earlier would abort
    // the display. Four keys are more than any case needs, so a surplus pause shows up in the
    // count.
    RunResult r = ShowText(c.file, Show().Keys("|x|x|x|x"));
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(Waits(r).size(), c.pauses) << c.name;
  }
}

TEST(PagingTest, PauseShowsThePromptBelowThe24thLineAndClearsIt) {
  RunResult r = ShowText("`1E" + NumberedLines(1, 30), Show().Keys("|x"));
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(Waits(r).size(), 1u);
  const Snapshot w = Waits(r)[0];
  EXPECT_EQ(w.Row(24), "L24");
  EXPECT_EQ(w.Row(25), "Paused....");
  EXPECT_EQ(w.Attr(1, 25), 0x0C);  // the prompt's own colour code acts
  EXPECT_EQ(w.cursor_column, 11);
  EXPECT_EQ(w.cursor_row, 25);
  const Snapshot& e = r.last();
  // Thirty lines and the empty row after them need 31 rows, so 6 have scrolled off and row 1 holds
  // L07. The substr drops the line end.
  for (int row = 1; row <= 24; ++row)
    EXPECT_EQ(e.Row(row), NumberedLines(row + 6, row + 6).substr(0, 3));
  EXPECT_EQ(e.Row(25), "");
  EXPECT_EQ(e.attr, 0x1E);         // the file's colours are back
  // L25 is on row 19 (25 - 6), and column 5 lies beyond its three characters. The cell therefore
  // shows the colour the prompt row was cleared in, which must be the file's 1E and not the
  // prompt's 0C.
  EXPECT_EQ(e.Attr(5, 19), 0x1E);  // the cleared prompt row, now L25's row
}

TEST(PagingTest, PauseOnTheBottomRowScrollsFirst) {
  // The empty first line takes a row but is not counted, so L24 lands on row 25 when the pause is
  // due. The screen has to scroll one row to make room for the prompt, which puts L01 on row 1.
  RunResult r = ShowText("\r\n" + NumberedLines(1, 26), Show().Keys("|x"));
  ASSERT_EQ(Waits(r).size(), 1u);
  const Snapshot w = Waits(r)[0];
  EXPECT_EQ(w.Row(1), "L01");
  EXPECT_EQ(w.Row(24), "L24");
  EXPECT_EQ(w.Row(25), "Paused....");
  EXPECT_EQ(r.last().Screen().find("Paused"), std::string::npos);
  EXPECT_EQ(r.exit_code, 0);
}

TEST(PagingTest, APromptWiderThanARowKeepsItsUpperRows) {
  TempDir dir;
  // SP is the pause text. A hundred characters wrap into a full row of 80 and a second row of 20,
  // and only that second row is cleared after the key.
  testsupport::WriteFile(dir / "msgshow.cfg", "SP=" + std::string(100, 'P') + "\r\n");
  testsupport::WriteFile(dir / "t.msg", NumberedLines(1, 30));
  RunResult r = RunMsgShow(dir, {"t"}, Show().Keys("|x").Env("TG", dir.path()));
  EXPECT_EQ(r.exit_code, 0);
  const Snapshot& e = r.last();
  int row = RowOf(e, std::string(80, 'P'));
  ASSERT_GT(row, 0);
  EXPECT_EQ(e.Row(row + 1), "L25");  // the prompt's last row was cleared and reused
  EXPECT_EQ(e.Row(row - 1), "L24");
}

TEST(PagingTest, CountGoesOnAcrossPagingOffAndOn) {
  // L01-L10 counted, L11-L20 with paging off, then counting resumes at 11.
  std::string file =
      NumberedLines(1, 10) + "~DD" + NumberedLines(11, 20) + "~DP" + NumberedLines(21, 40);
  RunResult r = ShowText(file, Show().Keys("|x"));
  ASSERT_EQ(Waits(r).size(), 1u);
  const Snapshot w = Waits(r)[0];
  // Ten lines were counted before paging went off, so 14 more are needed after it comes back: L21
  // to L34. The cursor waits on the prompt row, so the row above it is the last line shown before
  // the pause.
  EXPECT_EQ(w.Row(w.cursor_row - 1), "L34");
}

TEST(PagingTest, ClearScreenCodeDoesNotRestartTheCount) {
  std::string file = NumberedLines(1, 10) + "~SC" + NumberedLines(11, 30);
  RunResult r = ShowText(file, Show().Keys("|x"));
  ASSERT_EQ(Waits(r).size(), 1u);
  const Snapshot w = Waits(r)[0];
  EXPECT_EQ(w.Row(1), "L11");
  // The cleared screen starts with L11, yet the pause still comes after L24, on row 14. A
  // restarted count would have let the display run on past it.
  EXPECT_EQ(w.Row(w.cursor_row - 1), "L24");
}

TEST(AbortTest, KeyPressStopsTheDisplay) {
  RunResult r = ShowText("abc\r\ndef", Show().Keys("x").Env("SYSOPKIT_ATTR", "1E"));
  EXPECT_EQ(r.exit_code, 0);
  const Snapshot& e = r.last();
  // The key is already waiting at the start, and one character is still written before it is
  // noticed. The message then goes on a row of its own.
  EXPECT_EQ(e.Screen(), "a\nAborted.");
  EXPECT_EQ(e.Attr(1, 2), 0x1C);
  // Unlike a normal end, an abort leaves its own attribute behind: foreground 7 on the background
  // that was there, with the cursor at the start of the row below the message.
  EXPECT_EQ(e.attr, 0x17);
  EXPECT_EQ(e.cursor_row, 3);
  EXPECT_EQ(e.cursor_column, 1);
}

TEST(AbortTest, ExtendedKeyAborts) {
  RunResult r = ShowText("abc", Show().Keys("{f1}"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.last().Screen(), "a\nAborted.");
}

TEST(AbortTest, AKeyAtAPauseGoesOnAndASecondOneAborts) {
  struct Case {
    const char* name;
    std::string keys;
    bool aborted;
  };
  // The key that ends a pause is used up by it. For an extended key that means both of its codes,
  // or the second would abort the display. With "|xy" the y is still in the buffer when the
  // display resumes, and it aborts.
  const Case cases[] = {
      {"one key continues", "|x", false},
      {"an extended key continues", "|{pgdn}", false},
      {"two keys: the second aborts", "|xy", true},
  };
  for (const Case& c : cases) {
    RunResult r = ShowText(NumberedLines(1, 30), Show().Keys(c.keys));
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(Waits(r).size(), 1u) << c.name;
    const Snapshot& e = r.last();
    if (c.aborted) {
      // L24 stood on row 24 during the pause; the abort message and the line end after it push it
      // up one row.
      EXPECT_EQ(e.Row(23), "L24") << c.name;
      EXPECT_EQ(e.Row(24), "Aborted.") << c.name;
    } else {
      EXPECT_EQ(e.Row(24), "L30") << c.name;
      EXPECT_EQ(e.Screen().find("Aborted."), std::string::npos) << c.name;
    }
  }
}

TEST(AbortTest, AbortOffLeavesTypedKeysForThePause) {
  // The pause takes the typed-ahead key at once: no wait happens.
  RunResult r = ShowText("~DA" + NumberedLines(1, 30), Show().Keys("xy"));
  EXPECT_EQ(r.exit_code, 0);
  // Thirty lines reach only one pause, and it uses up the x. The y stays unread, and with aborting
  // off it does not stop the display.
  EXPECT_TRUE(Waits(r).empty());
  EXPECT_EQ(r.last().Row(24), "L30");
  // With paging off as well, nothing takes the keys and the display runs on.
  r = ShowText("~DA~DD" + NumberedLines(1, 30), Show().Keys("x"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.last().Row(24), "L30");
}

TEST(AbortTest, AbortOffStaysOffAfterAPause) {
  // The same keys abort when the file does not begin with ~DA. Here the y must be ignored after
  // the pause, which shows that a pause does not switch aborting back on.
  RunResult r = ShowText("~DA" + NumberedLines(1, 30), Show().Keys("|xy"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.last().Row(24), "L30");
  EXPECT_EQ(r.last().Screen().find("Aborted."), std::string::npos);
}

}  // namespace
