// End-to-end runs on a real terminal: the built programs in a tmux pane of
// a fixed size (status line off, a private server in the test's temporary
// directory), checked through capture-pane, the pane's output stream and
// the terminal mode before and after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/screen.h"
#include "fake_terminal.h"
#include "pane.h"
#include "tests/support/run.h"

namespace {

using namespace tmuxtest;

// What the model shows after `bytes` are written on a cleared screen.
console::Screen ModelAfter(const std::string& bytes) {
  console::Screen s;
  s.Clear();
  s.Write(bytes);
  return s;
}

std::vector<std::string> ModelRows(const console::Screen& s) {
  std::vector<std::string> rows = Lines(s.DumpText());
  for (auto& r : rows) r = RightTrim(r);
  return rows;
}

const std::string kProbe = TERM_PROBE;

// The shell's after-script that reads what the terminal still holds for it.
const std::string kShellReadsKeys =
    "saved=$(stty -g); stty -icanon min 0 time 10; dd bs=64 count=1 2>/dev/null > shell.keys; "
    "stty \"$saved\"";

TEST(Tmux, EveryByteIsDrawnAsItsPcGlyph) {
  REQUIRE_TMUX();
  TempDir dir;
  std::string bytes;
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      int b = row * 16 + col;
      bool control = b == 7 || b == 8 || b == 10 || b == 13;
      bytes += control ? '.' : static_cast<char>(b);
      bytes += ' ';
    }
    bytes += "\r\n";
  }
  testsupport::WriteFile(dir / "glyphs.bin", bytes);
  Pane pane(dir, 80, 25);
  pane.Start(Quote(kProbe) + " clear file glyphs.bin");
  ASSERT_EQ(pane.Status(), 0);
  std::vector<std::string> want = ModelRows(ModelAfter(bytes));
  std::vector<std::string> got = pane.Rows();
  for (int r = 0; r < 16; ++r)
    EXPECT_EQ(got[static_cast<std::size_t>(r)], want[static_cast<std::size_t>(r)]) << "row " << r;
  EXPECT_EQ(got[1].substr(0, 3), "►");  // 0x10
  EXPECT_EQ(got[1].substr(4, 3), "◄");  // 0x11
}

TEST(Tmux, AttributesBecomeAnsiColoursAndBlink) {
  REQUIRE_TMUX();
  struct Case {
    std::uint8_t attr;
    int fg, bg;
    bool blink;
    int ice_bg;  // with SYSOPKIT_ICE=1 the blink bit is a bright background
  };
  const std::vector<Case> cases = {
      {0x07, 37, 40, false, 40}, {0x01, 34, 40, false, 40}, {0x04, 31, 40, false, 40},
      {0x06, 33, 40, false, 40}, {0x0B, 96, 40, false, 40}, {0x0C, 91, 40, false, 40},
      {0x1F, 97, 44, false, 44}, {0x4E, 93, 41, false, 41}, {0x2A, 92, 42, false, 42},
      {0x70, 30, 47, false, 47}, {0x8E, 93, 40, true, 100}, {0xCF, 97, 41, true, 101},
      {0x9F, 97, 44, true, 104},
  };
  for (bool ice : {false, true}) {
    TempDir dir;
    std::string command = Quote(kProbe) + " clear";
    for (std::size_t i = 0; i < cases.size(); ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", cases[i].attr);
      command += " move 1 " + std::to_string(i + 1) + " attr " + hex + " write Ab";
    }
    command += " attr 07";
    Pane pane(dir, 80, 25);
    pane.Start(command, ice ? std::map<std::string, std::string>{{"SYSOPKIT_ICE", "1"}}
                            : std::map<std::string, std::string>{});
    ASSERT_EQ(pane.Status(), 0);
    auto rows = ParseEscapes(pane.Capture(true));
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      ASSERT_GE(rows[i].size(), 2u);
      const ShownCell& cell = rows[i][1];
      std::string label = "attr " + std::to_string(c.attr) + (ice ? " iCE" : "");
      EXPECT_EQ(cell.glyph, "b") << label;
      EXPECT_EQ(cell.fg, c.fg) << label;
      EXPECT_EQ(cell.bg, ice ? c.ice_bg : c.bg) << label;
      EXPECT_EQ(cell.blink, ice ? false : c.blink) << label;
    }
  }
}

