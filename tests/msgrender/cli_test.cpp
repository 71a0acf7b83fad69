// msgrender end to end: the command line, where results go, the canvas,
// the macro values and the clock, and failures among a batch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/msgrender/render_support.h"

namespace {

using rendertest::RunRender;
using testsupport::RunResult;
using testsupport::TempDir;

// Both ends are included, so Lines(1, 2) is "L1\r\nL2\r\n", and a `from` above `to` gives an empty
// string. The last row is ended too, which leaves the cursor one row below it. Numbered over the
// same range gives the text expected from these rows.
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
      {"-o", "a.out", "t"},  // an extension that names no format
      {"-o", "noext", "t"},  // nor does none
      {"-r"},                // a value missing
      {"--rows"},
      {"-x", "t"},
      {"--index", "t"},  // an index needs -d
      {"-", "-"},        // standard input read twice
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

// The forms GNU programs take: a value after = or as the next argument,
// short options with their value joined or apart, bundled, options after
// the file names, abbreviated long names, and -- before a name that starts
// with a dash.
TEST(MsgRenderCommandLine, GnuOptionForms) {
  TempDir dir;
  testsupport::WriteFile(dir / "t.msg", "`1Ehi\r\n~UF");
  testsupport::WriteFile(dir / "-t.msg", "dash");
  testsupport::WriteFile(dir / "other.cfg", "UF=Kim\r\n");
  const std::string ansi = "\x1b[0;1;33;44mhi";
  const std::string ice_ansi = "\x1b[0;1;33;44mhi";
  struct Case {
    std::vector<std::string> args;
    std::string starts;
  };
  const Case cases[] = {
      {{"--format=ansi", "t"}, ansi},
      {{"--format", "ansi", "t"}, ansi},
      {{"-f", "ansi", "t"}, ansi},
      {{"-fansi", "t"}, ansi},
      {{"--form=ansi", "t"}, ansi},
      {{"t", "--format=ansi"}, ansi},
      {{"-if", "ansi", "t"}, ice_ansi},
      {{"-r", "2", "t"}, "\x1b[0;93;44mhi\x1b[0m\n\x1b[0;93;44mDana\x1b[0m\n"},
      {{"-r2", "t"}, "\x1b[0;93;44mhi\x1b[0m\n\x1b[0;93;44mDana\x1b[0m\n"},
      {{"--rows", "1", "t"}, "\x1b[0;93;44mDana  "},  // the row scrolled in is blue
      {{"-c", "other.cfg", "-r1", "t"}, "\x1b[0;93;44mKim  "},
      {{"--config", "other.cfg", "--rows=1", "t"}, "\x1b[0;93;44mKim  "},
      {{"-o", "-", "-f", "html", "t"}, "<!DOCTYPE html>"},
      {{"--", "-t"}, "\x1b[0;37;40mdash"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    RunResult r = RunRender(dir, c.args);
    EXPECT_EQ(r.exit_code, 0) << shown << ": " << r.err;
    EXPECT_EQ(r.out.substr(0, c.starts.size()), c.starts) << shown;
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
      {{"-o", "x.out", "--format=utf8", "bull"}, "x.out", "\x1b[0;93;44mhi"},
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
  // The -e option makes script return the exit code of the command it ran, so this is msgrender's
  // own code.
  EXPECT_EQ(code, 1);
  EXPECT_NE(shown.find("not written to a terminal"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("PNG\r\n"), std::string::npos);  // no image bytes
}

TEST(MsgRenderCanvas, GrowsDownwardUnlessRowsAreGiven) {
  TempDir dir;
  testsupport::WriteFile(dir / "long.msg", Lines(1, 40));
  RunResult grown = RunRender(dir, {"long"});
  // Seventeen bytes are the whole first row: 10 for the colour code, 2 for "L1", 4 for the reset
  // and 1 for the line end.
  EXPECT_EQ(grown.out.substr(0, 17), "\x1b[0;37;40mL1\x1b[0m\n");
  // Row 41, where the last line end left the cursor, holds nothing.
  EXPECT_EQ(rendertest::ParseUtf8(grown.out).size(), 40u);
  // The 40 line ends need a row 41, so a screen of 25 scrolls 41 - 25 = 16 times and holds L17 to
  // L40 above an empty last row. With the height given, that empty row is written too, hence 25
  // rows and not 24.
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
  // In the second case ~SR goes back to column 1 of the same row and "xy" covers only "ab", which
  // leaves "xycdef". Rows skipped by line ends come out as empty lines as long as something is
  // written below them.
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
      // More than a block of output has been written when the clear comes.
      {"clear-screen after a megabyte of rows", Lines(1, 100000) + "~SC" + Lines(1, 10),
       Numbered(1, 10)},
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
    // The same into a file, and nothing left beside it.
    ASSERT_EQ(RunRender(dir, {"-o", "out.txt", "t"}).exit_code, 0) << c.name;
    EXPECT_TRUE(rendertest::StripSgr(testsupport::ReadFile(dir / "out.txt")) == c.want) << c.name;
    // A file's rows are formatted on a thread of their own and standard
    // output's here: the same bytes in every format.
    for (const char* format : {"ansi", "utf8", "html"}) {
      const std::string f = std::string("--format=") + format;
      RunResult out = RunRender(dir, {f, "t"});
      ASSERT_EQ(RunRender(dir, {f, "-o", "out.x", "t"}).exit_code, 0) << c.name;
      EXPECT_TRUE(testsupport::ReadFile(dir / "out.x") == out.out) << c.name << ", " << format;
    }
    std::string hidden;
    rendertest::Shell("cd '" + dir.path() + "' && ls -A | grep '^\\.' || true", &hidden);
    EXPECT_EQ(hidden, "") << c.name;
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

namespace {

// The directory's regular files, links and all, by name: what a refused or
// failed run must leave as it was.
std::string Listing(const TempDir& dir) {
  std::string out;
  rendertest::Shell("cd '" + dir.path() + "' && ls -lA --time-style=+ | sed 1d", &out);
  return out;
}

}  // namespace

// Where results go: never over a file they are made from (whatever name
// it goes by), standard input and output by "-", never through a link, and
// a failed result leaves the old file whole, no temporary behind.
TEST(MsgRenderOutput, OutputRules) {
  TempDir dir;
  testsupport::WriteFile(dir / "t.msg", "`1Ehi");
  testsupport::WriteFile(dir / "old.txt", "old result");
  testsupport::WriteFile(dir / "x.txt", "x");
  testsupport::WriteFile(dir / "x.msg", "x as a display file");
  testsupport::WriteFile(dir / "victim", "not ours");
  ASSERT_EQ(::symlink("victim", (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(::link((dir / "t.msg").c_str(), (dir / "second.txt").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "cfg").c_str(), 0755), 0);
  testsupport::WriteFile(dir / "cfg/msgshow.cfg", "UF=Kim\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    int exit_code;
    std::string err_has;
  };
  const Case cases[] = {
      {"the input itself", {"-o", "t.msg", "--format=utf8", "t"}, {}, 1, "is one of the inputs"},
      {"the input in another case",
       {"-o", "T.MSG", "--format=ansi", "t"},
       {},
       1,
       "is one of the inputs"},
      {"the input by a second name", {"-o", "second.txt", "t"}, {}, 1, "is one of the inputs"},
      {"the input by a path",
       {"-o", "./cfg/../t.msg", "-f", "ansi", "t"},
       {},
       1,
       "is one of the inputs"},
      {"another input of the batch", {"-d", ".", "x.txt", "t"}, {}, 1, "is one of the inputs"},
      {"the configuration file",
       {"-o", "cfg/msgshow.cfg", "-f", "utf8", "t"},
       {{"TG", "cfg"}},
       1,
       "is one of the inputs"},
      {"a symbolic link", {"-o", "link.txt", "t"}, {}, 5, "link.txt"},
  };
  for (const Case& c : cases) {
    const std::string before = Listing(dir);
    RunResult r = RunRender(dir, c.args, c.env);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": " << r.err;
    EXPECT_EQ(Listing(dir), before) << c.name;
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "t.msg"), "`1Ehi");
  EXPECT_EQ(testsupport::ReadFile(dir / "victim"), "not ours");

  // A result replaces the old file in one step, keeping nothing beside it.
  RunResult r = RunRender(dir, {"-o", "old.txt", "t"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(dir / "old.txt"), "\x1b[0;93;44mhi\x1b[0m\n");
  std::string hidden;
  rendertest::Shell("cd '" + dir.path() + "' && ls -A | grep '^\\.' || true", &hidden);
  EXPECT_EQ(hidden, "");

  // "-" is standard input, and "-o -" standard output.
  std::string out;
  const std::string run = "TMPDIR='" + dir.path() + "' '" + MSGRENDER + "' ";
  const std::string cd = "cd '" + dir.path() + "' && ";
  EXPECT_EQ(rendertest::Shell(cd + "printf '`1Fpiped' | " + run + "-f ansi -o - -", &out), 0);
  EXPECT_EQ(out.substr(0, 19), "\x1b[0;1;37;44mpiped\r\n");
  EXPECT_EQ(rendertest::Shell(cd + "printf 'in' | " + run + "-o from-stdin.html -", &out), 0);
  const std::string page = testsupport::ReadFile(dir / "from-stdin.html");
  EXPECT_NE(page.find(">in</span>"), std::string::npos) << page;
  EXPECT_FALSE(testsupport::FileExists(dir / "-"));
}

// A result past what the PNG library can draw is refused with its limit in
// one line, and the old image stays whole.
TEST(MsgRenderOutput, ImageTallerThanThePngLimitKeepsTheOldImage) {
  TempDir dir;
  testsupport::WriteFile(dir / "tall.msg", std::string(70000, '\n') + "x");
  testsupport::WriteFile(dir / "old.png", "the old image");
  RunResult r = RunRender(dir, {"-o", "old.png", "tall"});
  if (r.err.find("cannot load") != std::string::npos ||
      r.err.find("cannot draw") != std::string::npos)
    GTEST_SKIP() << "this build draws no PNG images";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "msgrender: tall: the image would be 70001 rows tall; a PNG image holds at most 62500 "
            "rows\n");
  EXPECT_EQ(testsupport::ReadFile(dir / "old.png"), "the old image");
  std::string hidden;
  rendertest::Shell("cd '" + dir.path() + "' && ls -A | grep '^\\.' || true", &hidden);
  EXPECT_EQ(hidden, "");
}

// On a terminal, ANSI text carries printable bytes, its own colour
// sequences and line ends only: the file's control bytes, DEL and the C1
// range (which a terminal may take as controls, alone or as UTF-8) become
// look-alike glyphs.
TEST(MsgRenderOutput, AnsiOnATerminalCarriesOnlyPrintableBytes) {
  const std::string script = rendertest::FindTool("script");
  if (script.empty()) GTEST_SKIP() << "script (util-linux) is not installed";
  TempDir dir;
  std::string text = "ctl:";
  for (int b = 1; b < 32; ++b) {
    if (b != 7 && b != 8 && b != 10 && b != 13 && b != 26) text += static_cast<char>(b);
  }
  text += "\x7f\x80\x9b\x9f\xc2\x9b\xe2\x80\x8e end";
  testsupport::WriteFile(dir / "t.msg", text);
  std::string shown;
  ASSERT_EQ(
      rendertest::Shell("cd '" + dir.path() + "' && SYSOPKIT_CLOCK='2000-01-01 00:00:00' '" +
                            script + "' -qec \"'" + MSGRENDER + "' --format=ansi t\" /dev/null",
                        &shown),
      0);
  ASSERT_NE(shown.find("ctl:"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" end"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("SAUCE"), std::string::npos);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(shown[i]);
    if (b == 27) {  // only "ESC [ digits and semicolons m"
      std::size_t j = i + 1;
      ASSERT_LT(j, shown.size());
      EXPECT_EQ(shown[j], '[') << "at " << i;
      ++j;
      while (j < shown.size() &&
             (std::isdigit(static_cast<unsigned char>(shown[j])) || shown[j] == ';'))
        ++j;
      ASSERT_LT(j, shown.size());
      EXPECT_EQ(shown[j], 'm') << "at " << i;
      i = j;
      continue;
    }
    const bool printable = (b >= 0x20 && b < 0x7F) || b >= 0xA0 || b == '\r' || b == '\n';
    EXPECT_TRUE(printable) << "byte " << int{b} << " at " << i;
  }
}
