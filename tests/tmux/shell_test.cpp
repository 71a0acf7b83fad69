// The programs as a user meets them in a shell on a real terminal: keys
// typed quickly or ahead of the start, a window larger than the PC screen,
// the terminal's history, output piped to another program, Ctrl-Z and fg,
// and floods of bells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pane.h"
#include "tests/support/run.h"

namespace {

using namespace tmuxtest;

const std::string kProbe = TERM_PROBE;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Lines "line 1" to "line N", each ended by CR LF.
std::string NumberedLines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The shell's after-script that reads what the terminal still holds for it.
const std::string kShellReadsKeys =
    "saved=$(stty -g); stty -icanon min 0 time 10; dd bs=64 count=1 2>/dev/null > shell.keys; "
    "stty \"$saved\"";

// A window of `columns` x `rows` full of text that is not the program's:
// every row of it, every column, numbered so a leftover shows where it came
// from.
std::string FillWindow(int columns, int rows) {
  return "i=1; while [ $i -le " + std::to_string(rows + 5) + " ]; do printf 'old%-*d' " +
         std::to_string(columns - 4) + " $i | tr ' ' '#'; echo; i=$((i+1)); done; ";
}

// Outside the PC screen's 80x25 at the top left: what a row shows there.
std::vector<std::string> Outside(const std::vector<std::string>& rows) {
  std::vector<std::string> outside;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string& row = rows[r];
    if (r >= 25) {
      outside.push_back(row);
    } else {
      // Glyphs of the program's own screen may be several bytes: count
      // characters, not bytes.
      std::size_t chars = 0, at = 0;
      while (at < row.size() && chars < 80) {
        const auto b = static_cast<unsigned char>(row[at]);
        at += b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        ++chars;
      }
      outside.push_back(at < row.size() ? row.substr(at) : "");
    }
  }
  return outside;
}

#ifdef MSGSHOW
const std::string kMsgshow = MSGSHOW;

// Two keys in one send at a pause: the first ends the pause, the second is
// already waiting when the display goes on, and stops it before anything
// after the pause is shown.
TEST(TmuxShell, SecondOfTwoKeysAtAPauseAbortsTheDisplay) {
  REQUIRE_TMUX();
  struct Case {
    const char* name;
    std::string text;
    const char* after_pause;  // shown only if the second key went unseen
  };
  const std::vector<Case> cases = {
      {"page pause", NumberedLines(1, 300), "line 25"},
      {"~SP pause", "first~SPsecond\r\n" + NumberedLines(1, 300), "second"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testsupport::WriteFile(dir / "long.msg", c.text);
    Pane pane(dir, 80, 25);
    pane.Start(Quote(kMsgshow) + " long", {}, false, kShellReadsKeys);
    ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("Paused"); })) << c.name << pane.Capture();
    pane.Keys("-l ab");
    ASSERT_EQ(pane.Status(), 0) << c.name;
    EXPECT_TRUE(pane.ScreenHas("Aborted.")) << c.name << "\n" << pane.Capture();
    EXPECT_FALSE(pane.ScreenHas(c.after_pause)) << c.name << "\n" << pane.Capture();
    EXPECT_EQ(testsupport::ReadFile(dir / "shell.keys"), "") << c.name << ": both keys taken";
    EXPECT_EQ(pane.SttyAfter(), pane.SttyBefore()) << c.name;
  }
}

// Keys typed while the shell still runs the command before: the display's
// first look at the keyboard finds the first of them and aborts (its key is
// the abort's own), and the rest reach the shell in order.
TEST(TmuxShell, KeysTypedBeforeTheStartAbortAndTheRestReachTheShell) {
  REQUIRE_TMUX();
  TempDir dir;
  testsupport::WriteFile(dir / "long.msg", NumberedLines(1, 300));
  Pane pane(dir, 80, 25);
  pane.Start("printf 'ready\\n'; sleep 0.5; " + Quote(kMsgshow) + " long", {}, false,
             kShellReadsKeys);
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("ready"); }));
  pane.Keys("-l abc");
  ASSERT_EQ(pane.Status(), 0);
  EXPECT_TRUE(pane.ScreenHas("Aborted.")) << pane.Capture();
  EXPECT_FALSE(pane.ScreenHas("Paused")) << pane.Capture();
  EXPECT_EQ(testsupport::ReadFile(dir / "shell.keys"), "bc");
  EXPECT_EQ(pane.SttyAfter(), pane.SttyBefore());
}

