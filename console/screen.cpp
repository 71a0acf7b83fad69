// The PC text screen model.
#include "console/screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "console/bytescan.h"
#include "console/cp437.h"

namespace console {
namespace {

constexpr std::array<std::uint8_t, 4> kControls = {7, 8, 10, 13};

// Cells are written as 16-bit words built in registers (a Cell is its two
// bytes, nothing else), which the compiler turns into wide stores.
static_assert(sizeof(Cell) == 2);

void FillCells(Cell* to, std::size_t count, Cell cell) {
  const auto word = std::bit_cast<std::uint16_t>(cell);
  for (std::size_t k = 0; k < count; ++k)
    std::memcpy(static_cast<void*>(to + k), &word, sizeof word);
}

// The same as FillCells, for a whole screen: one row stored a cell at a
// time, then copied in doubling blocks, a few block copies in all.
void FillScreen(Cell* to, std::size_t count, Cell cell) {
  const std::size_t first = std::min<std::size_t>(count, kColumns);
  FillCells(to, first, cell);
  for (std::size_t done = first; done < count;) {
    const std::size_t n = std::min(done, count - done);
    std::memcpy(static_cast<void*>(to + done), to, n * sizeof(Cell));
    done += n;
  }
}

void CopyGlyphs(Cell* to, const std::uint8_t* glyphs, std::size_t count, std::uint8_t attr) {
  // The attribute's place in the word, and the glyph's, as the Cell lays
  // them out.
  const auto attr_only = std::bit_cast<std::uint16_t>(Cell{0, attr});
  const int glyph_shift = std::bit_cast<std::uint16_t>(Cell{1, 0}) == 1 ? 0 : 8;
  std::size_t k = 0;
  if constexpr (offsetof(Cell, ch) == 0) {
    // Sixteen glyphs at a time, each paired with the attribute by one
    // interleaving shuffle per eight cells.
    using Block = std::uint8_t __attribute__((vector_size(16)));
    const Block attrs = Block{} + attr;
    // The low and the high eight glyphs, each followed by the attribute
    // (lanes 16 and up are the attribute block's).
    const auto low = [&attrs](Block g) {
      return __builtin_shufflevector(g, attrs, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7,
                                     23);
    };
    const auto high = [&attrs](Block g) {
      return __builtin_shufflevector(g, attrs, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30,
                                     15, 31);
    };
    for (; k + 16 <= count; k += 16) {
      Block g;
      std::memcpy(&g, glyphs + k, sizeof g);
      const Block cells[2] = {low(g), high(g)};
      std::memcpy(static_cast<void*>(to + k), cells, sizeof cells);
    }
    // Then eight and four: the runs between colour codes are often short.
    for (std::size_t step = 8; step >= 4; step /= 2) {
      if (k + step > count) continue;
      // The glyphs loaded as a word and put in a vector from a register: a
      // vector loaded from a narrower store would wait for it.
      std::uint64_t word = 0;
      std::memcpy(&word, glyphs + k, step);
      using Words = std::uint64_t __attribute__((vector_size(16)));
      const auto g = reinterpret_cast<Block>(Words{word, 0});
      const Block cells = low(g);
      std::memcpy(static_cast<void*>(to + k), &cells, step * sizeof(Cell));
      k += step;
    }
  }
  for (; k < count; ++k) {
    const auto word = static_cast<std::uint16_t>(attr_only | (glyphs[k] << glyph_shift));
    std::memcpy(static_cast<void*>(to + k), &word, sizeof word);
  }
}

}  // namespace

Screen::Screen(int rows, bool grows)
    : initial_rows_(std::max(1, rows)), grows_(grows), rows_(initial_rows_) {
  Reset(initial_rows_);
}

void Screen::Reset(int rows) {
  rows_ = rows;
  std::size_t cells = static_cast<std::size_t>(rows) * kColumns;
  cells_.assign(cells, Cell{' ', attr_});
  dirty_.assign(cells, 0);
  row_dirty_.assign(static_cast<std::size_t>(rows), 0);
  top_ = 0;
}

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
  // Stretches shorter than a screenful cannot scroll it all away; a stretch
  // looked at once is not looked at again. Where one falls short (text with
  // carriage returns ends a stretch at every line), the next look waits for
  // a good way on, so looking costs next to nothing.
  const std::size_t skip_from = static_cast<std::size_t>(rows_) * kColumns;
  std::size_t looked_to = 0;
  while (i < n) {
    if (!grows_ && i >= looked_to && n - i >= skip_from) {
      std::size_t stretch = 0;
      const std::size_t skipped = SkipScrolledOff(bytes + i, n - i, &stretch);
      looked_to = i + (skipped != 0 ? stretch : std::max(stretch, 16 * skip_from));
      i += skipped;
      if (i == n) break;
    }
    std::uint8_t c = bytes[i];
    if (IsControl(c)) {
      Control(c);
      ++i;
      continue;
    }
    // Glyphs up to the next control byte or the end of the row: found in
    // bulk, then copied in one simple loop.
    std::size_t start = row_start_ + static_cast<std::size_t>(column_ - 1);
    std::size_t room = std::min(n - i, static_cast<std::size_t>(kColumns - column_ + 1));
    std::size_t written = FindFirstOf(bytes + i, room, kControls);
    CopyGlyphs(&cells_[start], bytes + i, written, attr_);
    std::fill_n(dirty_.begin() + static_cast<std::ptrdiff_t>(start), written, std::uint8_t{1});
    MarkRow();
    column_ += static_cast<int>(written);
    i += written;
    if (column_ > kColumns) Wrap();
  }
}

