// The growing canvas of a rendering and the rows handed on from it.
#include "msgrender/canvas.h"

#include <array>

namespace msgrender {
namespace {

using console::Cell;
using console::kColumns;

}  // namespace

bool Canvas::BareFill(const console::Screen& model, int row) const {
  return IsBareBlank(model.at(1, row), ice_);
}

void Canvas::Hand(const console::Screen& model, int count) {
  if (count <= 0) return;
  static const std::array<Cell, kColumns> kBlankRow{};
  for (; held_ > 0; --held_, ++handed_) writer_.Row(kBlankRow.data());
  for (int r = 1; r <= count; ++r, ++handed_) writer_.Row(&model.at(1, r));
}

void Canvas::Settle(console::Screen& model) {
  // The cursor goes back to the top only by a clear-screen: what was handed
  // on is gone from the canvas.
  if (model.row() == 1 && model.rows_used() == 0) {
    if (handed_ != 0) writer_.Restart();
    handed_ = 0;
    held_ = 0;
    return;
  }
  const int final_rows = model.row() - 1 - kKept;
  if (final_rows < kBatch) return;
  // Rows up to the last one written are part of the rendering; below it,
  // rows nothing was written on are uniform fills, part of it when they
  // show and held back (as a count) when they do not.
  int shown = std::min(final_rows, model.rows_used());
  for (int r = final_rows; r > shown; --r) {
    if (!BareFill(model, r)) {
      shown = r;
      break;
    }
  }
  Hand(model, shown);
  held_ += final_rows - shown;
  model.DropTopRows(final_rows);
}

void Canvas::Finish(const console::Screen& model) {
  int last = model.rows_used();
  for (int r = model.rows(); r > last; --r) {
    if (!BareFill(model, r)) {
      last = r;
      break;
    }
  }
  Hand(model, last);
}

}  // namespace msgrender