// A window larger than the PC screen, full of earlier text: while the
// program runs nothing of it shows beside or below the 80x25 screen at the
// top left, and after the exit the shell's next line stands below the
// program's text with nothing old beside it.
TEST(TmuxShell, LargerWindowShowsNothingOldBesideTheScreen) {
  REQUIRE_TMUX();
  TempDir dir;
  testsupport::WriteFile(dir / "short.msg", "`0Ehello\r\n`0Bworld~SP");
  Pane pane(dir, 120, 40);
  pane.Start(FillWindow(120, 40) + Quote(kMsgshow) + " short", {}, false, "printf S");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("Paused"); })) << pane.Capture();
  std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(rows[0], "hello");
  EXPECT_EQ(rows[1].rfind("world", 0), 0u) << rows[1];
  EXPECT_EQ(Count(pane.Capture(), "old"), 0u) << "during the run\n" << pane.Capture();
  for (const std::string& beside : Outside(rows)) EXPECT_EQ(beside, "");
  pane.Keys("x");
  ASSERT_EQ(pane.Status(), 0);
  rows = pane.Rows();
  EXPECT_EQ(Count(pane.Capture(), "old"), 0u) << "after the exit\n" << pane.Capture();
  EXPECT_EQ(rows[0], "hello");
  EXPECT_EQ(rows[2], "S") << pane.Capture();
  for (std::size_t r = 3; r < rows.size(); ++r) EXPECT_EQ(rows[r], "") << "row " << r;
}

// What the window showed before the program started is scrolled into the
// terminal's history, not erased: each earlier line is there once, in
// order, above what the program drew.
TEST(TmuxShell, EarlierLinesStayInTheHistory) {
  REQUIRE_TMUX();
  struct Case {
    const char* name;
    int columns, rows;
  };
  for (const Case& c : {Case{"80x25", 80, 25}, Case{"120x40", 120, 40}, Case{"80x24", 80, 24}}) {
    TempDir dir;
    testsupport::WriteFile(dir / "short.msg", "hello from the board\r\n");
    Pane pane(dir, c.columns, c.rows);
    pane.Start("i=1; while [ $i -le 12 ]; do echo earlier $i; i=$((i+1)); done; " +
                   Quote(kMsgshow) + " short",
               {}, false, "printf S");
    ASSERT_EQ(pane.Status(), 0) << c.name;
    const std::string history = pane.History();
    std::size_t at = 0;
    for (int i = 1; i <= 12; ++i) {
      const std::string line = "earlier " + std::to_string(i) + "\n";
      EXPECT_EQ(Count(history, line), 1u) << c.name << ": " << line << history;
      const std::size_t found = history.find(line);
      if (found == std::string::npos) continue;
      EXPECT_GE(found, at) << c.name << ": in order";
      at = found;
    }
    EXPECT_GT(history.find("hello from the board"), at) << c.name << ": the program's text below";
    EXPECT_EQ(pane.Rows()[0], "hello from the board") << c.name << ": the screen at the top left";
  }
}
#endif

