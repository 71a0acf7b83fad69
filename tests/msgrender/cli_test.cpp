// msgrender end to end: the command line, where results go, the canvas,
// the macro values and the clock, and failures among a batch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/msgrender/render_support.h"

namespace {

using rendertest::RunRender;
using testsupport::RunResult;
using testsupport::TempDir;

std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "L" + std::to_string(i) + "\r\n";
  return text;
}

// The rows "L1" to "Ln" as text lines.
std::string Numbered(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "L" + std::to_string(i) + "\n";
  return text;
}

TEST(MsgRenderCommandLine, UsageErrorsSayOneLineAndExit1) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--format=gif", "t"},
      {"--rows=0", "t"},
      {"--rows=x", "t"},
      {"--columns=10", "t"},
      {"--bogus", "t"},
      {"-o"},
      {"-o", "a.txt", "t", "u"},
      {"-o", "a.txt", "-d", ".", "t"},
  };
  TempDir dir;
  testsupport::WriteFile(dir / "t.msg", "x");
  for (const auto& args : cases) {
    RunResult r = RunRender(dir, args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(r.exit_code, 1) << shown;
    EXPECT_EQ(r.out, "") << shown;
    ASSERT_FALSE(r.err.empty()) << shown;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << ": " << r.err;
  }
}

TEST(MsgRenderCommandLine, HelpAndVersionOnStandardOutput) {
  TempDir dir;
  for (const char* option : {"--help", "--version"}) {
    RunResult r = RunRender(dir, {option});
    EXPECT_EQ(r.exit_code, 0) << option;
    EXPECT_NE(r.out.find("msgrender"), std::string::npos) << option;
    EXPECT_EQ(r.err, "") << option;
  }
}

TEST(MsgRenderOutput, FormatFromOptionOrNameAndFilesFoundAsMsgShowFindsThem) {
  TempDir dir;
  testsupport::WriteFile(dir / "Bull.MSG", "`1Ehi");
  struct Case {
    std::vector<std::string> args;
    std::string file;  // "" for standard output
    std::string starts;
  };
  const Case cases[] = {
      {{"bull.msg"}, "", "\x1b[0;93;44mhi"},
      {{"BULL"}, "", "\x1b[0;93;44mhi"},
      {{"C:BULL"}, "", "\x1b[0;93;44mhi"},
      {{"-o", "x.ANS", "bull"}, "x.ANS", "\x1b[0;1;33;44mhi"},
      {{"--format=ansi", "-o", "x.txt", "bull"}, "x.txt", "\x1b[0;1;33;44mhi"},
      {{"-o", "x.htm", "bull"}, "x.htm", "<!DOCTYPE html>"},
      {{"-o", "x.out", "bull"}, "x.out", "\x1b[0;93;44mhi"},
      {{"--format=html", "bull"}, "", "<!DOCTYPE html>"},
  };
  for (const Case& c : cases) {
    RunResult r = RunRender(dir, c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.err, "");
    const std::string got = c.file.empty() ? r.out : testsupport::ReadFile(dir / c.file);
    EXPECT_EQ(got.substr(0, c.starts.size()), c.starts) << c.args[0];
  }
}

TEST(MsgRenderOutput, NoPngImageOnATerminal) {
  const std::string script = rendertest::FindTool("script");
  if (script.empty()) GTEST_SKIP() << "script (util-linux) is not installed";
  TempDir dir;
  testsupport::WriteFile(dir / "t.msg", "x");
  std::string shown;
  // script gives the command a terminal for its standard output.
  const int code =
      rendertest::Shell("cd '" + dir.path() + "' && SYSOPKIT_CLOCK='2000-01-01 00:00:00' '" +
                            script + "' -qec \"'" + MSGRENDER + "' --format=png t\" /dev/null",
                        &shown);
  EXPECT_EQ(code, 1);
  EXPECT_NE(shown.find("not written to a terminal"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("PNG\r\n"), std::string::npos);  // no image bytes
}

TEST(MsgRenderCanvas, GrowsDownwardUnlessRowsAreGiven) {
  TempDir dir;
  testsupport::WriteFile(dir / "long.msg", Lines(1, 40));
  RunResult grown = RunRender(dir, {"long"});
  EXPECT_EQ(grown.out.substr(0, 17), "\x1b[0;37;40mL1\x1b[0m\n");
  // Row 41, where the last line end left the cursor, holds nothing.
  EXPECT_EQ(rendertest::ParseUtf8(grown.out).size(), 40u);
  RunResult screen = RunRender(dir, {"--rows=25", "long"});
  const auto rows = rendertest::ParseUtf8(screen.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].size(), 3u);
  EXPECT_EQ(rows[0][0].ch, 'L');
  EXPECT_EQ(rows[0][1].ch, '1');
  EXPECT_EQ(rows[0][2].ch, '7');  // L17 at the top: 16 rows scrolled away
}

TEST(MsgRenderCanvas, ClearEmptiesAndCursorCodesAddressFromTheTop) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"clear screen empties the canvas", Lines(1, 30) + "~SCtop", "top\n"},
      {"carriage return code rewrites the row", "first\r\nabcdef~SRxy", "first\nxycdef\n"},
      {"no row is left out below the last written", "a\r\n\r\n\r\nb", "a\n\n\nb\n"},
      {"paging stays off, DP included", "~DP" + Lines(1, 30) + "end", Numbered(1, 30) + "end\n"},
      {"wait code and bell take no key and no time", "~SW~SG~SWdone", "done\n"},
      // The pause code writes its value as plain characters, codes and all.
      {"a key wait is answered", "~SPgo", "`0CPaused....go\n"},
  };
  for (const Case& c : cases) {
    testsupport::WriteFile(dir / "t.msg", c.text);
    RunResult r = RunRender(dir, {"t"});
    ASSERT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(rendertest::StripSgr(r.out), c.want) << c.name;
  }
}

