// The art's bytes interpreted onto a grid the way the field's reference
// renderer draws them: ANSI escape sequences, or another board's colour
// codes, or plain text, in code page 437.
#pragma once

#include <string_view>

#include "msgimport/grid.h"

namespace msgimport {

enum class Source { kAnsi, kPcboard, kPipe, kText };

// What an import could not carry over exactly, for the one report line.
struct Counts {
  long substituted = 0;  // glyphs written as a look-alike
  long mapped = 0;       // colours beyond the sixteen taken to the nearest
  long skipped = 0;      // sequences and codes with no effect on the picture
};

// Rows beyond this are not drawn (and counted as skipped): a cursor moved a
// million rows down must not make a picture of that size.
inline constexpr int kMaxRows = 1 << 17;

struct ReadOptions {
  Source source = Source::kAnsi;
  bool ice = false;  // the blink attribute is a bright background
};

// Draws `body` (the picture's bytes, without a SAUCE record) onto `grid`,
// whose width is the art's.
void Interpret(std::string_view body, const ReadOptions& options, Grid* grid, Counts* counts);

}  // namespace msgimport