// Standard output a pipe, and no console setting: the programs that draw a
// screen stop at once with one line that points to msgrender, leaving the
// terminal's mode and contents alone; a program that only writes files does
// its work without the terminal.
TEST(TmuxShell, StandardOutputAPipe) {
  REQUIRE_TMUX();
  std::vector<std::string> programs;
#ifdef MSGSHOW
  programs.push_back(MSGSHOW);
#endif
#ifdef USERVIEW
  programs.push_back(USERVIEW);
#endif
#ifdef CFGVIEW
  programs.push_back(CFGVIEW);
#endif
#ifdef SMPACK
  programs.push_back(SMPACK);
#endif
  for (const std::string& program : programs) {
    TempDir dir;
    testsupport::WriteFile(dir / "welcome.msg", "hello\r\n");
    Pane pane(dir, 80, 25);
    pane.Start("printf 'before\\n'; stty -a > stty.a.before; { " + Quote(program) +
               " welcome 2>err.txt; echo $? > code; } | cat > out.txt; stty -a > stty.a.after");
    ASSERT_EQ(pane.Status(), 0) << program;
    EXPECT_EQ(testsupport::ReadFile(dir / "code"), "64\n") << program;
    const std::string err = testsupport::ReadFile(dir / "err.txt");
    EXPECT_EQ(Count(err, "\n"), 1u) << err;
    EXPECT_NE(err.find("draws its screen on the terminal"), std::string::npos) << err;
    EXPECT_NE(err.find("msgrender"), std::string::npos) << err;
    EXPECT_EQ(testsupport::ReadFile(dir / "out.txt"), "") << program;
    EXPECT_EQ(testsupport::ReadFile(dir / "stty.a.after"),
              testsupport::ReadFile(dir / "stty.a.before"))
        << program;
    EXPECT_EQ(pane.Rows()[0], "before") << program;
    EXPECT_EQ(pane.Rows()[1], "") << program << ": nothing drawn";
  }
#ifdef CALLBUL
  TempDir dir;
  testsupport::WriteFile(dir / "Laston.dat", std::string(145, '\0'));
  Pane pane(dir, 80, 25);
  pane.Start("{ " + Quote(CALLBUL) + " laston; echo $? > code; } | cat > out.txt");
  ASSERT_EQ(pane.Status(), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "code"), "0\n");
  EXPECT_TRUE(testsupport::FileExists(dir / "laston.msg"));
  EXPECT_EQ(pane.SttyAfter(), pane.SttyBefore());
#endif
}

// Ctrl-Z typed at an interactive shell's job: the terminal is handed back
// as at exit (the shell's mode, the program's text left), fg takes it again
// and draws the whole screen anew; Ctrl-Z is no key for the program, and
// after the end the shell has its own mode, not the program's.
TEST(TmuxShell, CtrlZSuspendsAndFgRedraws) {
  REQUIRE_TMUX();
  if (Sh("command -v bash >/dev/null").code != 0) GTEST_SKIP() << "bash is not installed";
  TempDir dir;
  Pane pane(dir, 80, 25);
  testsupport::WriteFile(dir / "bashrc", "PS1='$ '\n");
  pane.Start("stty -g > stty.shell; bash --rcfile bashrc -i");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("$"); })) << pane.Capture();
  const std::string job = Quote(kProbe) + " clear move 1 3 attr 1E write hello move 1 1 keys 1";
  pane.Keys(Quote(job) + " Enter");
  ASSERT_TRUE(WaitFor([&] { return pane.Rows()[2] == "hello"; })) << pane.Capture();
  const std::string shell_mode = testsupport::ReadFile(dir / "stty.shell");
  ASSERT_FALSE(shell_mode.empty());

  pane.Keys("C-z");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("Stopped"); })) << pane.Capture();
  EXPECT_EQ(pane.Rows()[2], "hello") << "the program's text stays";
  pane.Keys("'clear; stty -g > stty.stopped' Enter");
  ASSERT_TRUE(WaitFor([&] { return testsupport::FileExists(dir / "stty.stopped"); }));
  ASSERT_TRUE(WaitFor([&] { return pane.Rows()[2] != "hello"; })) << pane.Capture();

  pane.Keys("fg Enter");
  ASSERT_TRUE(WaitFor([&] { return pane.Rows()[2] == "hello"; })) << pane.Capture();
  EXPECT_EQ(pane.Rows()[0], "") << "the whole screen drawn anew\n" << pane.Capture();
  pane.Keys("a");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("97"); })) << pane.Capture();
  EXPECT_EQ(pane.Rows()[0].rfind("97", 0), 0u) << "Ctrl-Z was no key: " << pane.Rows()[0];
  pane.Keys("'stty -g > stty.end' Enter");
  ASSERT_TRUE(WaitFor([&] { return testsupport::FileExists(dir / "stty.end"); }));
  // bash keeps its line editor's mode only while it reads a line.
  pane.Keys("'stty -a | grep -c -- \" icanon.* echo \" > stty.check' Enter");
  ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFile(dir / "stty.check") != ""; }));
  EXPECT_EQ(testsupport::ReadFile(dir / "stty.check"), "1\n") << "cooked mode with echo";
  EXPECT_EQ(testsupport::ReadFile(dir / "stty.end"), testsupport::ReadFile(dir / "stty.stopped"));
}

