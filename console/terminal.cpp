// The terminal backend: draws the screen model on the user's terminal.
// (Placeholder until the renderer lands: no terminal backend yet, so every
// program runs headless.)
#include "console/backend.h"

namespace console {

std::unique_ptr<Backend> MakeTerminalBackend() { return nullptr; }

}  // namespace console