namespace {

// The length of the stretch of glyphs and line feeds at p (up to the first
// other control byte, or n), and in `*feeds` how many line feeds it holds.
// Sixty-four bytes at a time while no other control byte is among them,
// line feeds counted in the lanes of a vector; the rest a byte at a time.
std::size_t GlyphsAndLineFeeds(const std::uint8_t* p, std::size_t n, std::size_t* feeds) {
  std::size_t i = 0, count = 0;
  if constexpr (std::endian::native == std::endian::little) {
    using Block = std::uint8_t __attribute__((vector_size(16)));
    const auto lanes_sum = [](Block lanes) {
      std::uint64_t half[2];
      std::memcpy(half, &lanes, sizeof half);
      std::uint64_t sum = 0;
      for (std::uint64_t h : half) {
        h = (h & 0x00FF00FF00FF00FFu) + ((h >> 8) & 0x00FF00FF00FF00FFu);
        sum += (h * 0x0001000100010001u) >> 48;
      }
      return static_cast<std::size_t>(sum);
    };
    // Four blocks a step, one test for all of them; each lane takes at most
    // four a step, so the lanes are added up every 63 steps.
    Block in_lanes{};
    int steps = 0;
    for (; i + 64 <= n; i += 64) {
      Block block[4];
      std::memcpy(block, p + i, sizeof block);
      auto stop = (block[0] == 7) | (block[0] == 8) | (block[0] == 13);
      for (int b = 1; b < 4; ++b) stop |= (block[b] == 7) | (block[b] == 8) | (block[b] == 13);
      std::uint64_t any[2];
      std::memcpy(any, &stop, sizeof any);
      if ((any[0] | any[1]) != 0) break;
      for (const Block& b : block) in_lanes += static_cast<Block>(b == 10) & 1;
      if (++steps == 63) {
        count += lanes_sum(in_lanes);
        in_lanes = Block{};
        steps = 0;
      }
    }
    count += lanes_sum(in_lanes);
  }
  for (; i < n; ++i) {
    const std::uint8_t c = p[i];
    if (c == 7 || c == 8 || c == 13) break;
    count += c == 10;
  }
  *feeds = count;
  return i;
}

}  // namespace