// Every bell written is sounded: a flood is spread over frames, while the
// program waits for a key and before it exits.
TEST(TmuxShell, EveryBellReachesTheTerminal) {
  REQUIRE_TMUX();
  struct Case {
    const char* name;
    const char* then;
  };
  for (const Case& c : {Case{"at exit", ""}, Case{"during a key wait", " keys 1"}}) {
    TempDir dir;
    testsupport::WriteFile(dir / "bells.bin", std::string(3000, '\a') + "rung");
    Pane pane(dir, 80, 25);
    pane.Start(Quote(kProbe) + " clear file bells.bin" + c.then, {}, true);
    pane.PipeOutput(dir / "out.bin");
    pane.Go();
    if (*c.then != '\0') {
      EXPECT_TRUE(WaitFor([&] {
        return Count(testsupport::ReadFile(dir / "out.bin"), "\a") >= 3000;
      })) << c.name;
      pane.Keys("a");
    }
    ASSERT_EQ(pane.Status(), 0) << c.name;
    SleepMs(200);
    pane.StopPipe();
    EXPECT_EQ(Count(testsupport::ReadFile(dir / "out.bin"), "\a"), 3000u) << c.name;
  }
}

#ifdef USERVIEW
// The browser's + and - act only when another key is already waiting: sent
// together with the next key they step a record each, the next key too.
TEST(TmuxShell, BrowserPlusAndMinusActWithTheNextKeyWaiting) {
  REQUIRE_TMUX();
  TempDir dir;
  std::string users;
  for (int i = 1; i <= 6; ++i) {
    std::string record(694, '\0');
    const std::string name = "User" + std::to_string(i);
    record[0] = static_cast<char>(name.size());
    record.replace(1, name.size(), name);
    users += record;
  }
  testsupport::WriteFile(dir / "users.dat", users);
  Pane pane(dir, 80, 25);
  pane.Start(Quote(USERVIEW));
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("Press A, B or Q"); })) << pane.Capture();
  pane.Keys("b");
  ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas("User Stats - user #"); })) << pane.Capture();
  const std::string shown = pane.Rows()[9];
  const int first = std::atoi(shown.substr(shown.find('#') + 1).c_str());
  const auto at = [&](int number) {
    return WaitFor(
        [&] { return pane.Rows()[9] == "User Stats - user #" + std::to_string(number) + " of 6"; });
  };
  pane.Keys("-l '+]'");
  ASSERT_TRUE(at(first + 2)) << pane.Capture();
  pane.Keys("-l -- '-['");
  ASSERT_TRUE(at(first)) << pane.Capture();
  // Alone, + is not accepted and waits for the next key, which acts alone.
  pane.Keys("-l '+'");
  SleepMs(300);
  pane.Keys("-l ']'");
  ASSERT_TRUE(at(first + 1)) << pane.Capture();
  pane.Keys("q q");
  ASSERT_EQ(pane.Status(), 0);
}

// The menu's Q typed together with more keys: the key wait looks whether
// another key is waiting, which takes nothing, so the program ends with
// Q as its last key and every key after it reaches the shell.
TEST(TmuxShell, KeysTypedWithTheQuittingKeyReachTheShell) {
  REQUIRE_TMUX();
  struct Case {
    const char* program;
    const char* menu;
  };
  const Case cases[] = {{USERVIEW, "Press A, B or Q"}, {CFGVIEW, "Press A-C or Q"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    testsupport::WriteFile(dir / "users.dat", std::string(694, '\0'));
    testsupport::WriteFile(dir / "Config.tg", std::string(8612, '\0'));
    Pane pane(dir, 80, 25);
    pane.Start(Quote(c.program), {}, false, kShellReadsKeys);
    ASSERT_TRUE(WaitFor([&] { return pane.ScreenHas(c.menu); })) << pane.Capture();
    pane.Keys("-l qxyz");
    ASSERT_EQ(pane.Status(), 0) << pane.Capture();
    EXPECT_EQ(testsupport::ReadFile(dir / "shell.keys"), "xyz");
    EXPECT_EQ(pane.SttyAfter(), pane.SttyBefore());
  }
}
#endif

}  // namespace
