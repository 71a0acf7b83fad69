// A grid written as a display file that MSGSHOW shows cell for cell as the
// grid holds it: code page 437 glyphs, a colour code where the attribute
// changes, rows ended by CR LF.
#pragma once

#include <string>

#include "msgimport/grid.h"

namespace msgimport {

// The display file of the grid's first 80 columns. MSGSHOW starts in light
// grey on black. Glyphs MSGSHOW would act on are written in a form that
// draws them; those it can never draw (the bell, backspace, line feed and
// carriage return glyphs, and the end-of-file glyph in the last column) are
// written as their look-alikes and counted in `*substituted`.
std::string DisplayFile(const Grid& grid, bool ice, long* substituted);

}  // namespace msgimport
