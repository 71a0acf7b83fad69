// The terminal renderer: model against what the terminal shows, the
// difference as ECMA-48 sequences that xterm, VTE, rxvt, tmux, screen and the
// Linux console all understand.
#include "console/renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "console/colours.h"
#include "console/cp437.h"
#include "console/lanes.h"
#include "console/row_marks.h"

namespace console {
namespace {

// A run of at least this many blanks is erased (ECH) rather than written.
constexpr int kEraseRun = 8;

using namespace lanes;

int ForegroundCode(std::uint8_t attr) {
  int f = Foreground(attr);
  return f < 8 ? 30 + kAnsiOfPc[static_cast<std::size_t>(f)]
               : 90 + kAnsiOfPc[static_cast<std::size_t>(f - 8)];
}

int BackgroundCode(std::uint8_t attr, bool ice) {
  int b = kAnsiOfPc[Background(attr)];
  return (ice && Blink(attr)) ? 100 + b : 40 + b;
}

}  // namespace

void FrameBuffer::Append(std::string_view s) {
  if (s.size() > kCapacity - size_) return;  // cannot happen: a frame is bounded
  // Glyphs and sequence heads are a few bytes: copied as one word where
  // there is room for it, not by a call.
  if (s.size() <= 4 && kCapacity - size_ >= 4) {
    char word[4] = {};
    for (std::size_t i = 0; i < s.size(); ++i) word[i] = s[i];
    std::memcpy(bytes_.data() + size_, word, 4);
  } else {
    std::memcpy(bytes_.data() + size_, s.data(), s.size());
  }
  size_ += s.size();
}

// Out of line: a frame makes one call for each run of glyphs, and the room
// check stays in the buffer's own code. The size is kept in a local while
// the glyphs go in, as every byte stored could otherwise be the size's.
[[gnu::noinline]] void FrameBuffer::AppendGlyphs(const Cell* cells, int count) {
  if (count < 0) return;
  if (static_cast<std::size_t>(count) * kGlyphBytes > kCapacity - size_) {
    for (int k = 0; k < count; ++k) Append(Cp437Utf8(cells[k].ch));
    return;
  }
  char* const bytes = bytes_.data();
  std::size_t size = size_;
  for (int k = 0; k < count; ++k) {
    const std::string_view glyph = Cp437Utf8(cells[k].ch);
    std::memcpy(bytes + size, glyph.data(), kGlyphBytes);
    size += glyph.size();
  }
  size_ = size;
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

int Renderer::StartAt(int terminal_row, int terminal_column) {
  terminal_row = std::clamp(terminal_row, 1, rows_);
  earlier_rows_ = terminal_column > 1 ? terminal_row : terminal_row - 1;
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
  ForgetAllRows();
  cursor_known_ = false;
  attr_known_ = false;
  outside_unknown_ = true;
}

void Renderer::TakeWindow(FrameBuffer& out) {
  // Line feeds on the bottom row with no margins move every row of earlier
  // text up and out of the window, into the terminal's history, as a stream
  // of output would; rows below it come up blank or are blanked below.
  const int earlier = std::min(std::max(earlier_rows_, lowest_drawn_), rows_);
  out.Append("\x1b[r");
  cursor_known_ = false;
  if (earlier > 0) {
    MoveCursor(1, rows_, out);
    for (int i = 0; i < earlier; ++i) out.Append('\n');
  }
  window_taken_ = true;
  origin_ = 0;
  ForgetAllRows();
  outside_unknown_ = true;
}

void Renderer::BlankOutside(FrameBuffer& out) {
  outside_unknown_ = false;
  const int visible = VisibleRows();
  if (columns_ <= kColumns && rows_ <= origin_ + visible) return;  // no room outside
  // In the terminal's own colours: no PC attribute belongs out there.
  out.Append("\x1b[0m");
  attr_known_ = false;
  if (columns_ > kColumns) {
    for (int v = 0; v < visible; ++v) {
      MoveCursor(kColumns + 1, origin_ + v + 1, out);
      out.Append("\x1b[K");
    }
  }
  if (rows_ > origin_ + visible) {
    MoveCursor(1, origin_ + visible + 1, out);
    out.Append("\x1b[J");
  }
}

void Renderer::AppendBells(const Screen& screen, FrameBuffer& out) {
  // One BEL for each bell; a flood of them is spread over frames so a frame
  // always has room for its cells and cursor.
  std::uint64_t bells = std::min<std::uint64_t>(screen.bells() - bells_, kMaxBellsPerFrame);
  for (std::uint64_t i = 0; i < bells; ++i) out.Append('\a');
  bells_ += bells;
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
    if (!screen.row_dirty(r)) {
      *all_dirty = false;
      continue;
    }
    const std::uint8_t* damage = screen.row_damage(r);
    bool* written_row = &written(r, 1);
    Flags16 clean{};
    for (int i = 0; i < kColumns; i += kLanes) {
      const Flags16 dirty = Ones(Load<Flags16>(damage + i) != 0);
      const Flags16 written = Load<Flags16>(written_row + i) | dirty;
      std::memcpy(written_row + i, &written, sizeof written);
      clean |= dirty ^ 1;
    }
    std::uint64_t any_clean[2];
    std::memcpy(any_clean, &clean, sizeof any_clean);
    if ((any_clean[0] | any_clean[1]) != 0) *all_dirty = false;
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
    ForgetAllRows();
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
  // Rows of what is shown move with the terminal's, and so do their marks.
  auto move_rows = [&](int from, int to, int count_rows) {
    auto at = [](auto& a, int v) { return a.begin() + v * kColumns; };
    if (to < from) {
      std::move(at(shown_, from), at(shown_, from + count_rows), at(shown_, to));
      std::move(at(shown_known_, from), at(shown_known_, from + count_rows), at(shown_known_, to));
      std::move(forgotten_.begin() + from, forgotten_.begin() + from + count_rows,
                forgotten_.begin() + to);
    } else {
      std::move_backward(at(shown_, from), at(shown_, from + count_rows),
                         at(shown_, to + count_rows));
      std::move_backward(at(shown_known_, from), at(shown_known_, from + count_rows),
                         at(shown_known_, to + count_rows));
      std::move_backward(forgotten_.begin() + from, forgotten_.begin() + from + count_rows,
                         forgotten_.begin() + to + count_rows);
    }
  };
  if (lines > 0) {
    // Line feeds at the bottom scroll like a stream of text, so the lines
    // that leave go to the terminal's scrollback.
    MoveCursor(1, bottom, out);
    for (int i = 0; i < count; ++i) out.Append('\n');
    move_rows(count, 0, visible - count);
    std::fill(forgotten_.begin() + (visible - count), forgotten_.begin() + visible, true);
  } else {
    MoveCursor(1, top, out);
    out.Append("\x1b[");
    out.AppendNumber(count);
    out.Append('L');
    cursor_known_ = false;
    move_rows(0, count, visible - count);
    std::fill(forgotten_.begin(), forgotten_.begin() + count, true);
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
    if (BackgroundCode(attr, ice_) != BackgroundCode(attr_, ice_))
      changed[n++] = BackgroundCode(attr, ice_);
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
  if (screen.clears() != clears_) {
    // Everything shown is drawn afresh, so the model's scrolls need no
    // terminal scrolls.
    clears_ = screen.clears();
    if (!window_taken_) TakeWindow(out);
    outside_unknown_ = true;
    lines = 0;
  } else if (all_dirty && origin_ != 0) {
    // On a tall terminal the program started low down; once it has
    // repainted the whole screen, the screen moves to the top left.
    origin_ = 0;
    ForgetAllRows();
    lines = 0;
  }
  if (lines != 0) ScrollTerminal(lines, out);
  if (window_taken_ && outside_unknown_) BlankOutside(out);

  int visible_rows = VisibleRows();
  const ColumnSet shown_columns = ColumnSet::Below(VisibleColumns());
  for (int v = 0; v < visible_rows; ++v) {
    int row = view_top_ + v;
    int terminal_row = origin_ + v + 1;
    bool& forgotten = forgotten_[static_cast<std::size_t>(v)];
    if (!forgotten && !screen.row_dirty(row)) continue;
    lowest_drawn_ = std::max(lowest_drawn_, terminal_row);
    // Column c of the row is at index c - 1 of these.
    const Cell* cells = screen.row_cells(row);
    const bool* written_row = &written(row, 1);
    Cell* shown_row = &shown_[ShownIndex(v, 1)];
    bool* known_row = &shown_known_[ShownIndex(v, 1)];
    if (forgotten) {
      std::memset(known_row, 0, kColumns * sizeof(bool));
      forgotten = false;
    }
    // The cells to send: written, and not known to be shown as they are.
    // Marked in one pass, then visited by search, so the cells a frame does
    // not send cost next to nothing. Sending a cell changes what is known
    // of it and of the blanks it erases, never of the cells after them.
    // The same pass marks the written blanks, and where a cell's attribute
    // equals that of the cell before it, so a stretch of blanks to erase,
    // or of glyphs to send in one colour, is measured in one search rather
    // than a test per cell.
    const RowMarks marks = MarkRow(cells, shown_row, written_row, known_row);
    const ColumnSet send = marks.send & shown_columns;
    const ColumnSet& erasable = marks.erasable;
    const ColumnSet blanks_continue = marks.blanks_continue & shown_columns;
    const ColumnSet glyphs_continue = marks.glyphs_continue & shown_columns;
    // i is the index of the next cell to send, column i + 1.
    for (int i = send.NextFrom(0); i >= 0; i = send.NextFrom(i)) {
      const int column = i + 1;
      const std::uint8_t attr = cells[i].attr;
      if (erasable.Has(i)) {
        const int run = 1 + blanks_continue.RunFrom(i + 1);
        if (run >= kEraseRun) {
          MoveCursor(column, terminal_row, out);
          SetAttr(attr, out);
          out.Append("\x1b[");
          out.AppendNumber(run);
          out.Append('X');
          std::copy_n(cells + i, run, shown_row + i);
          std::memset(known_row + i, true, static_cast<std::size_t>(run) * sizeof(bool));
          i += run;
          continue;
        }
      }
      // This glyph, and the ones after it in its colours that go where the
      // cursor then stands: nothing but the glyphs goes between them, and
      // none of them is a blank that starts an erase.
      MoveCursor(column, terminal_row, out);
      SetAttr(attr, out);
      const int run = 1 + glyphs_continue.RunFrom(i + 1);
      out.AppendGlyphs(cells + i, run);
      std::copy_n(cells + i, run, shown_row + i);
      std::memset(known_row + i, true, static_cast<std::size_t>(run) * sizeof(bool));
      i += run;
      cursor_column_ += run;
      // At the last column the terminal holds a pending wrap, so the next
      // output goes through an explicit move.
      if (i == columns_) cursor_known_ = false;
    }
  }
  AppendBells(screen, out);
  int column = 1, row = 1;
  PlaceCursor(screen, &column, &row);
  MoveCursor(column, row, out);
}

void Renderer::AppendLeave(const Screen& screen, FrameBuffer& out) const {
  // Rows the program only cleared to blanks on black do not count as drawn
  // on, so a program that clears and writes a few lines leaves the shell
  // below those lines, not at the bottom.
  const std::uint8_t background_bits = ice_ ? 0xF0 : 0x70;
  // A row at a time, sixteen cells a block.
  const auto drawn_on = [&](int r) {
    const Cell* cells = screen.row_cells(r);
    const bool* written_row = &written_[static_cast<std::size_t>((r - 1) * kColumns)];
    Flags8 drawn{};
    for (int i = 0; i < kColumns; i += kLanes) {
      CellPair now;
      FlagPair written;
      std::memcpy(&now, cells + i, sizeof now);
      std::memcpy(&written, written_row + i, sizeof written);
      const auto shows = [&](Cells8 half) {
        const Cells8 glyph = (half >> kGlyphShift) & 0xFF, attr = (half >> kAttrShift) & 0xFF;
        const auto blank = IsBlankGlyph(glyph);
        return Ones8(~blank | ((attr & background_bits) != 0));
      };
      drawn |= (written.low & shows(now.low)) | (written.high & shows(now.high));
    }
    return BitsOf(drawn) != 0;
  };
  int lowest = kRows;
  while (lowest >= 1 && !drawn_on(lowest)) --lowest;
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