std::size_t Screen::SkipScrolledOff(const std::uint8_t* bytes, std::size_t n,
                                    std::size_t* stretch) {
  // In a stretch of glyphs and line feeds the cursor's column moves with the
  // glyphs alone: it wraps each time their count from the start, added to
  // the column the stretch starts at, passes a multiple of 80. So the
  // cursor's line advances (each line feed, each wrap) follow from two
  // counts, and the rows still on the screen at the end are found by
  // walking back from the end over those rows only. When the stretch
  // scrolls rows_ times or more, each of those rows was scrolled in blank in
  // the current attribute: the screen is blanked, the scrolls are counted,
  // and the writing goes on where the first of those rows began.
  std::size_t feeds = 0;
  const std::size_t end = GlyphsAndLineFeeds(bytes, n, &feeds);
  *stretch = end;
  const auto column0 = static_cast<std::size_t>(column_ - 1);  // 0-79
  std::size_t glyphs = end - feeds;
  const std::size_t advances = feeds + (column0 + glyphs) / kColumns;
  const auto ring = static_cast<std::size_t>(rows_);
  const std::size_t below = static_cast<std::size_t>(rows_ - row_);
  if (advances < below + ring) return 0;
  const std::size_t scrolls = advances - below;
  // Back from the end to the advance that began the first row still on the
  // screen: the rows_-th advance from the end. `glyphs` counts the glyphs
  // before byte p.
  std::size_t p = end, counted = 0;
  std::size_t at = 0, column = 1;
  for (; p > 0; --p) {
    if (bytes[p - 1] == 10) {
      if (++counted == ring) {
        at = p;
        column = (column0 + glyphs) % kColumns + 1;
        break;
      }
    } else {
      if ((column0 + glyphs) % kColumns == 0 && ++counted == ring) {
        at = p;
        column = 1;
        break;
      }
      --glyphs;
    }
  }
  FillScreen(cells_.data(), static_cast<std::size_t>(rows_) * kColumns, Cell{' ', attr_});
  std::fill(dirty_.begin(), dirty_.end(), std::uint8_t{1});
  std::fill(row_dirty_.begin(), row_dirty_.end(), std::uint8_t{1});
  any_dirty_ = true;
  rows_used_ = rows_;
  pending_scrolls_ += static_cast<int>(scrolls);
  // The ring of rows stands where the scrolls would leave it; the rows_ - 1
  // advances still to come bring the cursor from row 1 to the last row with
  // no scroll, so each row ends where the scrolls would have put it.
  top_ = static_cast<int>((static_cast<std::size_t>(top_) + scrolls) % ring);
  row_ = 1;
  column_ = static_cast<int>(column);
  SyncRow();
  return at;
}

void Screen::Wrap() {
  column_ = 1;
  LineFeed();
}

void Screen::LineFeed() {
  if (row_ < rows_) {
    ++row_;
  } else if (grows_) {
    GrowTo(rows_ + 1);
    ++row_;
  } else {
    ScrollUp();
  }
  SyncRow();
}

void Screen::GrowTo(int rows) {
  // A growing canvas never scrolls, so its ring stays at top_ == 0 and new
  // rows simply go on the end. They count as damage (the renderer must show
  // them) but not as used: nothing was written there yet. The cells are
  // kept with room to spare (twice the rows at each growth), so a canvas
  // that grows a row at a time fills each new row once and moves nothing.
  const auto old_rows = static_cast<std::size_t>(rows_);
  const auto new_rows = static_cast<std::size_t>(rows);
  if (new_rows <= old_rows) return;
  if (new_rows * kColumns > cells_.size()) {
    const std::size_t room = std::max(new_rows, 2 * cells_.size() / kColumns);
    cells_.resize(room * kColumns);
    dirty_.resize(room * kColumns);
    row_dirty_.resize(room);
  }
  const std::size_t first = old_rows * kColumns, count = (new_rows - old_rows) * kColumns;
  FillCells(&cells_[first], count, Cell{' ', attr_});
  std::fill_n(dirty_.begin() + static_cast<std::ptrdiff_t>(first), count, std::uint8_t{1});
  std::fill_n(row_dirty_.begin() + static_cast<std::ptrdiff_t>(old_rows), new_rows - old_rows,
              std::uint8_t{1});
  rows_ = rows;
  any_dirty_ = true;
}

