// The console facade's program-wide state, shared by the facade's own source
// files (output and keys, the process side). Programs use console.h.
#pragma once

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "console/screen.h"

namespace console::facade {

// The facade's state for the run: one per process, as there is one screen
// and one keyboard.
struct FacadeState {
  Screen screen;  // what the program has drawn
  KeyQueue keys;  // codes taken from the backend, not yet read
  std::unique_ptr<Backend> backend;
  bool live = false;                // the backend wants AfterOutput and PollKeys calls
  std::vector<std::string> params;  // the command line, split as DOS splits it
  std::string program_name;         // for the line on standard error
  bool stopped = false;             // the backend has been stopped for the exit
  ExitHook exit_hook = nullptr;
};
extern FacadeState g_console;

// Read and written by signal handlers, so kept apart as the plain types a
// handler may touch. Set by the SIGINT handler and by a key script's
// Ctrl-Break; acted on at the next console write or key read.
extern volatile sig_atomic_t g_break;
// What every way out runs first (SetExitCleanup).
extern void (*volatile g_cleanup)();

// Makes `backend` the one the console draws on and reads from.
void UseBackend(std::unique_ptr<Backend> backend);
// The backend, headless when Init has not run (unit tests of program code).
Backend& TheBackend();

// Forgets the output state of an earlier run (in-process runs).
void ResetOutput();

}  // namespace console::facade
