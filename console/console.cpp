// The console facade, output and keys: the program-wide screen model and
// keyboard buffer, kept in step with the backend, and Ctrl-Break acted on at
// the next write or key read.
#include "console/console.h"

#include "console/backend.h"
#include "console/facade_state.h"

namespace console {

namespace facade {

Screen g_screen;
KeyQueue g_keys;
std::unique_ptr<Backend> g_backend;
volatile sig_atomic_t g_break = 0;

namespace {
bool g_live = false;  // the backend wants AfterOutput and PollKeys calls
}  // namespace

void UseBackend(std::unique_ptr<Backend> backend) {
  g_backend = std::move(backend);
  g_live = g_backend->Live();
  if (g_backend->Start(g_screen, g_keys) == Backend::Wait::kBreak) g_break = 1;
}

Backend& TheBackend() {
  if (!g_backend) UseBackend(MakeHeadlessBackend());
  return *g_backend;
}

void ResetOutput() {
  // Copied from a fresh screen rather than rebuilt: the copy reuses the
  // cells' storage, so a restart costs no allocation.
  static const Screen* const kFresh = new Screen;
  g_screen = *kFresh;
  g_keys.clear();
  g_break = 0;
}

namespace {

void AfterOutput() {
  if (g_live) g_backend->AfterOutput(g_screen);
}

[[noreturn]] void ActOnBreak() {
  g_break = 0;
  g_keys.clear();
  g_screen.Write("^C\r\n");
  Exit(255);
}

inline void CheckBreak() {
  if (g_break) ActOnBreak();
}

}  // namespace
}  // namespace facade

using facade::AfterOutput;
using facade::CheckBreak;
using facade::g_backend;
using facade::g_keys;
using facade::g_screen;
using facade::TheBackend;

Screen& ScreenModel() { return g_screen; }

bool BreakPending() { return facade::g_break != 0; }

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
  if (g_keys.empty() && facade::g_live) {
    g_backend->PollKeys(g_screen, g_keys);
    CheckBreak();
  }
  return !g_keys.empty();
}

void WaitForKey() {
  CheckBreak();
  if (g_keys.empty()) TheBackend().PollKeys(g_screen, g_keys);
  while (g_keys.empty()) {
    if (TheBackend().WaitForKeys(g_screen, g_keys) == Backend::Wait::kBreak) facade::g_break = 1;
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

void Delay(int ms) {
  CheckBreak();
  TheBackend().Sleep(g_screen, ms);
  CheckBreak();
}

}  // namespace console
