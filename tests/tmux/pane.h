// The tmux side of the end-to-end runs: a private tmux server with one
// pane of a fixed size running a command under sh, looked at through
// capture-pane, the pane's output stream and the terminal mode before and
// after the command.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run.h"

namespace tmuxtest {

using testsupport::TempDir;

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ShResult {
  int code = -1;
  std::string out;
};

inline ShResult Sh(const std::string& command) {
  ShResult r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline bool HaveTmux() { return Sh("command -v tmux >/dev/null").code == 0; }

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline bool WaitFor(const std::function<bool()>& done, int timeout_ms = 10000) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    if (done()) return true;
    SleepMs(20);
  }
  return done();
}

inline std::string RightTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One tmux server with one pane running a command under sh. The command's
// exit status goes to the file "status", the terminal mode (stty -g)
// before and after it to "stty.before" and "stty.after"; the pane then
// stays open until the server is killed.
class Pane {
 public:
  Pane(const TempDir& dir, int columns, int rows) : dir_(dir), columns_(columns), rows_(rows) {
    static int counter = 0;
    name_ = "sysopkit-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    testsupport::WriteFile(dir_ / "tmux.conf", "set -g status off\nset -g history-limit 200\n");
    tmux_ = "env -u TMUX TMUX_TMPDIR=" + Quote(dir_.path()) + " LC_ALL=C.UTF-8 tmux -L " + name_ +
            " -f " + Quote(dir_ / "tmux.conf");
  }
  ~Pane() { Sh(tmux_ + " kill-server"); }

  // Starts `command`; with `hold`, it waits until Go() is called. `after`
  // runs in the shell once the command has ended, on the same terminal.
  void Start(const std::string& command, const std::map<std::string, std::string>& env = {},
             bool hold = false, const std::string& after = "") {
    std::string script = "cd " + Quote(dir_.path()) + "\n";
    script +=
        "unset SYSOPKIT_CONSOLE SYSOPKIT_KEYS SYSOPKIT_SNAPSHOT SYSOPKIT_ATTR SYSOPKIT_ICE "
        "SYSOPKIT_CLOCK\n";
    for (const auto& [k, v] : env) script += "export " + k + "=" + Quote(v) + "\n";
    if (hold) script += "while [ ! -e go ]; do sleep 0.02; done\n";
    // Like an interactive shell, which puts the program in a process group
    // of its own, the script outlives a Ctrl-C that reaches the program.
    // The shell's own messages ("Terminated") go to a file, the command's
    // standard error stays the terminal.
    script += "trap : INT\n";
    script += "exec 2>shell.err\n";
    script += "stty -g > stty.before\n";
    script += "( " + command + "\n) 2>/dev/tty\n";
    script += "rc=$?\nstty -g > stty.after\n" + after +
              "\necho $rc > status.tmp\nmv status.tmp status\nexec sleep 600\n";
    testsupport::WriteFile(dir_ / "run.sh", script);
    ShResult r = Sh(tmux_ + " new-session -d -s t -x " + std::to_string(columns_) + " -y " +
                    std::to_string(rows_) + " " + Quote("sh " + Quote(dir_ / "run.sh")));
    ASSERT_EQ(r.code, 0) << r.out;
  }

  void Go() { testsupport::WriteFile(dir_ / "go", ""); }

  // The pane's output, as the program sent it, goes to `file`.
  void PipeOutput(const std::string& file) {
    ShResult r = Sh(tmux_ + " pipe-pane -O -t t " + Quote("cat > " + Quote(file)));
    ASSERT_EQ(r.code, 0) << r.out;
  }
  void StopPipe() { Sh(tmux_ + " pipe-pane -t t"); }

  std::string Capture(bool escapes = false) {
    return Sh(tmux_ + " capture-pane -p " + (escapes ? "-e " : "") + "-t t").out;
  }
  // Everything the pane holds, its history first.
  std::string History() { return Sh(tmux_ + " capture-pane -p -S - -t t").out; }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows = Lines(Capture());
    for (auto& r : rows) r = RightTrim(r);
    rows.resize(static_cast<std::size_t>(rows_));
    return rows;
  }
  bool ScreenHas(const std::string& text) { return Capture().find(text) != std::string::npos; }

  void Keys(const std::string& keys) { Sh(tmux_ + " send-keys -t t " + keys); }
  void Resize(int columns, int rows) {
    Sh(tmux_ + " resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    rows_ = rows;
    columns_ = columns;
  }

  // 0-based cursor column and row and whether it is visible.
  std::string Cursor() {
    return RightTrim(
        Lines(Sh(tmux_ + " display -p -t t '#{cursor_x},#{cursor_y},#{cursor_flag}'").out)[0]);
  }

  // The exit status, or -1 when the command has not ended in time.
  int Status(int timeout_ms = 15000) {
    std::string path = dir_ / "status";
    if (!WaitFor([&] { return testsupport::FileExists(path); }, timeout_ms)) return -1;
    return std::atoi(testsupport::ReadFile(path).c_str());
  }

  // The terminal mode of the pane right now, as stty -g gives it.
  std::string SttyNow() {
    std::string tty = RightTrim(Lines(Sh(tmux_ + " display -p -t t '#{pane_tty}'").out)[0]);
    return Sh("stty -g -F " + Quote(tty)).out;
  }
  // Writes `bytes` to the pane's terminal as output, as another program would.
  void WriteToTerminal(const std::string& bytes) {
    std::string tty = RightTrim(Lines(Sh(tmux_ + " display -p -t t '#{pane_tty}'").out)[0]);
    testsupport::WriteFile(tty, bytes);
  }

  std::string SttyBefore() { return testsupport::ReadFile(dir_ / "stty.before"); }
  std::string SttyAfter() { return testsupport::ReadFile(dir_ / "stty.after"); }

 private:
  const TempDir& dir_;
  int columns_, rows_;
  std::string name_, tmux_;
};

// A cell of capture-pane -e output: the glyph and the SGR colours in force.
struct ShownCell {
  std::string glyph;
  int fg = 39, bg = 49;
  bool blink = false;
};

inline std::vector<std::vector<ShownCell>> ParseEscapes(const std::string& capture) {
  std::vector<std::vector<ShownCell>> rows;
  ShownCell pen;
  for (const std::string& line : Lines(capture)) {
    std::vector<ShownCell>& row = rows.emplace_back();
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t end = line.find('m', i);
        std::string params = line.substr(i + 2, end - i - 2);
        std::size_t start = 0;
        while (start <= params.size()) {
          std::size_t semi = params.find(';', start);
          if (semi == std::string::npos) semi = params.size();
          int p = semi > start ? std::stoi(params.substr(start, semi - start)) : 0;
          if (p == 0) {
            pen = ShownCell{};
          } else if (p == 5) {
            pen.blink = true;
          } else if (p == 25) {
            pen.blink = false;
          } else if ((p >= 30 && p <= 39) || (p >= 90 && p <= 97)) {
            pen.fg = p;
          } else if ((p >= 40 && p <= 49) || (p >= 100 && p <= 107)) {
            pen.bg = p;
          }
          start = semi + 1;
        }
        i = end + 1;
        continue;
      }
      auto b = static_cast<unsigned char>(line[i]);
      std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      ShownCell cell = pen;
      cell.glyph = line.substr(i, n);
      row.push_back(cell);
      i += n;
    }
  }
  return rows;
}

#define REQUIRE_TMUX() \
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed"

}  // namespace tmuxtest
