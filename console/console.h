// The console layer every program reaches the screen, keyboard, clock and
// process through: one PC text screen, one keyboard buffer, the failure
// convention and Ctrl-Break. All state is program-wide, as in the programs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace console {

class Backend;

// Whether the program reads keys. One that does cannot run without a
// terminal unless the headless backend is asked for (with its key script);
// one that does not runs headless when no terminal is there.
enum class KeyUse { kNeedsKeys, kNoKeys };

// The exit code when a program that needs keys finds no usable terminal and
// no batch setting (a line on standard error says what is missing).
inline constexpr int kNoTerminalExitCode = 69;
// The exit code when such a program finds standard output a pipe or FIFO and
// no SYSOPKIT_CONSOLE setting: its screen is drawn on the terminal, never on
// standard output, and it leaves the terminal to whatever reads the pipe.
inline constexpr int kPipedOutputExitCode = 64;

// Picks the backend (settings in the README), installs the signal handlers
// and takes the command line. Call once, first thing in main().
void Init(int argc, char** argv, KeyUse keys = KeyUse::kNeedsKeys);
// For a command that has no screen and reads no keys (sysopkit): the
// headless backend without a key script or snapshots, whatever the
// settings say, and the signal handlers, so that every way out (Ctrl-C as
// Ctrl-Break, SIGTERM, SIGHUP) runs the exit cleanup. A failure is then the
// plain line on standard error and its exit code.
void InitWithoutScreen(int argc, char** argv);

// --- Output ---------------------------------------------------------------
void Write(std::uint8_t c);
void Write(std::string_view text);
void WriteLine(std::string_view text = {});  // text, then 13 and 10
// Writes the bytes as Write would one by one, with one check for Ctrl-Break
// and one frame decision for the run: the display loop's fast path.
void WriteRun(std::span<const std::uint8_t> bytes);
void ClearScreen();
void ClearToEndOfRow();
void MoveTo(int column, int row);
int CursorColumn();
int CursorRow();
std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attr);
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);

// --- Keyboard ---------------------------------------------------------------
// True while a key code is waiting (the second code of an extended key too).
// Takes nothing.
bool KeyPressed();
// Waits for one key code and takes it; an extended key is 0 then its code.
std::uint8_t ReadKey();
// Waits until a key code is waiting, without taking it.
void WaitForKey();
// Reads a line typed at the keyboard: printable characters echoed, at most
// 126; Backspace or Ctrl-S erases one, Esc or Ctrl-A the whole line; other
// control characters are ignored; the second code of an extended key is a
// typed character; Enter ends the line and moves to column 1 of the next row.
std::string ReadLine();

// Waits `ms` milliseconds (skipped by the headless backend).
void Delay(int ms);

// --- Process ----------------------------------------------------------------
// Command-line parameters, split at blanks and control characters, 1-based.
int ParamCount();
std::string ParamStr(int index);
// The environment in its real order: count, and "name=value" at 1-based index.
int EnvCount();
std::string EnvStr(int index);

// --- Ending -----------------------------------------------------------------
// Writes "Runtime error N at PLACE." and a line end on the screen and exits
// with N. When standard error is not the screen it also gets one plain
// line: the program, what it was doing, the file's full path, the error in
// words and its number. PLACE is "OP NAME" (the operation, then the file)
// or, without a blank, what failed.
[[noreturn]] void RunError(int code, std::string_view place);
// RunError(code, op + " " + name) when code is not 0. Inline, as it is
// called after every file call and nearly always passes.
[[noreturn]] void CheckFailed(int code, std::string_view op, std::string_view name);
inline void Check(int code, std::string_view op, std::string_view name) {
  if (code != 0) CheckFailed(code, op, name);
}
// As CheckFailed, with `why` (escaped, see files/errors.h) in place of the
// error's words on standard error: a cause more precise than the number
// ("/srv/bbs/shortmsg.bak already exists"). The screen's line is the same.
[[noreturn]] void FailedBecause(int code, std::string_view op, std::string_view name,
                                std::string_view why);
// Only the plain line on standard error, for a failure the program reports
// on the screen in its own words and then ends with its own exit code.
void ReportFailure(int code, std::string_view op, std::string_view name);
// "PROG: LINE" on standard error when it is not the screen: a command line
// that cannot run, which the screen answers with the usage.
void ReportUsage(std::string_view line);
// Ends the program: last frame drawn, terminal restored and handed back to
// the shell on a fresh line below what the program drew.
[[noreturn]] void Exit(int code);

// Ctrl-Break (Ctrl-C, or the key script's {break}) is pending: the next
// console write or key read empties the keyboard buffer, writes "^C" and a
// line end, and exits with 255. Loops that wait outside the console look
// at this to end as promptly. Async-signal-safe; layers below the console
// (the file layer's waits) poll it to give up at once.
bool BreakPending();

// One line on standard error, "PROG: " before it, saying what the program
// did of its own accord (a file an interrupted run left, removed). When
// standard error is the terminal the screen is drawn on, the line waits
// until the terminal is handed back at exit. The file layer's notices come
// here from Init on.
void Notice(std::string_view line);

// A function run on every way out of the program (Exit, runtime errors,
// Ctrl-Break and the terminating signals), before the process ends. It must
// be async-signal-safe. One slot; the file layer's RemoveTemporaries.
void SetExitCleanup(void (*cleanup)());

// The screen model, for code that inspects it (tests, renderers).
Screen& ScreenModel();

// --- In-process runs (fuzz targets) ---------------------------------------
// Starts the console afresh on the headless backend with `keys` as the key
// script: a blank screen, an empty keyboard buffer, no Ctrl-Break pending.
void InitHeadless(std::string_view keys);
// When set, Exit (and so RunError and Ctrl-Break) calls the hook instead of
// ending the process; the hook must not return (it may throw). The backend
// is stopped first as usual.
using ExitHook = void (*)(int code);
void SetExitHook(ExitHook hook);

// --- Rendering into a canvas -----------------------------------------------
// Starts the console afresh on `backend` with a screen of `rows` rows that
// grows downward when `grows` (console::Screen): a blank screen, an empty
// keyboard buffer, no Ctrl-Break pending. No signal handlers are installed
// and the command line is left as it is.
void StartOn(std::unique_ptr<Backend> backend, int rows, bool grows);

}  // namespace console
