// A board kept in a directory whose name holds an escape sequence, a bell
// and bytes that are not UTF-8, as an upload or a careless script may make
// one: every program's failure line on standard error shows the name
// escaped, so reading the log on a terminal cannot clear it, retitle it or
// ring it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

// The directory's name, and how every line must show it.
const std::string kHostile = "b\x1b[2J\x1b]0;owned\a\x80\xff";
const std::string kShown = "b\\033[2J\\033]0;owned\\a\\200\\377";

// Only printable ASCII and the line ends: no control byte, no 8-bit byte.
bool PlainText(const std::string& text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\n' && (b < 0x20 || b >= 0x7F)) return false;
  }
  return true;
}

TEST(HostileDirectoryNames, AreEscapedInEveryProgramsFailureLine) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* keys;
    std::string line;  // DIR: the temporary directory that holds the board
    int exit_code = 2;
  };
  const Case cases[] = {
      {MSGSHOW,
       {"nosuch\x80\xff"},
       "",
       "msgshow: cannot open DIR/" + kShown + "/nosuch\\200\\377: file not found (DOS error 2)"},
      {USERVIEW,
       {},
       "A|Q|Q",
       "userview: cannot open DIR/" + kShown + "/users.dat: file not found (DOS error 2)"},
      {CFGVIEW,
       {},
       "",
       "cfgview: cannot open DIR/" + kShown + "/Config.tg: file not found (DOS error 2)"},
      {CALLBUL,
       {"laston"},
       "",
       "callbul: cannot open DIR/" + kShown + "/Laston.dat: file not found (DOS error 2)"},
      {SMPACK,
       {},
       "Y",
       "smpack: cannot open DIR/" + kShown + "/shortmsg.dat: file not found (DOS error 2)"},
      {VOTEBUL,
       {},
       "",
       "votebul: cannot open DIR/" + kShown + "/voting.dat: file not found (DOS error 2)"},
      {MSGRENDER,
       {"nosuch\x80\xff"},
       "",
       "msgrender: cannot open DIR/" + kShown + "/nosuch\\200\\377: file not found (DOS error 2)"},
      {SYSOPKIT,
       {"users"},
       "",
       "sysopkit: cannot open DIR/" + kShown + "/users.dat: file not found (DOS error 2)"},
      {MKSAMPLE,
       {"missing/board"},
       "",
       "mksample: cannot create DIR/" + kShown + "/missing/board: path not found (DOS error 3)",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir root;
    const std::string board = root / kHostile;
    ASSERT_EQ(::mkdir(board.c_str(), 0755), 0);
    RunOptions o;
    o.cwd = board;
    o.args = c.args;
    o.keys = c.keys;
    const RunResult r = testsupport::RunProgram(c.program, o);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, testsupport::WithDir(c.line, root) + "\n");
    EXPECT_TRUE(PlainText(r.err)) << r.err;
  }
}

}  // namespace
