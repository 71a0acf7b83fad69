// The console facade, output and keys: the program-wide screen model and
// keyboard buffer, kept in step with the backend, and Ctrl-Break acted on at
// the next write or key read.
#include "console/console.h"

#include "console/backend.h"
#include "console/facade_state.h"

namespace console {

namespace facade {

FacadeState g_console;
// A volatile sig_atomic_t can be set from a signal handler and read by the main flow without a
// torn value.
volatile sig_atomic_t g_break = 0;
void (*volatile g_cleanup)() = nullptr;

// Live is asked once and cached, sparing a virtual call on each write. A break typed ahead is only
// recorded here; the next write or key read acts on it.
void UseBackend(std::unique_ptr<Backend> backend) {
  g_console.backend = std::move(backend);
  g_console.live = g_console.backend->Live();
  if (g_console.backend->Start(g_console.screen, g_console.keys) == Backend::Wait::kBreak)
    g_break = 1;
}

// Falls back to the headless backend on first use, so key waits and delays never meet a null
// pointer.
Backend& TheBackend() {
  if (!g_console.backend) UseBackend(MakeHeadlessBackend());
  return *g_console.backend;
}

// Resets screen, keys and break flag but keeps the current backend.
void ResetOutput() {
  // Copied from a fresh screen rather than rebuilt: the copy reuses the
  // cells' storage, so a restart costs no allocation.
  static const Screen* const kFresh = new Screen;
  g_console.screen = *kFresh;
  g_console.keys.clear();
  g_break = 0;
}

namespace {

void AfterOutput() {
  if (g_console.live) g_console.backend->AfterOutput(g_console.screen);
}

// The flag is cleared first, so a break already being handled is not acted on again if an exit
// hook throws. The text goes straight to the model, past the break check.
[[noreturn]] void ActOnBreak() {
  g_break = 0;
  g_console.keys.clear();
  g_console.screen.Write("^C\r\n");
  Exit(255);
}

inline void CheckBreak() {
  if (g_break) ActOnBreak();
}

}  // namespace
}  // namespace facade

using facade::AfterOutput;
using facade::CheckBreak;
using facade::g_console;
using facade::TheBackend;

Screen& ScreenModel() { return g_console.screen; }

bool BreakPending() { return facade::g_break != 0; }

void Write(std::uint8_t c) {
  CheckBreak();
  g_console.screen.Write(c);
  AfterOutput();
}

void Write(std::string_view text) {
  CheckBreak();
  g_console.screen.Write(text);
  AfterOutput();
}

void WriteRun(std::span<const std::uint8_t> bytes) {
  CheckBreak();
  g_console.screen.Write(bytes.data(), bytes.size());
  AfterOutput();
}

void WriteLine(std::string_view text) {
  CheckBreak();
  g_console.screen.Write(text);
  g_console.screen.Write("\r\n");
  AfterOutput();
}

void ClearScreen() {
  CheckBreak();
  g_console.screen.Clear();
  AfterOutput();
}

void ClearToEndOfRow() {
  CheckBreak();
  g_console.screen.ClearToEndOfRow();
  AfterOutput();
}

// These setters neither check for a break nor notify the backend; their effect is handed on with
// the next output.
void MoveTo(int column, int row) { g_console.screen.MoveTo(column, row); }
int CursorColumn() { return g_console.screen.column(); }
int CursorRow() { return g_console.screen.row(); }
std::uint8_t TextAttr() { return g_console.screen.attr(); }
void SetTextAttr(std::uint8_t attr) { g_console.screen.set_attr(attr); }
void SetForeground(std::uint8_t colour) { g_console.screen.SetForeground(colour); }
void SetBackground(std::uint8_t colour) { g_console.screen.SetBackground(colour); }

// Polls only when the buffer is empty. Input seen but not yet taken also counts as a key, so true
// can be returned with the buffer still empty.
bool KeyPressed() {
  CheckBreak();
  if (g_console.keys.empty() && g_console.live) {
    g_console.backend->PollKeys(g_console.screen, g_console.keys);
    CheckBreak();
    if (g_console.keys.empty()) return g_console.backend->InputWaiting();
  }
  return !g_console.keys.empty();
}

void WaitForKey() {
  CheckBreak();
  if (g_console.keys.empty()) TheBackend().PollKeys(g_console.screen, g_console.keys);
  // A kAgain wake-up leaves the buffer empty and simply loops; kBreak sets the flag, and the check
  // below then leaves for good.
  while (g_console.keys.empty()) {
    if (TheBackend().WaitForKeys(g_console.screen, g_console.keys) == Backend::Wait::kBreak)
      facade::g_break = 1;
    CheckBreak();
  }
  // A break that arrived along with a key wins over it.
  CheckBreak();
}

std::uint8_t ReadKey() {
  WaitForKey();
  // The wait guarantees a front element. An extended key takes two calls: the first returns 0, the
  // second its code.
  std::uint8_t k = g_console.keys.front();
  g_console.keys.pop_front();
  return k;
}

void Delay(int ms) {
  CheckBreak();
  TheBackend().Sleep(g_console.screen, ms);
  // Acts on a break that came during the sleep before the caller goes on.
  CheckBreak();
}

}  // namespace console
