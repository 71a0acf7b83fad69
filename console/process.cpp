// The console facade, the process side: start-up (backend, signals,
// parameters), the environment, and every way the program ends
// (exit, failure, Ctrl-Break, signals, job control).
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "console/facade_state.h"
#include "console/settings.h"
#include "console/tty.h"
#include "files/errors.h"
#include "files/leftovers.h"

extern char** environ;

namespace console {
namespace {

using facade::g_cleanup;
using facade::g_console;
using facade::TheBackend;

// --- Signals ----------------------------------------------------------------

void OnInterrupt(int) { facade::g_break = 1; }

void OnTerminate(int sig) {
  if (g_cleanup) g_cleanup();
  if (Backend* b = g_console.backend.get()) b->EmergencyRestore();
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnContinue(int) {
  const int saved = errno;
  if (Backend* b = g_console.backend.get()) b->Resume();
  errno = saved;
}

void OnStop(int sig) {
  const int saved = errno;
  Backend* b = g_console.backend.get();
  if (b) b->Suspend();
  // Stop the way the default action would, then come back here once
  // continued; the handler stays for the next stop.
  struct sigaction mine {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, &mine);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sigaction(sig, &mine, nullptr);
  if (b) b->Resume();
  errno = saved;
}

// Installs `handler` for `sig` unless the signal was ignored when the
// program started: nohup, and the background jobs of a shell without job
// control, ignore signals on purpose, and that choice is kept.
void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void InstallSignals() {
  // No SA_RESTART: a blocked key read or write wakes up for Ctrl-C.
  Handle(SIGINT, OnInterrupt, 0);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT})
    Handle(sig, OnTerminate, static_cast<int>(SA_RESETHAND));
  // File reads elsewhere never see EINTR for a stop; a key wait wakes up
  // anyway (poll is never restarted) and draws the screen again.
  Handle(SIGTSTP, OnStop, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  // A closed pipe or terminal is a failed write (EPIPE), never the end of
  // the program with the terminal left raw. SIGTTIN and SIGTTOU keep their
  // default: a background job stops when it reaches for the terminal, and
  // goes on when brought to the foreground.
  signal(SIGPIPE, SIG_IGN);
}

// --- Parameters ---------------------------------------------------------------

void SplitParams(int argc, char** argv) {
  g_console.params.clear();
  for (int i = 1; i < argc; ++i) {
    std::string piece;
    for (const char* p = argv[i]; *p; ++p) {
      if (static_cast<unsigned char>(*p) <= 32) {
        if (!piece.empty()) g_console.params.push_back(std::move(piece));
        piece.clear();
      } else {
        piece += *p;
      }
    }
    if (!piece.empty()) g_console.params.push_back(std::move(piece));
  }
}

std::string BaseName(const char* path) {
  std::string s = path ? path : "";
  std::size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

const std::string& ProgramName() {
  if (g_console.program_name.empty()) g_console.program_name = program_invocation_short_name;
  return g_console.program_name;
}

void WriteStderr(const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(2, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR && !facade::g_break) continue;
    if (n <= 0) return;  // a closed pipe or full disk: the screen line stays
    done += static_cast<std::size_t>(n);
  }
}

// Notices kept for the end of the run, as standard error is the screen.
std::vector<std::string> g_notices;

// --- Failures -----------------------------------------------------------------

// The plain line for standard error, when it is not the screen that shows
// the runtime error already.
void ReportOnStderr(int code, std::string_view op, std::string_view name, std::string_view why) {
  if (TheBackend().StderrIsScreen()) return;
  WriteStderr(files::FailureLine(ProgramName(), op, name, code, why));
}

[[noreturn]] void Fail(int code, std::string_view op, std::string_view name, std::string_view place,
                       std::string_view why = {}) {
  std::string line = "Runtime error " + std::to_string(code) + " at ";
  line += place;
  line += ".";
  g_console.screen.Write(line);
  g_console.screen.Write("\r\n");
  ReportOnStderr(code, op, name, why);
  Exit(code);
}

}  // namespace

void Init(int argc, char** argv, KeyUse keys) {
  SplitParams(argc, argv);
  if (argc > 0) g_console.program_name = BaseName(argv[0]);
  const Settings& s = GetSettings();
  std::unique_ptr<Backend> backend;
  // Output piped to another program (`msgshow x | less`): the screen is not
  // text for it, and two programs sharing the keyboard would fight over the
  // terminal's mode. The terminal is left alone; a program that only writes
  // files does its job headless.
  const bool piped = s.console == ConsoleKind::kAuto && StandardOutputIsPipe();
  if (piped && keys == KeyUse::kNeedsKeys) {
    WriteStderr(files::PrintableName(ProgramName()) +
                ": draws its screen on the terminal, not on the pipe that is standard output; "
                "for text on standard output use msgrender (msgrender FILE | less -R)\n");
    std::exit(kPipedOutputExitCode);
  }
  if (s.console != ConsoleKind::kHeadless && !piped) {
    std::string missing;
    backend = MakeTerminalBackend(&facade::g_break, &missing);
    if (!backend && keys == KeyUse::kNeedsKeys) {
      WriteStderr(files::PrintableName(ProgramName()) + ": " + missing +
                  "; to run without a terminal, set SYSOPKIT_CONSOLE=headless and give the keys in "
                  "SYSOPKIT_KEYS\n");
      std::exit(kNoTerminalExitCode);
    }
  }
  if (!backend) backend = MakeHeadlessBackend();
  InstallSignals();
  files::SetNotice(Notice);
  facade::UseBackend(std::move(backend));
}

void InitWithoutScreen(int argc, char** argv) {
  SplitParams(argc, argv);
  if (argc > 0) g_console.program_name = BaseName(argv[0]);
  InstallSignals();
  files::SetNotice(Notice);
  facade::UseBackend(MakeHeadlessBackend(std::string_view{}));
}

void InitHeadless(std::string_view keys) {
  facade::ResetOutput();
  g_console.stopped = false;
  g_console.params.clear();
  facade::UseBackend(MakeHeadlessBackend(keys));
}

void SetExitHook(ExitHook hook) { g_console.exit_hook = hook; }

void Notice(std::string_view line) {
  std::string text = files::PrintableName(ProgramName()) + ": ";
  text += line;
  text += '\n';
  if (g_console.backend && !g_console.stopped && TheBackend().StderrIsScreen()) {
    g_notices.push_back(std::move(text));
    return;
  }
  WriteStderr(text);
}
void SetExitCleanup(void (*cleanup)()) { g_cleanup = cleanup; }

int ParamCount() { return static_cast<int>(g_console.params.size()); }

std::string ParamStr(int index) {
  if (index < 1 || index > ParamCount()) return {};
  return g_console.params[static_cast<std::size_t>(index - 1)];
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
  // "OP NAME" as the programs write it; a place without a blank names no file.
  std::size_t blank = place.find(' ');
  if (blank == std::string_view::npos) Fail(code, place, {}, place);
  Fail(code, place.substr(0, blank), place.substr(blank + 1), place);
}

void CheckFailed(int code, std::string_view op, std::string_view name) {
  FailedBecause(code, op, name, {});
}

void FailedBecause(int code, std::string_view op, std::string_view name, std::string_view why) {
  // A wait given up for Ctrl-Break, or any failure while one is pending,
  // ends as Ctrl-Break, which the next console write acts on.
  if (BreakPending()) Write(std::string_view{});
  std::string place(op);
  place += ' ';
  place += name;
  Fail(code, op, name, place, why);
}

void ReportFailure(int code, std::string_view op, std::string_view name) {
  ReportOnStderr(code, op, name, {});
}

void ReportUsage(std::string_view line) {
  if (TheBackend().StderrIsScreen()) return;
  WriteStderr(files::PrintableName(ProgramName()) + ": " + std::string(line) + "\n");
}

void Exit(int code) {
  if (g_cleanup) g_cleanup();
  if (!g_console.stopped) {
    g_console.stopped = true;
    TheBackend().Stop(g_console.screen);
  }
  for (const std::string& line : g_notices) WriteStderr(line);
  g_notices.clear();
  if (g_console.exit_hook) g_console.exit_hook(code);
  std::fflush(nullptr);
  std::exit(code);
}

void StartOn(std::unique_ptr<Backend> backend, int rows, bool grows) {
  facade::ResetOutput();
  g_console.screen = Screen(rows, grows);
  g_console.stopped = false;
  facade::UseBackend(std::move(backend));
}

}  // namespace console
