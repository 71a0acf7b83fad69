// The console facade: program-wide screen, keyboard buffer and backend, the
// failure convention, Ctrl-Break and the process interface.
#include "console/console.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "console/backend.h"
#include "console/settings.h"

extern char** environ;

namespace console {
namespace {

Screen g_screen;
KeyQueue g_keys;
std::unique_ptr<Backend> g_backend;
bool g_live = false;  // the backend wants AfterOutput and PollKeys calls
std::vector<std::string> g_params;
volatile sig_atomic_t g_break = 0;
bool g_stopped = false;
ExitHook g_exit_hook = nullptr;

void OnInterrupt(int) { g_break = 1; }

void OnTerminate(int sig) {
  if (g_backend) g_backend->EmergencyRestore();
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallSignals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking key read wakes up for Ctrl-C
  sigaction(SIGINT, &sa, nullptr);
  sa.sa_handler = OnTerminate;
  sa.sa_flags = static_cast<int>(SA_RESETHAND);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGQUIT, &sa, nullptr);
}

void SplitParams(int argc, char** argv) {
  g_params.clear();
  for (int i = 1; i < argc; ++i) {
    std::string piece;
    for (const char* p = argv[i]; *p; ++p) {
      if (static_cast<unsigned char>(*p) <= 32) {
        if (!piece.empty()) g_params.push_back(std::move(piece));
        piece.clear();
      } else {
        piece += *p;
      }
    }
    if (!piece.empty()) g_params.push_back(std::move(piece));
  }
}

void UseBackend(std::unique_ptr<Backend> backend) {
  g_backend = std::move(backend);
  g_live = g_backend->Live();
  g_backend->Start(g_screen, g_keys);
}

Backend& TheBackend() {
  // Used before Init (unit tests of program code): headless.
  if (!g_backend) UseBackend(MakeHeadlessBackend());
  return *g_backend;
}

void AfterOutput() {
  if (g_live) g_backend->AfterOutput(g_screen);
}

[[noreturn]] void ActOnBreak();

// Ctrl-Break is acted on at the next console write or key read.
inline void CheckBreak() {
  if (g_break) ActOnBreak();
}

void ActOnBreak() {
  g_break = 0;
  g_keys.clear();
  g_screen.Write("^C\r\n");
  Exit(255);
}

}  // namespace

void Init(int argc, char** argv) {
  SplitParams(argc, argv);
  const Settings& s = GetSettings();
  std::unique_ptr<Backend> backend;
  if (s.console != ConsoleKind::kHeadless) backend = MakeTerminalBackend();
  if (!backend) backend = MakeHeadlessBackend();
  InstallSignals();
  UseBackend(std::move(backend));
}

Screen& ScreenModel() { return g_screen; }

void InitHeadless(std::string_view keys) {
  g_screen = Screen();
  g_keys.clear();
  g_break = 0;
  g_stopped = false;
  g_params.clear();
  UseBackend(MakeHeadlessBackend(keys));
}

void SetExitHook(ExitHook hook) { g_exit_hook = hook; }

void RaiseBreak() { g_break = 1; }

void Write(std::uint8_t c) {
  CheckBreak();
  g_screen.Write(c);
  AfterOutput();
}

void Write(std::string_view text) {
  CheckBreak();
  g_screen.Write(text);
  AfterOutput();
}

void WriteRun(std::span<const std::uint8_t> bytes) {
  CheckBreak();
  g_screen.Write(bytes.data(), bytes.size());
  AfterOutput();
}

void WriteLine(std::string_view text) {
  CheckBreak();
  g_screen.Write(text);
  g_screen.Write("\r\n");
  AfterOutput();
}

void ClearScreen() {
  CheckBreak();
  g_screen.Clear();
  AfterOutput();
}

void ClearToEndOfRow() {
  CheckBreak();
  g_screen.ClearToEndOfRow();
  AfterOutput();
}

