// The rendering's window and the rows handed on from it.
#include "msgrender/canvas.h"

namespace msgrender {
namespace {

using console::Cell;
using console::kColumns;

// Whether a window that has scrolled holds anything written on its last row,
// the cursor's. The model counts a row scrolled in as used; a row the text
// merely reached (after a last line end) is not part of the rendering, as on
// a growing canvas. A row scrolled in is blanks in one attribute with the
// cursor at its start, which a written row is not (a row of only blanks in
// one attribute ended by a carriage return is taken for one reached).
bool LastRowWritten(const console::Screen& window) {
  if (window.column() > 1) return true;
  const Cell& first = window.at(1, window.rows());
  for (int c = 1; c <= kColumns; ++c) {
    const Cell& cell = window.at(c, window.rows());
    if (cell.ch != ' ' || cell.attr != first.attr) return true;
  }
  return false;
}

}  // namespace

void RowCapture::AfterOutput(console::Screen& window) {
  if (window.rows_used() == 0) {  // cleared: the canvas starts afresh
    if (handed_ != 0) writer_.Restart();
    handed_ = 0;
    base_ = 0;
    seen_scrolls_ = window.pending_scrolls();
    return;
  }
  base_ += window.pending_scrolls() - seen_scrolls_;
  seen_scrolls_ = window.pending_scrolls();
  if (seen_scrolls_ > (1 << 30)) {  // keep the model's count far from overflowing
    window.TakeDamage();
    seen_scrolls_ = 0;
  }
  if (handed_ < base_) {  // a row scrolled away before it could be handed on
    lost_ = true;
    return;
  }
  const long long above_cursor = base_ + window.row() - 1;
  for (; handed_ < above_cursor; ++handed_) {
    writer_.Row(&window.at(1, static_cast<int>(handed_ + 1 - base_)));
  }
}

void RowCapture::Finish(const console::Screen& window) {
  long long window_rows = window.rows_used();
  if (window_rows == 0) return;
  if (base_ > 0 && !LastRowWritten(window)) --window_rows;
  for (; handed_ < base_ + window_rows; ++handed_) {
    writer_.Row(&window.at(1, static_cast<int>(handed_ + 1 - base_)));
  }
}

}  // namespace msgrender
