// A grid written as a display file that MSGSHOW shows cell for cell as the
// grid holds it: code page 437 glyphs, a colour code where the attribute
// changes, rows ended by CR LF.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "msgimport/grid.h"

namespace msgimport {

// The display file of the grid's first 80 columns, handed to `sink` in
// blocks; false when the sink said it could not take one (nothing more is
// handed on then). MSGSHOW starts in light grey on black. Glyphs MSGSHOW
// would act on are written in a form that draws them; those it can never
// draw (the bell, backspace, line feed and carriage return glyphs, and the
// end-of-file glyph in the last column) are written as their look-alikes
// and counted in `*substituted`. Without a sink it only counts.
using Sink = std::function<bool(std::string_view block)>;
bool WriteDisplayFile(const Grid& grid, bool ice, long* substituted, const Sink& sink);

// The whole display file at once.
std::string DisplayFile(const Grid& grid, bool ice, long* substituted);

}  // namespace msgimport
