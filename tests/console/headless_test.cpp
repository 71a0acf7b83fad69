// The console facade on the headless backend, end to end through a small
// probe program: key groups, snapshots, line reader, failures, Ctrl-Break.
#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::TempDir;

testsupport::RunResult Probe(const std::vector<std::string>& args, const std::string& keys,
                             const TempDir& dir) {
  RunOptions o;
  o.args = args;
  o.cwd = dir.path();
  o.keys = keys;
  return RunProgram(CONSOLE_PROBE, o);
}

TEST(HeadlessTest, TypedAheadKeysNeedNoWait) {
  TempDir dir;
  auto r = Probe({"pressed", "keys", "2"}, "ab", dir);
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.snapshots.size(), 1u);  // only the exit snapshot: no wait happened
  EXPECT_EQ(r.last().kind, "exit");
  EXPECT_EQ(r.last().Row(1), "197 98");
}

TEST(HeadlessTest, LaterGroupsArriveAtTheNextWait) {
  TempDir dir;
  auto r = Probe({"pressed", "keys", "1", "pressed", "keys", "1", "pressed"}, "|a|{up}", dir);
  EXPECT_EQ(r.exit_code, 0);
  // No key at first; one wait per group; the extended key's second code waits.
  EXPECT_EQ(r.last().Row(1), "097 00 1");
  ASSERT_EQ(r.snapshots.size(), 3u);
  EXPECT_EQ(r.snapshots[0].kind, "wait");
  EXPECT_EQ(r.snapshots[1].Row(1), "097 0");
}

TEST(HeadlessTest, ScriptRunningOutEndsAsCtrlBreak) {
  TempDir dir;
  auto r = Probe({"write", "hi", "keys", "3"}, "x", dir);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.last().Row(1), "hi120 ^C");
  EXPECT_EQ(r.last().cursor_row, 2);
}

TEST(HeadlessTest, CtrlBreakTypedAheadEndsAtTheFirstWrite) {
  TempDir dir;
  auto r = Probe({"write", "never", "keys", "1"}, "a{break}", dir);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.last().Row(1), "^C");
  ASSERT_EQ(r.snapshots.size(), 1u);  // no wait happened
}

TEST(HeadlessTest, CtrlBreakEmptiesTheBufferAtTheNextRead) {
  TempDir dir;
  auto r = Probe({"keys", "1", "keys", "1", "write", "never"}, "|a{break}b", dir);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.last().Row(1), "^C");
}

TEST(HeadlessTest, WaitForKeyTakesNothing) {
  TempDir dir;
  auto r = Probe({"waitkey", "keys", "1"}, "|z", dir);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.last().Row(1), "122");
}

TEST(HeadlessTest, RunErrorWritesTheLineAndExits) {
  TempDir dir;
  auto r = Probe({"write", "x\r\n", "error", "101", "write VOTEA.MSG", "write", "never"}, "", dir);
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.last().Row(2), "Runtime error 101 at write VOTEA.MSG.");
  EXPECT_EQ(r.last().cursor_row, 3);
  EXPECT_EQ(r.last().cursor_column, 1);
  EXPECT_EQ(
      r.err,
      testsupport::WithDir(
          "console_probe: cannot write DIR/VOTEA.MSG: disk write error (DOS error 101)\n", dir));
}