TEST(Tmux, KeysArriveAsPcCodes) {
  REQUIRE_TMUX();
  struct Case {
    const char* tmux_keys;
    const char* codes;
  };
  const std::vector<Case> cases = {
      {"Up PgDn F7", "0 72 0 81 0 65"},
      {"Down Left Right Home End", "0 80 0 75 0 77 0 71 0 79"},
      {"PgUp IC DC F1 F10 F11 F12", "0 73 0 82 0 83 0 59 0 68 0 133 0 134"},
      {"Enter BSpace Tab C-s C-q C-a C-v", "13 8 9 19 17 1 22"},
      {"-l 'aé░'", "97 130 176"},
      {"Escape Enter Escape", "27 13 27"},  // the last one alone, after the timeout
  };
  for (const Case& c : cases) {
    TempDir dir;
    Pane pane(dir, 80, 25);
    int n = 0;
    for (const char* p = c.codes; *p; ++p) n += *p == ' ';
    pane.Start(Quote(kProbe) + " clear write ready keys " + std::to_string(n + 1));
    ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("ready"); })) << c.tmux_keys;
    pane.Keys(c.tmux_keys);
    ASSERT_EQ(pane.Status(), 0) << c.tmux_keys;
    EXPECT_EQ(pane.Rows()[0], std::string("ready") + c.codes) << c.tmux_keys;
  }
}

// Whichever way the program ends, the shell gets the terminal back as it
// was: its mode, its own colours for what it writes next, a visible cursor
// on a fresh line below the program's text, which stays on screen.
TEST(Tmux, TerminalIsRestoredWhicheverWayTheProgramEnds) {
  REQUIRE_TMUX();
  struct Case {
    const char* name;
    const char* args;
    std::function<void(Pane&, pid_t)> end;
    int status;
    const char* first_row;
    int shell_row;  // 0-based row where the shell's next output lands
  };
  const std::vector<Case> cases = {
      {"normal end", "write abc", nullptr, 0, "abc", 1},
      {"runtime error", "write abc error 5", nullptr, 5, "abcRuntime error 5 at probe.", 1},
      {"ctrl-c", "write abc keys 3", [](Pane& p, pid_t) { p.Keys("C-c"); }, 255, "abc^C", 1},
      {"sigterm", "write abc keys 3", [](Pane&, pid_t pid) { ::kill(pid, SIGTERM); }, 128 + SIGTERM,
       "abc", 1},
      {"sighup", "write abc keys 3", [](Pane&, pid_t pid) { ::kill(pid, SIGHUP); }, 128 + SIGHUP,
       "abc", 1},
      {"text lower down", "write abc move 5 4 write de move 1 2", nullptr, 0, "abc", 4},
      {"cursor lower down", "write abc move 9 6", nullptr, 0, "abc", 6},
      {"last row", "move 1 25 write end", nullptr, 0, "", 24},  // the screen scrolls one line
  };
  for (const Case& c : cases) {
    TempDir dir;
    Pane pane(dir, 80, 25);
    // Text in yellow on blue, so the program's colours are not the
    // terminal's own; the cleared rest of the screen does not count as drawn.
    pane.Start(Quote(kProbe) + " pidfile pid clear attr 1E " + c.args, {}, false, "printf S");
    if (c.end) {
      ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("abc"); })) << c.name;
      pid_t pid = static_cast<pid_t>(std::atoi(testsupport::ReadFile(dir / "pid").c_str()));
      ASSERT_GT(pid, 0);
      c.end(pane, pid);
    }
    ASSERT_EQ(pane.Status(), c.status) << c.name;
    EXPECT_FALSE(pane.SttyBefore().empty()) << c.name;
    EXPECT_EQ(pane.SttyAfter(), pane.SttyBefore()) << c.name;
    std::vector<std::string> rows = pane.Rows();
    EXPECT_EQ(rows[0], c.first_row) << c.name;
    const auto shell_row = static_cast<std::size_t>(c.shell_row);
    EXPECT_EQ(rows[shell_row], "S") << c.name << ": the shell writes on a fresh line\n"
                                    << pane.Capture();
    EXPECT_EQ(pane.Cursor(), "1," + std::to_string(c.shell_row) + ",1") << c.name;
    auto cells = ParseEscapes(pane.Capture(true));
    ASSERT_GT(cells.size(), shell_row);
    ASSERT_FALSE(cells[shell_row].empty());
    EXPECT_EQ(cells[shell_row][0].fg, 39)
        << c.name << ": the shell's text in the terminal's own colours";
    EXPECT_EQ(cells[shell_row][0].bg, 49) << c.name;
    EXPECT_FALSE(cells[shell_row][0].blink) << c.name;
    if (rows[0] == "abc") {
      EXPECT_EQ(cells[0][0].fg, 93) << c.name << ": the program's text keeps its colours";
      EXPECT_EQ(cells[0][0].bg, 44) << c.name;
    }
    if (shell_row > 1) {
      EXPECT_EQ(rows[1], "") << c.name << ": a failure line is shown once";
    }
  }
}

