// The console facade's program-wide state, shared by the facade's own source
// files (output and keys, the process side). Programs use console.h.
#pragma once

#include <signal.h>

#include <memory>

#include "console/backend.h"
#include "console/screen.h"

namespace console::facade {

extern Screen g_screen;
extern KeyQueue g_keys;
extern std::unique_ptr<Backend> g_backend;
// Set by the SIGINT handler and by a key script's Ctrl-Break; acted on at
// the next console write or key read.
extern volatile sig_atomic_t g_break;

// Makes `backend` the one the console draws on and reads from.
void UseBackend(std::unique_ptr<Backend> backend);
// The backend, headless when Init has not run (unit tests of program code).
Backend& TheBackend();

// Forgets the output state of an earlier run (in-process runs).
void ResetOutput();

}  // namespace console::facade
