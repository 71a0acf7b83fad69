// The console backend a rendering runs on: no screen to draw and no keyboard.
// Every key wait is answered at once with Enter, which no code of a display
// file takes as anything but "go on"; waits take no time and the bell is
// silent (the model only counts it).
#pragma once

#include <memory>

#include "console/backend.h"
#include "msgrender/canvas.h"

namespace msgrender {

// With `canvas`, every output is handed to it (the tall canvas's model).
std::unique_ptr<console::Backend> MakeRenderBackend(Canvas* canvas = nullptr);

}  // namespace msgrender