void MoveTo(int column, int row) { g_screen.MoveTo(column, row); }
int CursorColumn() { return g_screen.column(); }
int CursorRow() { return g_screen.row(); }
std::uint8_t TextAttr() { return g_screen.attr(); }
void SetTextAttr(std::uint8_t attr) { g_screen.set_attr(attr); }
void SetForeground(std::uint8_t colour) { g_screen.SetForeground(colour); }
void SetBackground(std::uint8_t colour) { g_screen.SetBackground(colour); }

bool KeyPressed() {
  CheckBreak();
  if (g_keys.empty() && g_live) {
    g_backend->PollKeys(g_screen, g_keys);
    CheckBreak();
  }
  return !g_keys.empty();
}

void WaitForKey() {
  CheckBreak();
  if (g_keys.empty()) TheBackend().PollKeys(g_screen, g_keys);
  while (g_keys.empty()) {
    if (!TheBackend().WaitForKeys(g_screen, g_keys)) g_break = 1;
    CheckBreak();
  }
  CheckBreak();
}

std::uint8_t ReadKey() {
  WaitForKey();
  std::uint8_t k = g_keys.front();
  g_keys.pop_front();
  return k;
}

std::string ReadLine() {
  constexpr std::size_t kMaxLength = 126;
  std::string line;
  auto erase_one = [&] {
    line.pop_back();
    if (CursorColumn() == 1) {
      // The character wrapped the cursor to this row; it sits in the last
      // column of the row above, where a backspace cannot reach.
      const int row = CursorRow() - 1;
      MoveTo(kColumns, row);
      Write(' ');
      MoveTo(kColumns, row);
    } else {
      Write("\b \b");
    }
  };
  for (;;) {
    std::uint8_t k = ReadKey();
    bool extended = false;
    if (k == 0) {
      k = ReadKey();
      extended = true;
    }
    if (!extended && k == 13) break;
    if (!extended && (k == 8 || k == 19)) {
      if (!line.empty()) erase_one();
    } else if (!extended && (k == 27 || k == 1)) {
      while (!line.empty()) erase_one();
    } else if (extended || (k >= 32 && k != 127)) {
      if (line.size() < kMaxLength) {
        line += static_cast<char>(k);
        Write(k);
      }
    }
  }
  WriteLine();
  return line;
}

void Delay(int ms) {
  CheckBreak();
  TheBackend().Sleep(g_screen, ms);
  CheckBreak();
}

int ParamCount() { return static_cast<int>(g_params.size()); }

std::string ParamStr(int index) {
  if (index < 1 || index > ParamCount()) return {};
  return g_params[static_cast<std::size_t>(index - 1)];
}

int EnvCount() {
  int n = 0;
  while (environ && environ[n]) ++n;
  return n;
}

std::string EnvStr(int index) {
  if (index < 1 || index > EnvCount()) return {};
  return environ[index - 1];
}

void RunError(int code, std::string_view place) {
  std::string line = "Runtime error " + std::to_string(code) + " at ";
  line += place;
  line += ".";
  g_screen.Write(line);
  g_screen.Write("\r\n");
  if (!TheBackend().StderrIsScreen()) {
    line += '\n';
    ssize_t ignored = ::write(2, line.data(), line.size());
    (void)ignored;
  }
  Exit(code);
}

void Check(int code, std::string_view op, std::string_view name) {
  if (code == 0) return;
  std::string place(op);
  place += ' ';
  place += name;
  RunError(code, place);
}

void Exit(int code) {
  if (!g_stopped) {
    g_stopped = true;
    TheBackend().Stop(g_screen);
  }
  if (g_exit_hook) g_exit_hook(code);
  std::fflush(nullptr);
  std::exit(code);
}

void StartOn(std::unique_ptr<Backend> backend, int rows, bool grows) {
  g_screen = Screen(rows, grows);
  g_keys.clear();
  g_break = 0;
  g_stopped = false;
  UseBackend(std::move(backend));
}

}  // namespace console