// A stop (SIGTSTP) hands the terminal back as at exit; going on (SIGCONT,
// from the shell's fg) takes it again in the program's mode and draws the
// whole screen anew, over whatever was written on it meanwhile. A shell
// with job control runs the program, as at a prompt: a process group that
// no such shell looks after is not stopped by the system at all.
TEST(Tmux, StopHandsTheTerminalBackAndContinueRedraws) {
  REQUIRE_TMUX();
  TempDir dir;
  testsupport::WriteFile(dir / "job.sh",
                         Quote(kProbe) +
                             " pidfile pid clear move 1 3 attr 1E write hello move 1 1 keys 1\n"
                             "echo $? > stopped.status\n"
                             "while [ ! -e go.on ]; do sleep 0.02; done\n"
                             "fg >/dev/null\n");
  Pane pane(dir, 80, 25);
  pane.Start("sh -m job.sh");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("hello"); }));
  pid_t pid = static_cast<pid_t>(std::atoi(testsupport::ReadFile(dir / "pid").c_str()));
  ASSERT_GT(pid, 0);
  const std::string before = pane.SttyBefore();
  ASSERT_FALSE(before.empty());
  ASSERT_NE(pane.SttyNow(), before) << "the program's own mode while it runs";

  ::kill(pid, SIGTSTP);
  ASSERT_TRUE(WaitFor([&] { return testsupport::FileExists(dir / "stopped.status"); }));
  EXPECT_EQ(testsupport::ReadFile(dir / "stopped.status"), std::to_string(128 + SIGTSTP) + "\n");
  EXPECT_EQ(pane.SttyNow(), before) << "the shell's mode while stopped";
  EXPECT_EQ(pane.Rows()[2], "hello") << "the program's text stays";
  pane.WriteToTerminal("\x1b[3;1Hjunk over it");
  ASSERT_TRUE(WaitFor([&] { return pane.Rows()[2] == "junk over it"; }));

  testsupport::WriteFile(dir / "go.on", "");
  ASSERT_TRUE(WaitFor([&] { return pane.Rows()[2] == "hello"; })) << pane.Capture();
  EXPECT_NE(pane.SttyNow(), before) << "the program's mode again";
  EXPECT_EQ(pane.Cursor(), "0,0,1");
  // Keys reach the program one at a time, unechoed, as before the stop.
  pane.Keys("a");
  ASSERT_EQ(pane.Status(), 0);
  EXPECT_EQ(pane.Rows()[0], "97");
  EXPECT_EQ(pane.SttyAfter(), before);
}

// Started in the background, the program stops as it reaches for the
// terminal, draws nothing meanwhile, and runs normally once brought to the
// foreground.
TEST(Tmux, BackgroundJobWaitsForTheForeground) {
  REQUIRE_TMUX();
  TempDir dir;
  testsupport::WriteFile(dir / "job.sh", Quote(kProbe) +
                                             " write hello keys 1 &\n"
                                             "echo $! > pid\n"
                                             "while [ ! -e go.on ]; do sleep 0.02; done\n"
                                             "fg >/dev/null\n");
  Pane pane(dir, 80, 25);
  pane.Start("sh -m job.sh");
  std::string pid;
  ASSERT_TRUE(WaitFor([&] {
    pid = testsupport::ReadFile(dir / "pid");
    return !pid.empty() && pid.back() == '\n';
  }));
  const std::string stat = "/proc/" + pid.substr(0, pid.size() - 1) + "/stat";
  auto state = [&] {
    const std::string s = testsupport::ReadFile(stat);
    const std::size_t paren = s.rfind(')');
    return paren == std::string::npos || paren + 2 >= s.size() ? '?' : s[paren + 2];
  };
  ASSERT_TRUE(WaitFor([&] { return state() == 'T'; })) << "stopped in the background";
  EXPECT_FALSE(pane.ScreenHas("hello"));
  EXPECT_EQ(pane.SttyNow(), pane.SttyBefore());

  testsupport::WriteFile(dir / "go.on", "");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("hello"); })) << pane.Capture();
  pane.Keys("a");
  ASSERT_EQ(pane.Status(), 0);
  EXPECT_NE(pane.Capture().find("hello97"), std::string::npos) << pane.Capture();
  EXPECT_EQ(pane.SttyAfter(), pane.SttyBefore());
}