// The plain line on standard error: what was done, to which file, with its
// full path, and the error in words.
TEST(HeadlessTest, RunErrorNamesTheFileOnStandardError) {
  struct Case {
    const char* code;
    const char* place;
    const char* err;  // DIR: the current directory's full path
  };
  const Case cases[] = {
      {"2", "open users.dat", "cannot open DIR/users.dat: file not found (DOS error 2)"},
      {"3", "create nodir\\laston.msg",
       "cannot create DIR/nodir/laston.msg: path not found (DOS error 3)"},
      {"4", "open C:\\TG\\TEXT\\LASTON.MSG",
       "cannot open /TG/TEXT/LASTON.MSG: too many open files (DOS error 4)"},
      {"5", "open c:sub\\x.dat", "cannot open DIR/sub/x.dat: access denied (DOS error 5)"},
      {"6", "close x.dat", "cannot close DIR/x.dat: invalid file handle (DOS error 6)"},
      {"15", "open q:\\x.dat", "cannot open /x.dat: invalid drive (DOS error 15)"},
      {"33", "write users.dat", "cannot write DIR/users.dat: lock violation (DOS error 33)"},
      {"100", "read Config.tg", "cannot read DIR/Config.tg: disk read error (DOS error 100)"},
      {"101", "write VoteA.msg", "cannot write DIR/VoteA.msg: disk write error (DOS error 101)"},
      {"152", "read x.dat", "cannot read DIR/x.dat: file error (DOS error 152)"},
      {"5", "rename shortmsg.dat to shortmsg.bak",
       "cannot rename DIR/shortmsg.dat to DIR/shortmsg.bak: access denied (DOS error 5)"},
      {"7", "startup", "startup failed: file error (DOS error 7)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto r = Probe({"error", c.code, c.place}, "", dir);
    EXPECT_EQ(r.exit_code, std::atoi(c.code)) << c.place;
    EXPECT_EQ(r.last().Row(1), std::string("Runtime error ") + c.code + " at " + c.place + ".");
    EXPECT_EQ(r.err, testsupport::WithDir(std::string("console_probe: ") + c.err + "\n", dir))
        << c.place;
  }
}

TEST(HeadlessTest, TheLineReaderEditsAndEndsTheLineAsKeysSay) {
  struct Case {
    const char* keys;
    const char* line;
  };
  const Case cases[] = {
      {"abc\r", "abc"},
      {"\r", ""},
      {"abc\b\bd\r", "ad"},
      {"abc\\x13d\r", "abd"},            // Ctrl-S erases one
      {"abc\\ede\r", "de"},              // Esc erases the line
      {"abc\\x01de\r", "de"},            // Ctrl-A too
      {"a\\x02\\x07\\tb\\x7f\r", "ab"},  // other control characters ignored
      {"\b\bq\r", "q"},                  // erasing an empty line does nothing
      {"x{up}{f7}\r", "xHA"},            // second codes of extended keys are typed
      {"\\x82\\xfe\r", "\x82\xfe"},      // high bytes are characters
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto r = Probe({"line"}, c.keys, dir);
    EXPECT_EQ(r.exit_code, 0) << c.keys;
    EXPECT_EQ(r.last().Row(2), std::string("[") + c.line + "]") << c.keys;
    EXPECT_EQ(r.last().Row(1), c.line) << c.keys;  // the echo, erasures applied
  }
}

TEST(HeadlessTest, LineReaderKeepsAtMost126Characters) {
  TempDir dir;
  auto r = Probe({"line"}, std::string(130, 'x') + "\r", dir);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.last().Row(3), "[" + std::string(79, 'x'));  // 126 x's wrap over rows 3-4
  EXPECT_EQ(r.last().Row(4), std::string(47, 'x') + "]");
  EXPECT_EQ(r.last().Row(2), std::string(46, 'x'));
}

TEST(HeadlessTest, FixedClockAndStartAttribute) {
  TempDir dir;
  RunOptions o;
  o.args = {"clock"};
  o.cwd = dir.path();
  o.clock = "2024-02-29 13:05:09";
  o.env["SYSOPKIT_ATTR"] = "9E";  // blink is cleared at start-up
  auto r = RunProgram(CONSOLE_PROBE, o);
  EXPECT_EQ(r.last().Row(1), "2024-02-29 4 13:05:09.00");
  EXPECT_EQ(r.last().Attr(1, 1), 0x1E);
}

TEST(HeadlessTest, ParametersSplitAtBlanksAndControls) {
  TempDir dir;
  RunOptions o;
  o.args = {"params", "a b", "c\td", ""};
  o.cwd = dir.path();
  auto r = RunProgram(CONSOLE_PROBE, o);
  EXPECT_EQ(r.last().Row(1), "<params><a><b><c><d>");
}

}  // namespace
