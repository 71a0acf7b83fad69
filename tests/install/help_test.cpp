// --help and --version as the shell sees them: the text on standard output,
// exit 0, nothing on standard error, no screen drawn and the board left
// byte for byte as it was; any other command line keeps its meaning.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"

namespace {

using testsupport::DirectoryContents;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::TempDir;

struct Program {
  const char* name;
  const char* path;
  bool interactive;  // reads keys, so it has the no-terminal exit code
};

// Failures name the program, not the bytes of the case.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const Program kPrograms[] = {
    {"msgshow", MSGSHOW, true},  {"userview", USERVIEW, true}, {"cfgview", CFGVIEW, true},
    {"callbul", CALLBUL, false}, {"smpack", SMPACK, true},     {"votebul", VOTEBUL, false},
};

// The sample board, written by mksample into `dir`.
void MakeBoard(const TempDir& dir) {
  const std::string command = std::string(MKSAMPLE) + " '" + dir.path() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

class AskingPrograms : public ::testing::TestWithParam<Program> {};

TEST_P(AskingPrograms, HelpAndVersionGoToStandardOutputAndTouchNothing) {
  const Program& p = GetParam();
  TempDir board;
  MakeBoard(board);
  const auto before = DirectoryContents(board.path());
  ASSERT_GT(before.size(), 5u);

  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    RunOptions o;
    o.cwd = board.path();
    o.args = {option};
    o.keys = "YAB";
    o.env = {{"TG", board.path()}};
    const auto r = RunProgram(p.path, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.snapshots.empty()) << "a screen was drawn";
    EXPECT_EQ(DirectoryContents(board.path()), before);
    if (std::string(option) == "--version") {
      EXPECT_EQ(r.out, std::string(p.name) + " (sysopkit) " SYSOPKIT_VERSION "\n");
    } else {
      EXPECT_EQ(r.out.rfind(std::string("Usage: ") + p.name, 0), 0u) << r.out;
      for (const char* section : {"\nFiles:\n", "\nEnvironment:\n", "\nExit status:\n"})
        EXPECT_NE(r.out.find(section), std::string::npos) << section;
      for (const char* code : {"  0 ", "  2 ", "  5 ", "  33 ", "  101 ", "  255 ", "  128+N "})
        EXPECT_NE(r.out.find(code), std::string::npos) << code;
      EXPECT_EQ(r.out.find("  69 ") != std::string::npos, p.interactive);
      EXPECT_EQ(r.out.find("  64 ") != std::string::npos, p.interactive);
      EXPECT_EQ(r.out.find("\n  Ctrl-Z ") != std::string::npos, p.interactive);
      EXPECT_EQ(r.out.find("\n\n\n"), std::string::npos);
    }
  }
}

// Under strace: asking opens no file for writing, not even one it would
// leave unchanged.
TEST_P(AskingPrograms, OpenNoFileForWriting) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  TempDir board;
  MakeBoard(board);
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const std::string trace = board / "trace";
    // The leak checker of a sanitizer build needs ptrace itself.
    const std::string command =
        "cd '" + board.path() +
        "' && ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat,openat2,creat -o '" +
        trace + "' " + GetParam().path + " " + option + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string calls = testsupport::ReadFile(trace);
    if (calls.empty()) GTEST_SKIP() << "strace could not trace here";
    for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "creat("})
      EXPECT_EQ(calls.find(flag), std::string::npos) << flag << " in:\n" << calls;
    std::remove(trace.c_str());
  }
}

// Standard output that cannot take the text is a write error, not silence.
TEST_P(AskingPrograms, HelpToAFullDeviceIsAWriteError) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  const std::string command = std::string("cd '") + dir.path() + "' && " + GetParam().path +
                              " --help >/dev/full 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_TRUE(DirectoryContents(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(All, AskingPrograms, ::testing::ValuesIn(kPrograms),
                         [](const auto& test) { return std::string(test.param.name); });

// Every program's --help reads in an 80-column terminal: no line wider, no
// section without entries, and an exit code's further lines under its
// meaning.
TEST(HelpText, FitsEightyColumnsWithEverySectionFilledAndItsLinesAligned) {
  const std::pair<const char*, const char*> programs[] = {
      {"msgshow", MSGSHOW},     {"userview", USERVIEW},   {"cfgview", CFGVIEW},
      {"callbul", CALLBUL},     {"smpack", SMPACK},       {"votebul", VOTEBUL},
      {"msgrender", MSGRENDER}, {"msgimport", MSGIMPORT}, {"sysopkit", SYSOPKIT},
  };
  for (const auto& [name, path] : programs) {
    SCOPED_TRACE(name);
    TempDir dir;
    RunOptions o;
    o.cwd = dir.path();
    o.args = {"--help"};
    const std::string text = RunProgram(path, o).out;
    ASSERT_FALSE(text.empty());
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
    }
    bool in_exit_status = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      std::size_t columns = 0;  // UTF-8 continuation bytes take no column
      for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << line;
      const bool heading =
          line == "Files:" || line == "Environment:" || line == "Keys:" || line == "Exit status:";
      if (heading) {
        const bool filled = i + 1 < lines.size() && lines[i + 1].rfind("  ", 0) == 0;
        EXPECT_TRUE(filled) << line << " has no entries";
        in_exit_status = line == "Exit status:";
      } else if (in_exit_status && line.rfind("   ", 0) == 0) {
        EXPECT_EQ(line.find_first_not_of(' '), 9u) << line;
      }
    }
  }
}

// Only "--help" or "--version" alone is a question; every other command line
// is the program's own.
struct OtherLine {
  const char* name;
  const char* path;
  std::vector<std::string> args;
  int exit_code;
  const char* written;  // the file the run must create, or nullptr
  const char* shown;    // text on the last screen, or nullptr
};

void PrintTo(const OtherLine& c, std::ostream* os) { *os << c.name; }

const OtherLine kOtherLines[] = {
    {"CallbulDashH", CALLBUL, {"-h"}, 0, "-h.msg", nullptr},
    {"CallbulHelpWithMore", CALLBUL, {"--help", "x"}, 0, "--help.msg", nullptr},
    {"CallbulUpperCaseHelp", CALLBUL, {"--HELP"}, 0, "--HELP.msg", nullptr},
    {"MsgshowDashH", MSGSHOW, {"-h"}, 2, nullptr, "-h not found!"},
    {"MsgshowHelpWithMore", MSGSHOW, {"--help", "x"}, 2, nullptr, "--help not found!"},
    {"MsgshowVersionWithMore",
     MSGSHOW,
     {"--version", "--help"},
     2,
     nullptr,
     "--version not found!"},
};

class OtherCommandLines : public ::testing::TestWithParam<OtherLine> {};

TEST_P(OtherCommandLines, KeepTheirMeaning) {
  const OtherLine& c = GetParam();
  TempDir board;
  MakeBoard(board);
  RunOptions o;
  o.cwd = board.path();
  o.args = c.args;
  const auto r = RunProgram(c.path, o);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.snapshots.empty());
  if (c.written) {
    EXPECT_TRUE(testsupport::FileExists(board / c.written)) << c.written;
  }
  if (c.shown) {
    EXPECT_NE(r.last().Screen().find(c.shown), std::string::npos) << r.last().Screen();
  }
}

INSTANTIATE_TEST_SUITE_P(All, OtherCommandLines, ::testing::ValuesIn(kOtherLines),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
