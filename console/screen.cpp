// The PC text screen model.
#include "console/screen.h"

#include <algorithm>

#include "console/cp437.h"

namespace console {

Screen::Screen() { cells_.fill(Cell{' ', kDefaultAttr}); }

void Screen::Control(std::uint8_t c) {
  switch (c) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (column_ > 1) --column_;
      return;
    case 10:
      LineFeed();
      return;
    default:  // 13
      column_ = 1;
      return;
  }
}

void Screen::Write(std::string_view text) {
  Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void Screen::Write(const std::uint8_t* bytes, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t c = bytes[i];
    if (c <= 13 && ((1u << c) & kControlMask) != 0) {
      Control(c);
      ++i;
      continue;
    }
    // Glyphs up to the next control byte or the end of the row, with the
    // cursor and attribute held in locals rather than re-read per cell.
    std::size_t start = row_start_ + static_cast<std::size_t>(column_ - 1);
    std::size_t room = static_cast<std::size_t>(kColumns - column_ + 1);
    std::size_t end = std::min(n, i + room);
    const std::uint8_t a = attr_;
    std::size_t k = i;
    Cell* cell = &cells_[start];
    while (k < end) {
      std::uint8_t g = bytes[k];
      if (g <= 13 && ((1u << g) & kControlMask) != 0) break;
      *cell++ = Cell{g, a};
      ++k;
    }
    std::size_t written = k - i;
    std::fill_n(dirty_.begin() + static_cast<std::ptrdiff_t>(start), written, true);
    any_dirty_ = true;
    column_ += static_cast<int>(written);
    i = k;
    if (column_ > kColumns) Wrap();
  }
}

void Screen::Wrap() {
  column_ = 1;
  LineFeed();
}

void Screen::LineFeed() {
  if (row_ < kRows) {
    ++row_;
  } else {
    ScrollUp();
  }
  SyncRow();
}

void Screen::ScrollUp() {
  // Screen row 1 leaves; its physical row becomes the new row 25.
  std::size_t first = Index(1, 1);
  top_ = (top_ + 1) % kRows;
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(first), kColumns, Cell{' ', attr_});
  std::fill_n(dirty_.begin() + static_cast<std::ptrdiff_t>(first), kColumns, true);
  any_dirty_ = true;
  ++pending_scrolls_;
}

void Screen::Clear() {
  cells_.fill(Cell{' ', attr_});
  dirty_.fill(true);
  any_dirty_ = true;
  column_ = 1;
  row_ = 1;
  SyncRow();
}

void Screen::ClearToEndOfRow() {
  for (int c = column_; c <= kColumns; ++c) {
    std::size_t i = Index(c, row_);
    cells_[i] = Cell{' ', attr_};
    dirty_[i] = true;
  }
  any_dirty_ = true;
}

void Screen::MoveTo(int column, int row) {
  column_ = std::clamp(column, 1, kColumns);
  row_ = std::clamp(row, 1, kRows);
  SyncRow();
}

void Screen::SetForeground(std::uint8_t colour) {
  std::uint8_t background = attr_ & 0x70;
  if (colour >= 16) {
    attr_ = static_cast<std::uint8_t>(background | (colour & 0x0F) | 0x80);
  } else {
    attr_ = static_cast<std::uint8_t>(background | colour);
  }
}

void Screen::SetBackground(std::uint8_t colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void Screen::TakeDamage() {
  dirty_.fill(false);
  any_dirty_ = false;
  pending_scrolls_ = 0;
}

void Screen::MarkAllDirty() {
  dirty_.fill(true);
  any_dirty_ = true;
}

std::string Screen::DumpText() const {
  std::string out;
  out.reserve(kRows * (kColumns * 3 + 1));
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) out += Cp437Utf8(at(c, r).ch);
    out += '\n';
  }
  return out;
}

std::string Screen::DumpAttrs() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(kRows * (kColumns * 2 + 1));
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      std::uint8_t a = at(c, r).attr;
      out += kHex[a >> 4];
      out += kHex[a & 0x0F];
    }
    out += '\n';
  }
  return out;
}

}  // namespace console
