// The picture an import builds: rows of cells of one glyph byte and one PC
// text attribute, as wide as the art, as many rows as it reaches. Cells
// nothing was drawn on are blanks in light grey on black.
#pragma once

#include <cstddef>
#include <vector>

#include "console/screen.h"

namespace msgimport {

class Grid {
 public:
  explicit Grid(int width) : width_(width) {}

  int width() const { return width_; }
  // One more than the lowest row drawn on; 0 for an empty picture.
  int rows() const { return rows_; }
  // Row `row` (from 0): width() cells.
  const console::Cell* row(int row) const {
    return &cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_)];
  }
  // Column and row count from 0; the caller keeps them on the grid.
  void Set(int column, int row, console::Cell cell) {
    if (row >= rows_) Grow(row + 1);
    cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(column)] = cell;
  }
  void Clear() {
    cells_.clear();
    rows_ = 0;
  }

 private:
  void Grow(int rows) {
    cells_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width_));
    rows_ = rows;
  }

  int width_;
  int rows_ = 0;
  std::vector<console::Cell> cells_;
};

}  // namespace msgimport
