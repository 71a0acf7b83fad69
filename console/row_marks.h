// The marks the renderer sets on one row before it sends anything: which
// cells to send, which are blanks an erase may send, and where a stretch of
// blanks or of glyphs in one colour goes on. Two versions that must agree:
// a plain one, cell by cell, to read first, and the one the renderer runs,
// sixteen cells at a time.
#pragma once

#include <bit>
#include <cstdint>

#include "console/screen.h"

namespace console {

// A set of the columns of a row, as bits: column index i (0-based) is bit i
// of the low word, or bit i - 64 of the high one. Two named words rather
// than an array, so a frame's tests on them are plain arithmetic.
class ColumnSet {
 public:
  static_assert(kColumns <= 128);
  ColumnSet() = default;
  ColumnSet(std::uint64_t low, std::uint64_t high) : low_(low), high_(high) {}
  // The columns with an index below `end`.
  static ColumnSet Below(int end) {
    if (end <= 0) return {};
    if (end < 64) return {(std::uint64_t{1} << end) - 1, 0};
    if (end < 128) return {~std::uint64_t{0}, (std::uint64_t{1} << (end - 64)) - 1};
    return {~std::uint64_t{0}, ~std::uint64_t{0}};
  }
  ColumnSet operator&(ColumnSet other) const { return {low_ & other.low_, high_ & other.high_}; }
  bool operator==(const ColumnSet&) const = default;
  bool Has(int i) const {
    if (i < 64) return ((low_ >> i) & 1) != 0;
    return i < 128 && ((high_ >> (i - 64)) & 1) != 0;
  }
  // Adds column index i.
  void Add(int i) {
    if (i < 64) {
      low_ |= std::uint64_t{1} << i;
    } else if (i < 128) {
      high_ |= std::uint64_t{1} << (i - 64);
    }
  }
  // How many columns in a row, from index `from` on, are in the set.
  int RunFrom(int from) const {
    if (from >= 64) return from < 128 ? std::countr_one(high_ >> (from - 64)) : 0;
    const int run = std::countr_one(low_ >> from);
    return run < 64 - from ? run : run + std::countr_one(high_);
  }
  // The first column in the set from index `from` on, or -1.
  int NextFrom(int from) const {
    if (from < 64) {
      const std::uint64_t low = low_ & (~std::uint64_t{0} << from);
      if (low != 0) return std::countr_zero(low);
      from = 64;
    }
    if (from >= 128) return -1;
    const std::uint64_t high = high_ & (~std::uint64_t{0} << (from - 64));
    return high != 0 ? 64 + std::countr_zero(high) : -1;
  }

 private:
  std::uint64_t low_ = 0, high_ = 0;
};

// The marks of a row of kColumns cells. Column index 0 counts as following
// a cell of attribute 0 (no run ever asks about it).
struct RowMarks {
  // Written, and not known to be shown as it is.
  ColumnSet send;
  // A written blank glyph (IsBlankGlyph).
  ColumnSet erasable;
  // Erasable, in the attribute of the cell before it: a stretch of blanks
  // that one erase sends is an erasable cell and those after it here.
  ColumnSet blanks_continue;
  // To send, not erasable, in the attribute of the cell before it: glyphs
  // that go out after the one before them with no move or colour between.
  ColumnSet glyphs_continue;
  bool operator==(const RowMarks&) const = default;
};

// `now` the row of the model, `shown` what the terminal is taken to show
// there, `written` the cells the program has written, `known` the cells
// whose `shown` value is known to be on the terminal.
RowMarks MarkRowPlain(const Cell* now, const Cell* shown, const bool* written, const bool* known);
RowMarks MarkRow(const Cell* now, const Cell* shown, const bool* written, const bool* known);

}  // namespace console
