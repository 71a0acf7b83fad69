// The terminal renderer: model against what the terminal shows, the
// difference as ECMA-48 sequences that xterm, VTE, rxvt, tmux, screen and the
// Linux console all understand.
#include "console/renderer.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"

namespace console {
namespace {

// ANSI colour index of each PC colour 0-7: the PC counts blue, green, red
// from bit 0; ANSI counts red, green, blue.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Bells sent in one frame at most; the rest follow in the next frames.
constexpr std::uint64_t kMaxBellsPerFrame = 1024;

// A run of at least this many blanks is erased (ECH) rather than written.
constexpr int kEraseRun = 8;

bool IsBlank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

int ForegroundCode(std::uint8_t attr) {
  int f = Foreground(attr);
  return f < 8 ? 30 + kAnsiOfPc[static_cast<std::size_t>(f)] : 90 + kAnsiOfPc[static_cast<std::size_t>(f - 8)];
}

int BackgroundCode(std::uint8_t attr, bool ice) {
  int b = kAnsiOfPc[Background(attr)];
  return (ice && Blink(attr)) ? 100 + b : 40 + b;
}

}  // namespace

void FrameBuffer::Append(std::string_view s) {
  if (s.size() > kCapacity - size_) return;  // cannot happen: a frame is bounded
  std::memcpy(bytes_.data() + size_, s.data(), s.size());
  size_ += s.size();
}

void FrameBuffer::Append(char c) {
  if (size_ < kCapacity) bytes_[size_++] = c;
}

void FrameBuffer::AppendNumber(int n) {
  char digits[12];
  int len = 0;
  unsigned v = n < 0 ? 0u : static_cast<unsigned>(n);
  do {
    digits[len++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (len > 0) Append(digits[--len]);
}

void Renderer::SetGeometry(int columns, int rows) {
  columns_ = std::max(1, columns);
  rows_ = std::max(1, rows);
  if (rows_ >= kRows) {
    view_top_ = 1;
    origin_ = std::min(origin_, rows_ - kRows);
  } else {
    origin_ = 0;
    view_top_ = std::clamp(view_top_, 1, kRows - rows_ + 1);
  }
  Invalidate();
}

int Renderer::StartAt(int terminal_row) {
  terminal_row = std::clamp(terminal_row, 1, rows_);
  view_top_ = 1;
  if (rows_ >= kRows && terminal_row > kRows) {
    origin_ = terminal_row - kRows;
    return kRows;
  }
  origin_ = 0;
  return terminal_row;
}

void Renderer::SetTerminalCursor(int terminal_column, int terminal_row) {
  cursor_known_ = terminal_column > 0 && terminal_row > 0;
  cursor_column_ = terminal_column;
  cursor_row_ = terminal_row;
}

void Renderer::Invalidate() {
  for (Shown& s : shown_) s.known = false;
  cursor_known_ = false;
  attr_known_ = false;
}

void Renderer::UpdateWritten(const Screen& screen, int scrolls, bool* all_dirty) {
  // Cells move up with the model's scrolls; the rows that come in are
  // marked dirty by the model itself.
  int keep = kRows - std::min(scrolls, kRows);
  if (scrolls > 0 && keep > 0) {
    std::memmove(written_.data(), written_.data() + (kRows - keep) * kColumns,
                 static_cast<std::size_t>(keep * kColumns) * sizeof(bool));
  }
  *all_dirty = screen.any_dirty();
  if (!screen.any_dirty()) return;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      if (screen.dirty(c, r)) {
        written(r, c) = true;
      } else {
        *all_dirty = false;
      }
    }
  }
}

void Renderer::FollowCursor(int cursor_row) {
  if (rows_ >= kRows) {
    view_top_ = 1;
    return;
  }
  if (cursor_row < view_top_) view_top_ = cursor_row;
  if (cursor_row > view_top_ + rows_ - 1) view_top_ = cursor_row - rows_ + 1;
  view_top_ = std::clamp(view_top_, 1, kRows - rows_ + 1);
}

void Renderer::ScrollTerminal(int lines, FrameBuffer& out) {
  int visible = VisibleRows();
  int count = lines < 0 ? -lines : lines;
  if (count >= visible) {
    // Everything shown moves out of view: a repaint is as cheap.
    for (Shown& s : shown_) s.known = false;
    return;
  }
  int top = origin_ + 1, bottom = origin_ + visible;
  bool region = !(top == 1 && bottom == rows_);
  if (region) {
    out.Append("\x1b[");
    out.AppendNumber(top);
    out.Append(';');
    out.AppendNumber(bottom);
    out.Append('r');
    cursor_known_ = false;  // setting margins homes the cursor
  }
  auto row_at = [&](int v) { return shown_.begin() + v * kColumns; };
  if (lines > 0) {
    // Line feeds at the bottom scroll like a stream of text, so the lines
    // that leave go to the terminal's scrollback.
    MoveCursor(1, bottom, out);
    for (int i = 0; i < count; ++i) out.Append('\n');
    std::move(row_at(count), row_at(visible), row_at(0));
    std::fill(row_at(visible - count), row_at(visible), Shown{});
  } else {
    MoveCursor(1, top, out);
    out.Append("\x1b[");
    out.AppendNumber(count);
    out.Append('L');
    cursor_known_ = false;
    std::move_backward(row_at(0), row_at(visible - count), row_at(visible));
    std::fill(row_at(0), row_at(count), Shown{});
  }
  if (region) {
    out.Append("\x1b[r");
    cursor_known_ = false;
  }
}

void Renderer::MoveCursor(int column, int row, FrameBuffer& out) {
  if (cursor_known_ && row == cursor_row_) {
    if (column == cursor_column_) return;
    if (column == 1) {
      out.Append('\r');
      cursor_column_ = 1;
      return;
    }
    if (column > cursor_column_) {
      out.Append("\x1b[");
      out.AppendNumber(column - cursor_column_);
      out.Append('C');
      cursor_column_ = column;
      return;
    }
  }
  out.Append("\x1b[");
  out.AppendNumber(row);
  out.Append(';');
  out.AppendNumber(column);
  out.Append('H');
  cursor_known_ = true;
  cursor_column_ = column;
  cursor_row_ = row;
}

void Renderer::AppendFullAttr(std::uint8_t attr, FrameBuffer& out) const {
  out.Append("\x1b[0;");
  out.AppendNumber(ForegroundCode(attr));
  out.Append(';');
  out.AppendNumber(BackgroundCode(attr, ice_));
  if (!ice_ && Blink(attr)) out.Append(";5");
  out.Append('m');
}

void Renderer::SetAttr(std::uint8_t attr, FrameBuffer& out) {
  if (attr_known_ && attr == attr_) return;
  if (!attr_known_) {
    AppendFullAttr(attr, out);
  } else {
    // Only the parts that change; a change always touches one of them.
    int changed[3];
    int n = 0;
    if (ForegroundCode(attr) != ForegroundCode(attr_)) changed[n++] = ForegroundCode(attr);
    if (BackgroundCode(attr, ice_) != BackgroundCode(attr_, ice_)) changed[n++] = BackgroundCode(attr, ice_);
    if (!ice_ && Blink(attr) != Blink(attr_)) changed[n++] = Blink(attr) ? 5 : 25;
    if (n > 0) {
      out.Append("\x1b[");
      for (int i = 0; i < n; ++i) {
        if (i > 0) out.Append(';');
        out.AppendNumber(changed[i]);
      }
      out.Append('m');
    }
  }
  attr_known_ = true;
  attr_ = attr;
}

void Renderer::PlaceCursor(const Screen& screen, int* column, int* row) const {
  int v = std::clamp(screen.row() - view_top_, 0, VisibleRows() - 1);
  *row = origin_ + v + 1;
  *column = std::min(screen.column(), columns_);
}

void Renderer::Render(const Screen& screen, FrameBuffer& out) {
  int scrolls = screen.pending_scrolls();
  bool all_dirty = false;
  UpdateWritten(screen, scrolls, &all_dirty);
  int old_top = view_top_;
  FollowCursor(screen.row());
  int lines = scrolls + (view_top_ - old_top);
  if (all_dirty && origin_ != 0) {
    // On a tall terminal the program started low down; once it has
    // repainted the whole screen, the screen moves to the top left.
    origin_ = 0;
    for (Shown& s : shown_) s.known = false;
    lines = 0;
  }
  if (lines != 0) ScrollTerminal(lines, out);

  int visible_rows = VisibleRows(), visible_columns = VisibleColumns();
  for (int v = 0; v < visible_rows; ++v) {
    int row = view_top_ + v;
    int terminal_row = origin_ + v + 1;
    for (int c = 1; c <= visible_columns; ++c) {
      if (!written(row, c)) continue;
      const Cell& cell = screen.at(c, row);
      Shown& s = shown(v, c);
      if (s.known && s.cell == cell) continue;
      if (IsBlank(cell.ch)) {
        int run = 1;
        while (c + run <= visible_columns && written(row, c + run) && IsBlank(screen.at(c + run, row).ch) &&
               screen.at(c + run, row).attr == cell.attr)
          ++run;
        if (run >= kEraseRun) {
          MoveCursor(c, terminal_row, out);
          SetAttr(cell.attr, out);
          out.Append("\x1b[");
          out.AppendNumber(run);
          out.Append('X');
          for (int k = 0; k < run; ++k) shown(v, c + k) = Shown{screen.at(c + k, row), true};
          c += run - 1;
          continue;
        }
      }
      MoveCursor(c, terminal_row, out);
      SetAttr(cell.attr, out);
      out.Append(Cp437Utf8(cell.ch));
      s = Shown{cell, true};
      // At the last column the terminal holds a pending wrap: the next
      // output goes through an explicit move.
      if (c == columns_) {
        cursor_known_ = false;
      } else {
        ++cursor_column_;
      }
    }
  }
  // One BEL for each bell; a flood of them is spread over frames so a frame
  // always has room for its cells and cursor.
  std::uint64_t bells = std::min<std::uint64_t>(screen.bells() - bells_, kMaxBellsPerFrame);
  for (std::uint64_t i = 0; i < bells; ++i) out.Append('\a');
  bells_ += bells;
  int column = 1, row = 1;
  PlaceCursor(screen, &column, &row);
  MoveCursor(column, row, out);
}

void Renderer::AppendExit(const Screen& screen, FrameBuffer& out) const {
  AppendFullAttr(screen.attr(), out);
  int column = 1, row = 1;
  PlaceCursor(screen, &column, &row);
  out.Append("\x1b[");
  out.AppendNumber(row);
  out.Append(';');
  out.AppendNumber(column);
  out.Append("H\x1b[?25h");
}

void Renderer::AppendLeave(const Screen& screen, FrameBuffer& out) const {
  // Rows the program only cleared to blanks on black do not count as drawn
  // on, so a program that clears and writes a few lines leaves the shell
  // below those lines, not at the bottom.
  const std::uint8_t background_bits = ice_ ? 0xF0 : 0x70;
  int lowest = 0;
  for (int r = kRows; r >= 1 && lowest == 0; --r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = screen.at(c, r);
      if (written_[static_cast<std::size_t>((r - 1) * kColumns + c - 1)] &&
          (!IsBlank(cell.ch) || (cell.attr & background_bits) != 0)) {
        lowest = r;
        break;
      }
    }
  }
  const int below_cursor = screen.column() > 1 ? screen.row() + 1 : screen.row();
  const int target = std::max(lowest + 1, below_cursor);
  const int terminal_row = std::max(1, origin_ + target - view_top_ + 1);
  out.Append("\x1b[r\x1b[0m\x1b[");
  out.AppendNumber(std::min(terminal_row, rows_));
  out.Append(";1H");
  if (terminal_row > rows_) out.Append('\n');
  out.Append("\x1b[?25h");
}

}  // namespace console
