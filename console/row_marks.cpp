// A row's marks, cell by cell and sixteen cells at a time.
#include "console/row_marks.h"

#include <cstring>

#include "console/cp437.h"
#include "console/lanes.h"

namespace console {

RowMarks MarkRowPlain(const Cell* now, const Cell* shown, const bool* written, const bool* known) {
  RowMarks m;
  std::uint8_t attr_before = 0;
  for (int i = 0; i < kColumns; ++i) {
    const Cell cell = now[i];
    const bool send = written[i] && !(known[i] && cell == shown[i]);
    const bool erasable = written[i] && IsBlankGlyph(cell.ch);
    const bool same_attr = cell.attr == attr_before;
    attr_before = cell.attr;
    if (send) m.send.Add(i);
    if (erasable) m.erasable.Add(i);
    if (erasable && same_attr) m.blanks_continue.Add(i);
    if (send && !erasable && same_attr) m.glyphs_continue.Add(i);
  }
  return m;
}

namespace {

using namespace lanes;

// The four marks as bits of a word each.
struct MarkBits {
  std::uint64_t send = 0, erasable = 0, blanks_continue = 0, glyphs_continue = 0;
};

}  // namespace

RowMarks MarkRow(const Cell* cells, const Cell* shown_row, const bool* written_row,
                 const bool* known_row) {
  // Column 0 has no cell before it, and no run asks about it.
  Cells8 attr_before_block{};
  // Eight cells, their marks as bits 0-7.
  const auto mark8 = [&](Cells8 now, Cells8 before, Flags8 written, Flags8 known) {
    const Flags8 send = written & ~(known & Ones8(now == before));
    const Cells8 glyph = (now >> kGlyphShift) & 0xFF, attr = (now >> kAttrShift) & 0xFF;
    const auto blank = IsBlankGlyph(glyph);
    const Flags8 erasable = Ones8(blank & (__builtin_convertvector(written, Cells8) != 0));
    // Each lane's neighbour on the left: the last lane of the block
    // before, then this block's lanes but its last (two whole-register
    // shifts with zeros coming in, which every vector unit has).
    constexpr Cells8 kZero{};
    const Cells8 attr_before =
        __builtin_shufflevector(kZero, attr, 7, 8, 9, 10, 11, 12, 13, 14) |
        __builtin_shufflevector(attr_before_block, kZero, 7, 8, 8, 8, 8, 8, 8, 8);
    attr_before_block = attr;
    const Flags8 same_attr = Ones8(attr == attr_before);
    return MarkBits{BitsOf(send), BitsOf(erasable), BitsOf(erasable & same_attr),
                    BitsOf(send & ~erasable & same_attr)};
  };
  // Sixteen cells from index i, their marks as bits 0-15.
  const auto mark = [&](int i) {
    CellPair now, before;
    FlagPair written, known;
    std::memcpy(&now, cells + i, sizeof now);
    std::memcpy(&before, shown_row + i, sizeof before);
    std::memcpy(&written, written_row + i, sizeof written);
    std::memcpy(&known, known_row + i, sizeof known);
    const MarkBits low = mark8(now.low, before.low, written.low, known.low);
    const MarkBits high = mark8(now.high, before.high, written.high, known.high);
    return MarkBits{low.send | high.send << 8, low.erasable | high.erasable << 8,
                    low.blanks_continue | high.blanks_continue << 8,
                    low.glyphs_continue | high.glyphs_continue << 8};
  };
  // Blocks 0-3 fill the low words from the top, so every shift is by a
  // constant; block 4 is the high words.
  static_assert(kColumns == 5 * kLanes);
  MarkBits low;
  for (int i = 0; i < 64; i += kLanes) {
    const MarkBits m = mark(i);
    low.send = low.send >> kLanes | m.send << 48;
    low.erasable = low.erasable >> kLanes | m.erasable << 48;
    low.blanks_continue = low.blanks_continue >> kLanes | m.blanks_continue << 48;
    low.glyphs_continue = low.glyphs_continue >> kLanes | m.glyphs_continue << 48;
  }
  const MarkBits high = mark(64);
  return RowMarks{ColumnSet(low.send, high.send), ColumnSet(low.erasable, high.erasable),
                  ColumnSet(low.blanks_continue, high.blanks_continue),
                  ColumnSet(low.glyphs_continue, high.glyphs_continue)};
}

}  // namespace console