// Files far taller than any screen: rows leave the window the canvas is
// kept in, a clear-screen far down starts afresh, and a write that moves
// down more rows at once than the window holds still loses nothing.
TEST(MsgRenderCanvas, TallFilesKeepEveryRow) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"lines ended by line ends", Lines(1, 3000), Numbered(1, 3000)},
      {"the last line without its end", Lines(1, 2999) + "L3000", Numbered(1, 3000)},
      {"clear-screen far down", Lines(1, 2500) + "~SC" + Lines(1, 10), Numbered(1, 10)},
      {"carriage return code on the last row", Lines(1, 1500) + "abc~SR",
       Numbered(1, 1500) + "abc\n"},
      {"a blank row on a background, and the blue row its line end brings in",
       Lines(1, 2000) + "`1F   \r\n", Numbered(1, 2000) + "   \n" + std::string(80, ' ') + "\n"},
      {"one run of line feeds longer than the window", "a" + std::string(3000, '\n') + "b",
       "a\n" + std::string(2999, '\n') + " b\n"},
  };
  for (const Case& c : cases) {
    testsupport::WriteFile(dir / "t.msg", c.text);
    RunResult r = RunRender(dir, {"t"});
    ASSERT_EQ(r.exit_code, 0) << c.name;
    const std::string text = rendertest::StripSgr(r.out);
    EXPECT_EQ(text.size(), c.want.size()) << c.name;
    EXPECT_TRUE(text == c.want) << c.name;
  }
}

TEST(MsgRenderValues, ConfigurationFileAndClock) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "tg").c_str(), 0755), 0);
  testsupport::WriteFile(dir / "tg/msgshow.cfg", "UF=Robin\r\n");
  testsupport::WriteFile(dir / "other.cfg", "UF=Kim\r\n");
  testsupport::WriteFile(dir / "t.msg", "~UF ~SD ~ST");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string want;
  };
  const Case cases[] = {
      {"built-in values", {"t"}, {}, "Dana 1/1/00 00:00:00\n"},
      {"msgshow.cfg through TG", {"t"}, {{"TG", dir / "tg"}}, "Robin 1/1/00 00:00:00\n"},
      {"through BBS", {"t"}, {{"BBS", dir / "tg"}}, "Robin 1/1/00 00:00:00\n"},
      {"--config wins",
       {"--config=" + dir / "other.cfg", "t"},
       {{"TG", dir / "tg"}},
       "Kim 1/1/00 00:00:00\n"},
      {"the clock", {"t"}, {{"SYSOPKIT_CLOCK", "2026-12-24 09:05:07"}}, "Dana 12/24/26 09:05:07\n"},
  };
  for (const Case& c : cases) {
    RunResult r = RunRender(dir, c.args, c.env);
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_EQ(rendertest::StripSgr(r.out), c.want) << c.name;
  }
  RunResult missing = RunRender(dir, {"--config=" + dir / "none.cfg", "t"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err,
            "msgrender: cannot open " + dir / "none.cfg" + ": file not found (DOS error 2)\n");
}

TEST(MsgRenderBatch, DirectoryOfResultsWithAMissingFile) {
  TempDir dir;
  rendertest::MakeSampleBoard(dir.path());
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
  std::vector<std::string> args = {"-d", dir / "out", "--format=ansi"};
  const auto files = rendertest::SampleDisplayFiles(dir.path());
  ASSERT_GE(files.size(), 2u);
  args.push_back(files[0]);
  args.push_back("missing");
  for (std::size_t i = 1; i < files.size(); ++i)
    args.push_back(files[i].substr(0, files[i].size() - 4));
  RunResult r = RunRender(dir, args);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, testsupport::WithDir(
                       "msgrender: cannot open DIR/missing: file not found (DOS error 2)\n", dir));
  EXPECT_EQ(r.out, "");
  for (const std::string& f : files) {
    const std::string out =
        testsupport::ReadFile(dir / ("out/" + f.substr(0, f.size() - 4) + ".ans"));
    RunResult one = RunRender(dir, {"--format=ansi", f});
    EXPECT_FALSE(out.empty()) << f;
    EXPECT_EQ(out, one.out) << f;
  }
}

TEST(MsgRenderBatch, FirstFailureGivesTheExitCodeAndTheRestIsRendered) {
  TempDir dir;
  testsupport::WriteFile(dir / "a.msg", "a");
  ASSERT_EQ(::mkdir((dir / "dir.msg").c_str(), 0755), 0);  // exists, but cannot be read as a file
  RunResult r = RunRender(dir, {"-d", dir / "nowhere", "a", "dir"});
  EXPECT_EQ(r.exit_code, 3);  // the output's directory is missing: path not found
  EXPECT_EQ(r.err, "msgrender: cannot create " + dir / "nowhere/a.txt" +
                       ": path not found (DOS error 3)\n" +
                       testsupport::WithDir(
                           "msgrender: cannot open DIR/dir: file not found (DOS error 2)\n", dir));
  RunResult after = RunRender(dir, {"-d", dir.path(), "dir", "a"});
  EXPECT_EQ(after.exit_code, 2);
  EXPECT_EQ(testsupport::ReadFile(dir / "a.txt"), "\x1b[0;37;40ma\x1b[0m\n");
}

}  // namespace
