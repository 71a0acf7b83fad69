// The programs started without a usable terminal, and on a pseudo-terminal
// the test holds itself, so it can stop reading the program's output and
// type Ctrl-C while the program is stuck.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run.h"

namespace {

using testsupport::TempDir;

enum class Terminal {
  kNone,  // a session of its own with no controlling terminal, stdin /dev/null
  kPty,   // a pseudo-terminal as the controlling terminal, stdin and stdout
};

// A started program: its process, its terminal's other side (kPty), and a
// pipe with its standard error.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, Terminal terminal,
        std::optional<std::string> term, const TempDir& dir, bool no_flush_on_interrupt = false) {
    int err[2];
    if (::pipe(err) != 0) return;
    std::string slave;
    if (terminal == Terminal::kPty) {
      master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
      slave = ::ptsname(master_);
      winsize ws{25, 80, 0, 0};
      ::ioctl(master_, TIOCSWINSZ, &ws);
      if (no_flush_on_interrupt) {
        // Ctrl-C then leaves queued output where it is, so a program blocked
        // on a full terminal stays blocked unless it gives up itself.
        termios t;
        ::tcgetattr(master_, &t);
        t.c_lflag |= NOFLSH;
        ::tcsetattr(master_, TCSANOW, &t);
      }
    }
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir.path()};
    if (term) env.push_back("TERM=" + *term);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      int in =
          terminal == Terminal::kPty ? ::open(slave.c_str(), O_RDWR) : ::open("/dev/null", O_RDWR);
      if (in < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(in, 1);
      ::dup2(err[1], 2);
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (std::string& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(err[1]);
    err_ = err[0];
  }

  ~Child() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (err_ >= 0) ::close(err_);
  }

  // Types on the terminal.
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Bytes the terminal holds for the test to read: the program's output.
  int Pending() {
    int n = 0;
    ::ioctl(master_, FIONREAD, &n);
    return n;
  }

  // The exit code (128 + N after signal N), or -1 when the program has not
  // ended within `timeout_ms`. The terminal's output is not read meanwhile.
  int Wait(int timeout_ms) {
    for (int waited = 0; !exited_ && waited <= timeout_ms; waited += 10) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exited_ ? code_ : -1;
  }

  // Standard error, once the program has ended.
  std::string Err() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(err_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

  // Where in the system the process sleeps (/proc's wchan), or "".
  std::string SleepsIn() const {
    return testsupport::ReadFile("/proc/" + std::to_string(pid_) + "/wchan");
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1, err_ = -1;
  bool exited_ = false;
  int code_ = -1;
};

struct Program {
  const char* name;
  const char* path;
};
const Program kInteractive[] = {
    {"msgshow", MSGSHOW}, {"userview", USERVIEW}, {"cfgview", CFGVIEW}, {"smpack", SMPACK}};

// A program that reads keys, with no terminal to read them from and no batch
// setting, says in one line what is missing and how to run it in batch mode,
// ends with 69 and touches nothing.
TEST(NoTerminal, InteractiveProgramsSayWhatIsMissingAndEndWith69) {
  struct Situation {
    const char* name;
    Terminal terminal;
    std::optional<std::string> term;
    const char* missing;  // in the message
  };
  const Situation situations[] = {
      {"no controlling terminal", Terminal::kNone, "xterm", "no terminal (/dev/tty: "},
      {"TERM=dumb", Terminal::kPty, "dumb", "TERM=dumb"},
      {"TERM empty", Terminal::kPty, "", "TERM is not set"},
      {"TERM unset", Terminal::kPty, std::nullopt, "TERM is not set"},
  };
  for (const Program& p : kInteractive) {
    for (const Situation& s : situations) {
      SCOPED_TRACE(std::string(p.name) + ", " + s.name);
      TempDir dir;
      testsupport::WriteFile(dir / "users.dat", "");
      const auto before = testsupport::DirectoryContents(dir.path());
      Child child(p.path, {"welcome"}, s.terminal, s.term, dir);
      ASSERT_EQ(child.Wait(10000), 69);
      const std::string err = child.Err();
      EXPECT_EQ(err.rfind(std::string(p.name) + ": ", 0), 0u) << err;
      EXPECT_NE(err.find(s.missing), std::string::npos) << err;
      EXPECT_NE(err.find("SYSOPKIT_CONSOLE=headless"), std::string::npos) << err;
      EXPECT_NE(err.find("SYSOPKIT_KEYS"), std::string::npos) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
      EXPECT_EQ(testsupport::DirectoryContents(dir.path()), before);
    }
  }
}

// A program that reads no keys runs on the headless console when there is
// no usable terminal, as a batch job; one that reads keys does not start.
TEST(NoTerminal, OnlyProgramsThatReadKeysNeedATerminal) {
  struct Case {
    const char* name;
    Terminal terminal;
    std::optional<std::string> term;
  };
  const Case cases[] = {
      {"no controlling terminal", Terminal::kNone, "xterm"},
      {"TERM=dumb", Terminal::kPty, "dumb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Child batch(CONSOLE_PROBE, {"nokeys", "write", "done"}, c.terminal, c.term, dir);
    EXPECT_EQ(batch.Wait(10000), 0);
    EXPECT_EQ(batch.Err(), "");
    Child interactive(CONSOLE_PROBE, {"write", "done"}, c.terminal, c.term, dir);
    EXPECT_EQ(interactive.Wait(10000), 69);
  }
}

// Ctrl-C typed while the program waits, whatever it waits for, ends it at
// once with 255, also when the terminal has stopped taking its output.
TEST(PtyCtrlC, EndsEveryKindOfWait) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool blocks_on_output = false;
  };
  const Case cases[] = {
      {"a key wait", {"clear", "write", "ready", "keys", "1"}},
      {"a pause", {"clear", "write", "ready", "delay", "60000"}},
      {"output the terminal does not take", {"clear", "stream", "100000000"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Child child(TERM_PROBE, c.args, Terminal::kPty, "xterm", dir, true);
    // Waiting: nothing more arrives (nobody answers the cursor question, so
    // start-up takes a moment; the stream fills the terminal and blocks).
    int pending = -1;
    for (int waited = 0; waited < 10000 && (pending <= 0 || pending != child.Pending());
         waited += 200) {
      pending = child.Pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_GT(pending, 0);
    ASSERT_EQ(child.Wait(0), -1) << "still waiting";
    if (c.blocks_on_output) {
      // The terminal's buffers fill up; then the program sleeps in its
      // write. (Where the system does not show what a process sleeps in,
      // the case checks a little less.)
      for (int waited = 0; waited < 10000 && child.SleepsIn() != "wait_woken"; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    child.Type("\x03");
    // A few seconds at most; a program still blocked would never end.
    EXPECT_EQ(child.Wait(5000), 255);
  }
}

}  // namespace
