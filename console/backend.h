// The interface between the console layer and whatever shows the screen and
// supplies keys: the user's terminal, or the headless backend for tests and
// batch jobs. Backends are the only code that talks to the outside world.
#pragma once

#include <memory>
#include <string_view>

#include "console/keyqueue.h"
#include "console/screen.h"

namespace console {

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once before the program's first output. May set the screen's
  // cursor (e.g. the terminal's cursor row) and attribute, and queue keys
  // that were typed ahead.
  virtual void Start(Screen& screen, KeyQueue& keys) = 0;

  // Called after output to the model. Cheap; the backend may draw a frame
  // when one is due.
  virtual void AfterOutput(Screen& screen) = 0;

  // Non-blocking: moves any keys that have arrived into `keys`. Called after
  // every character of a display, so it must be cheap on average.
  virtual void PollKeys(Screen& screen, KeyQueue& keys) = 0;

  // Blocks until at least one key is in `keys` (or Ctrl-Break is noticed).
  // Draws everything first. Returns false when no key can ever come (the
  // headless script ran out); the console then ends as after Ctrl-Break.
  virtual bool WaitForKeys(Screen& screen, KeyQueue& keys) = 0;

  // Waits `ms` milliseconds with the screen drawn. Headless skips the wait.
  virtual void Sleep(Screen& screen, int ms) = 0;

  // Called once at exit, whichever way the program ends: draw the last
  // frame, restore the terminal, write snapshots.
  virtual void Stop(Screen& screen) = 0;

  // The program ended through a signal: restore the terminal using only
  // async-signal-safe calls. Default: nothing to restore.
  virtual void EmergencyRestore() {}

  // False when AfterOutput and PollKeys do nothing, so the console can skip
  // the calls on its per-character path.
  virtual bool Live() const { return true; }

  // True when standard error is the same terminal the screen is drawn on, so
  // a failure line on standard error would be shown twice.
  virtual bool StderrIsScreen() const { return false; }
};

// Backend factories. The terminal backend returns null when no terminal can
// be opened.
std::unique_ptr<Backend> MakeHeadlessBackend();
// A headless backend with its own key script and no snapshots.
std::unique_ptr<Backend> MakeHeadlessBackend(std::string_view keys);
std::unique_ptr<Backend> MakeTerminalBackend();

}  // namespace console
