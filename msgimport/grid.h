// The picture an import builds: rows of cells of one glyph byte and one PC
// text attribute, as wide as the art, as many rows as it reaches. Only the
// first 80 columns are kept, all a display file can show. Cells nothing was
// drawn on are blanks in light grey on black.
#pragma once

#include <cstddef>
#include <vector>

#include "console/screen.h"

namespace msgimport {

class Grid {
 public:
  explicit Grid(int width)
      : width_(width), stored_(width < console::kColumns ? width : console::kColumns) {}

  int width() const { return width_; }
  // The columns kept: width(), at most 80.
  int stored() const { return stored_; }
  // One more than the lowest row drawn on; 0 for an empty picture.
  int rows() const { return rows_; }
  // Row `row` (from 0): stored() cells.
  const console::Cell* row(int row) const {
    return &cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(stored_)];
  }
  // Column and row count from 0; the caller keeps them within width() and
  // the rows. A column beyond the kept ones changes nothing.
  void Set(int column, int row, console::Cell cell) {
    if (column >= stored_) return;
    if (row >= rows_) Grow(row + 1);
    cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(stored_) +
           static_cast<std::size_t>(column)] = cell;
  }
  // Row `row`'s cells for writing, the grid grown to hold it; valid until
  // the grid next grows or is cleared.
  console::Cell* RowForWrite(int row) {
    if (row >= rows_) Grow(row + 1);
    return &cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(stored_)];
  }
  // Room for `rows` rows, made without filling them.
  void Reserve(int rows) {
    cells_.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(stored_));
  }
  void Clear() {
    cells_.clear();
    rows_ = 0;
  }

 private:
  void Grow(int rows) {
    cells_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(stored_));
    rows_ = rows;
  }

  int width_;
  int stored_;
  int rows_ = 0;
  std::vector<console::Cell> cells_;
};

}  // namespace msgimport
