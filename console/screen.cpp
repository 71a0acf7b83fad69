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
  for (char c : text) Write(static_cast<std::uint8_t>(c));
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