// Keys the program does not take stay in the terminal's queue for the
// shell: three typed during a pause, two read by the program, the third
// read by the shell after it.
TEST(Tmux, KeyTypedAheadAndNotTakenReachesTheShell) {
  REQUIRE_TMUX();
  TempDir dir;
  Pane pane(dir, 80, 25);
  pane.Start(Quote(kProbe) + " clear write ready delay 1500 keys 2", {}, false, kShellReadsKeys);
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("ready"); }));
  pane.Keys("a b c");
  ASSERT_EQ(pane.Status(), 0);
  EXPECT_EQ(pane.Rows()[0], "ready97 98");
  EXPECT_EQ(testsupport::ReadFile(dir / "shell.keys"), "c");
}

// Standard error a pipe nobody reads any more: the failure's line cannot be
// written there, and the program still ends with the error's code and the
// terminal restored, not killed by SIGPIPE.
TEST(Tmux, ClosedPipeOnStandardErrorAtAFailure) {
  REQUIRE_TMUX();
  TempDir dir;
  Pane pane(dir, 80, 25);
  pane.Start("{ while [ ! -e closed ]; do sleep 0.01; done; " + Quote(kProbe) +
                 " clear attr 1E write abc error 5; echo $? > code; } 2>&1 >/dev/tty | { exec "
                 "0<&-; : > closed; }",
             {}, false, "printf S");
  ASSERT_EQ(pane.Status(), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "code"), "5\n");
  EXPECT_EQ(pane.SttyAfter(), pane.SttyBefore());
  std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(rows[0], "abcRuntime error 5 at probe.");
  EXPECT_EQ(rows[1], "S");
  auto cells = ParseEscapes(pane.Capture(true));
  ASSERT_FALSE(cells[1].empty());
  EXPECT_EQ(cells[1][0].fg, 39);
  EXPECT_EQ(cells[1][0].bg, 49);
}

TEST(Tmux, KeyDuringALongDisplayStopsIt) {
  REQUIRE_TMUX();
  TempDir dir;
  Pane pane(dir, 80, 25);
  pane.Start(Quote(kProbe) + " clear stream 100000000");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("line "); }));
  auto sent = std::chrono::steady_clock::now();
  pane.Keys("x");
  ASSERT_EQ(pane.Status(), 3);
  EXPECT_TRUE(pane.ScreenHas("ABORTED"));
  // Not a timing test; a stop that takes seconds is a fault all the same.
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3));
}

TEST(Tmux, On80x24TheViewFollowsTheCursor) {
  REQUIRE_TMUX();
  TempDir dir;
  std::string lines;
  for (int i = 1; i <= 25; ++i) lines += "line " + std::to_string(i) + (i < 25 ? "\r\n" : "");
  testsupport::WriteFile(dir / "lines.txt", lines);
  Pane pane(dir, 80, 24);
  pane.Start(Quote(kProbe) + " clear file lines.txt readkey move 1 1 write X readkey");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("line 25"); }));
  std::vector<std::string> rows = pane.Rows();
  for (int r = 0; r < 24; ++r)
    EXPECT_EQ(rows[static_cast<std::size_t>(r)], "line " + std::to_string(r + 2));
  EXPECT_EQ(pane.Cursor(), "7,23,1");
  pane.Keys("a");
  ASSERT_TRUE(WaitFor([&] { return pane.Rows()[0] == "Xine 1"; })) << pane.Capture();
  rows = pane.Rows();
  for (int r = 1; r < 24; ++r)
    EXPECT_EQ(rows[static_cast<std::size_t>(r)], "line " + std::to_string(r + 1));
  // At the end the fresh line goes below model row 25, past the bottom.
  pane.Keys("b");
  ASSERT_EQ(pane.Status(), 0);
  rows = pane.Rows();
  for (int r = 0; r < 23; ++r)
    EXPECT_EQ(rows[static_cast<std::size_t>(r)], "line " + std::to_string(r + 2));
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(pane.Cursor(), "0,23,1");
}