void Screen::ScrollUp() {
  // Screen row 1 leaves; its physical row becomes the new last row.
  std::size_t first = Index(1, 1);
  std::size_t physical = Physical(1);
  top_ = top_ + 1 == rows_ ? 0 : top_ + 1;
  FillCells(&cells_[first], kColumns, Cell{' ', attr_});
  std::fill_n(dirty_.begin() + static_cast<std::ptrdiff_t>(first), kColumns, std::uint8_t{1});
  row_dirty_[physical] = 1;
  any_dirty_ = true;
  rows_used_ = rows_;
  ++pending_scrolls_;
}

void Screen::Clear() {
  if (grows_) {
    Reset(initial_rows_);
  } else {
    top_ = 0;  // the content is gone, so where the ring starts does not matter
    FillScreen(cells_.data(), cells_.size(), Cell{' ', attr_});
  }
  std::fill(dirty_.begin(), dirty_.end(), std::uint8_t{1});
  std::fill(row_dirty_.begin(), row_dirty_.end(), std::uint8_t{1});
  any_dirty_ = true;
  rows_used_ = 0;
  column_ = 1;
  row_ = 1;
  ++clears_;
  SyncRow();
}

void Screen::ClearToEndOfRow() {
  std::size_t start = row_start_ + static_cast<std::size_t>(column_ - 1);
  std::size_t count = static_cast<std::size_t>(kColumns - column_ + 1);
  FillCells(&cells_[start], count, Cell{' ', attr_});
  std::fill_n(dirty_.begin() + static_cast<std::ptrdiff_t>(start), count, std::uint8_t{1});
  MarkRow();
}

void Screen::DropTopRows(int count) {
  count = std::min(count, row_ - 1);
  if (!grows_ || count <= 0) return;
  // A growing canvas keeps its ring at top_ == 0 (GrowTo), so the top rows
  // are the first cells.
  // Only the rows kept move up; the cells after them become spare rows.
  const auto cells = static_cast<std::ptrdiff_t>(count) * kColumns;
  const auto kept = static_cast<std::ptrdiff_t>(rows_ - count) * kColumns;
  std::copy_n(cells_.begin() + cells, kept, cells_.begin());
  std::copy_n(dirty_.begin() + cells, kept, dirty_.begin());
  std::copy_n(row_dirty_.begin() + count, rows_ - count, row_dirty_.begin());
  rows_ -= count;
  row_ -= count;
  rows_used_ = std::max(0, rows_used_ - count);
  SyncRow();
}

void Screen::MoveTo(int column, int row) {
  column_ = std::clamp(column, 1, kColumns);
  if (grows_) {
    row_ = std::max(row, 1);
    if (row_ > rows_) GrowTo(row_);
  } else {
    row_ = std::clamp(row, 1, rows_);
  }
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
  std::fill(dirty_.begin(), dirty_.end(), std::uint8_t{0});
  std::fill(row_dirty_.begin(), row_dirty_.end(), std::uint8_t{0});
  any_dirty_ = false;
  pending_scrolls_ = 0;
}

std::string Screen::DumpText() const {
  std::string out;
  out.reserve(static_cast<std::size_t>(rows_) * (kColumns * 3 + 1));
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= kColumns; ++c) out += Cp437Utf8(at(c, r).ch);
    out += '\n';
  }
  return out;
}

std::string Screen::DumpAttrs() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(static_cast<std::size_t>(rows_) * (kColumns * 2 + 1));
  for (int r = 1; r <= rows_; ++r) {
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
