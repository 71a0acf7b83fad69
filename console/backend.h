// The interface between the console layer and whatever shows the screen and
// supplies keys: the user's terminal, or the headless backend for tests and
// batch jobs. Backends are the only code that talks to the outside world.
#pragma once

#include <signal.h>

#include <memory>
#include <string>
#include <string_view>

#include "console/keyqueue.h"
#include "console/screen.h"

namespace console {

class Backend {
 public:
  virtual ~Backend() = default;

  // What a wait for keys ended with.
  enum class Wait {
    kKeys,   // at least one key is in the buffer
    kAgain,  // woke up without a key (a signal, a time limit): call again
    kBreak,  // Ctrl-Break: typed in the key script, or no key can ever come
  };

  // Called once before the program's first output. May set the screen's
  // cursor (e.g. the terminal's cursor row) and attribute, and queue keys
  // that were typed ahead. kBreak when Ctrl-Break was typed ahead too.
  virtual Wait Start(Screen& screen, KeyQueue& keys) = 0;

  // Called after output to the model. Cheap; the backend may draw a frame
  // when one is due.
  virtual void AfterOutput(Screen& screen) = 0;

  // Non-blocking: looks whether a key has arrived, taking from the input no
  // more than a key a read had begun (InputWaiting then tells). Called after
  // every character of a display, so it must be cheap on average.
  virtual void PollKeys(Screen& screen, KeyQueue& keys) = 0;

  // True when the last look saw input that `keys` does not hold yet: it
  // stays where it is until a key read takes it, so what the program never
  // reads is left for the shell. Default: no input beside `keys`.
  virtual bool InputWaiting() const { return false; }

  // Blocks until at least one key is in `keys`, or something else needs
  // the console's attention. Draws everything first.
  virtual Wait WaitForKeys(Screen& screen, KeyQueue& keys) = 0;

  // Waits `ms` milliseconds with the screen drawn. Headless skips the wait.
  virtual void Sleep(Screen& screen, int ms) = 0;

  // Called once at exit, whichever way the program ends: draw the last
  // frame, restore the terminal, write snapshots.
  virtual void Stop(Screen& screen) = 0;

  // The program ended through a signal: restore the terminal using only
  // async-signal-safe calls. Default: nothing to restore.
  virtual void EmergencyRestore() {}

  // Job control, from the SIGTSTP handler (async-signal-safe calls only):
  // Suspend leaves the terminal as at exit just before the process stops;
  // Resume, once it runs again, takes the terminal back and has the whole
  // screen drawn again at the next frame. Default: nothing to do.
  virtual void Suspend() {}
  virtual void Resume() {}

  // False when AfterOutput and PollKeys do nothing, so the console can skip
  // the calls on its per-character path.
  virtual bool Live() const { return true; }

  // True when standard error is the same terminal the screen is drawn on, so
  // a failure line on standard error would be shown twice.
  virtual bool StderrIsScreen() const { return false; }
};

// Backend factories.
std::unique_ptr<Backend> MakeHeadlessBackend();
// A headless backend with its own key script and no snapshots.
std::unique_ptr<Backend> MakeHeadlessBackend(std::string_view keys);
// The terminal backend, or null with `missing` saying what is missing (no
// terminal that opens, or TERM naming none that can be drawn on).
// Ctrl-Break is pending while `*break_flag` is set: waits and blocked
// writes give up then.
std::unique_ptr<Backend> MakeTerminalBackend(const volatile sig_atomic_t* break_flag,
                                             std::string* missing);

}  // namespace console