TEST(Tmux, ResizeRedraws) {
  REQUIRE_TMUX();
  TempDir dir;
  std::string lines;
  for (int i = 1; i <= 25; ++i) lines += "line " + std::to_string(i) + (i < 25 ? "\r\n" : "");
  testsupport::WriteFile(dir / "lines.txt", lines);
  Pane pane(dir, 80, 25);
  pane.Start(Quote(kProbe) + " clear file lines.txt waitkey");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("line 25"); }));
  pane.Resize(80, 24);
  ASSERT_TRUE(WaitFor([&] { return pane.Rows()[0] == "line 2"; })) << pane.Capture();
  pane.Resize(80, 25);
  ASSERT_TRUE(WaitFor([&] { return pane.Rows()[0] == "line 1"; })) << pane.Capture();
  EXPECT_EQ(pane.Rows()[24], "line 25");
  pane.Keys("a");
  EXPECT_EQ(pane.Status(), 0);
}

TEST(Tmux, OutputBeforeTheFirstClearGoesBelowThePrompt) {
  REQUIRE_TMUX();
  TempDir dir;
  Pane pane(dir, 80, 25);
  pane.Start("printf 'one\\ntwo\\n'; " + Quote(kProbe) + " write hello");
  ASSERT_EQ(pane.Status(), 0);
  std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(rows[0], "one");
  EXPECT_EQ(rows[1], "two");
  EXPECT_EQ(rows[2], "hello");
  EXPECT_EQ(pane.Cursor(), "0,3,1");
}

// Keys typed before the program starts stay in the terminal's queue: the
// program's key reads take them in order, and what it does not take (half
// of an extended key's sequence included) reaches the shell after it. With
// input waiting at the start nobody asks the terminal where its cursor is,
// so the program starts on a fresh line below the terminal's echo.
TEST(Tmux, KeysTypedAheadOfStartStayInOrderAndTheRestReachTheShell) {
  REQUIRE_TMUX();
  TempDir dir;
  Pane pane(dir, 80, 25);
  pane.Start("printf 'ready\\n'; sleep 0.5; " + Quote(kProbe) + " keys 4", {}, false,
             kShellReadsKeys);
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("ready"); }));
  pane.Keys("a b Up c Down");  // echoed by the terminal while the shell's mode is on
  ASSERT_EQ(pane.Status(), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "shell.keys"), "c\x1b[B");
  const std::vector<std::string> rows = pane.Rows();
  std::size_t echo = 0, codes = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].rfind("ab^", 0) == 0) echo = r + 1;
    if (rows[r] == "97 98 0 72") codes = r + 1;
  }
  EXPECT_GT(echo, 0u) << "the terminal's own echo\n" << pane.Capture();
  EXPECT_GT(codes, echo) << "the program's text on a line of its own\n" << pane.Capture();
  EXPECT_EQ(pane.SttyAfter(), pane.SttyBefore());
}

TEST(Tmux, NoRawByteOfADisplayFileReachesTheTerminal) {
  REQUIRE_TMUX();
  TempDir dir;
  std::minstd_rand rng(437);
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += static_cast<char>(rng() % 256);
  bytes += std::string(200, '\x1b');
  testsupport::WriteFile(dir / "random.bin", bytes);
  // One row more than the model, so the fresh line at the end scrolls nothing.
  Pane pane(dir, 80, 26);
  pane.Start(Quote(kProbe) + " clear file random.bin", {}, true);
  pane.PipeOutput(dir / "out.bin");
  pane.Go();
  ASSERT_EQ(pane.Status(), 0);
  SleepMs(200);
  pane.StopPipe();
  std::string out = testsupport::ReadFile(dir / "out.bin");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(termtest::FindForeignBytes(out), "");
  std::vector<std::string> want = ModelRows(ModelAfter(bytes));
  std::vector<std::string> got = pane.Rows();
  for (int r = 0; r < 25; ++r)
    EXPECT_EQ(got[static_cast<std::size_t>(r)], want[static_cast<std::size_t>(r)]) << "row " << r;
}

// A terminal that never answers the cursor-position question: script(1)
// gives the program a terminal whose output goes to a file, so nobody
// answers. Start-up goes on after a short wait and the text is drawn.
TEST(Pty, TerminalThatNeverAnswersDoesNotStallStartUp) {
  if (Sh("command -v script >/dev/null").code != 0) GTEST_SKIP() << "script is not installed";
  TempDir dir;
  auto start = std::chrono::steady_clock::now();
  ShResult r = Sh("cd " + Quote(dir.path()) + " && env -u SYSOPKIT_CONSOLE script -qfc " +
                  Quote(Quote(kProbe) + " write hello") + " /dev/null < /dev/null");
  EXPECT_EQ(r.code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_NE(r.out.find("hello"), std::string::npos) << r.out;
  EXPECT_EQ(termtest::FindForeignBytes(r.out), "");
}

#ifdef MSGSHOW
const std::string kMsgshow = MSGSHOW;

TEST(TmuxMsgshow, RandomDisplayFileNeverReachesTheTerminalRaw) {
  REQUIRE_TMUX();
  TempDir dir;
  std::minstd_rand rng(1989);
  std::string bytes;
  for (int i = 0; i < 20000; ++i) {
    char c = static_cast<char>(rng() % 256);
    if (c != 26) bytes += c;  // 26 would end the file early
  }
  bytes += std::string(100, '\x1b');
  testsupport::WriteFile(dir / "random.msg", bytes);
  Pane pane(dir, 80, 25);
  pane.Start(Quote(kMsgshow) + " random", {}, true);
  pane.PipeOutput(dir / "out.bin");
  pane.Go();
  // Page pauses and key waits in the file take keys; a key otherwise stops
  // the display, which is fine here.
  int status = -1;
  for (int i = 0; i < 100 && status < 0; ++i) {
    status = pane.Status(200);
    if (status < 0) pane.Keys("Enter");
  }
  ASSERT_EQ(status, 0);
  SleepMs(200);
  pane.StopPipe();
  std::string out = testsupport::ReadFile(dir / "out.bin");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(termtest::FindForeignBytes(out), "");
  EXPECT_EQ(pane.SttyAfter(), pane.SttyBefore());
}

TEST(TmuxMsgshow, KeyDuringALongDisplayAbortsIt) {
  REQUIRE_TMUX();
  TempDir dir;
  std::string text;
  // Half-second wait codes along the way keep the display going for longer
  // than the key takes to arrive, however fast the output is.
  for (int i = 1; i <= 200000; ++i) {
    text += "`0" + std::string(1, "ABCDEF"[i % 6]) + "line " + std::to_string(i);
    if (i % 5000 == 0) text += "~SW";
    text += "\n";
  }
  testsupport::WriteFile(dir / "long.msg", text);
  Pane pane(dir, 80, 25);
  pane.Start(Quote(kMsgshow) + " long");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("line "); }));
  pane.Keys("x");
  ASSERT_EQ(pane.Status(), 0);
  EXPECT_TRUE(pane.ScreenHas("Aborted.")) << pane.Capture();
  EXPECT_FALSE(pane.ScreenHas("line 200000"));
  EXPECT_EQ(pane.SttyAfter(), pane.SttyBefore());
}

TEST(TmuxMsgshow, ColourCodesShowAsAnsiColours) {
  REQUIRE_TMUX();
  TempDir dir;
  testsupport::WriteFile(dir / "colours.msg", "`0Cred`1Fwhite on blue\r\n");
  Pane pane(dir, 80, 25);
  pane.Start(Quote(kMsgshow) + " colours");
  ASSERT_EQ(pane.Status(), 0);
  auto rows = ParseEscapes(pane.Capture(true));
  ASSERT_GE(rows[0].size(), 4u);
  EXPECT_EQ(rows[0][0].glyph, "r");
  EXPECT_EQ(rows[0][0].fg, 91);
  EXPECT_EQ(rows[0][3].glyph, "w");
  EXPECT_EQ(rows[0][3].fg, 97);
  EXPECT_EQ(rows[0][3].bg, 44);
}
#endif

}  // namespace
