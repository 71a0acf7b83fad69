// The PC text screen model: 80x25 cells of one character byte and one
// attribute byte, a cursor and the current attribute. It knows nothing of
// terminals; renderers read its cells and its damage record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr std::uint8_t kDefaultAttr = 0x07;  // light grey on black

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kDefaultAttr;
  bool operator==(const Cell&) const = default;
};

// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
constexpr std::uint8_t Foreground(std::uint8_t attr) { return attr & 0x0F; }
constexpr std::uint8_t Background(std::uint8_t attr) { return (attr >> 4) & 0x07; }
constexpr bool Blink(std::uint8_t attr) { return (attr & 0x80) != 0; }

class Screen {
 public:
  Screen();

  // Writes one byte at the cursor: 7 rings the bell, 8 moves left (not past
  // column 1, erasing nothing), 10 moves down, 13 goes to column 1; every
  // other byte is drawn as its glyph. Wraps after column 80 and scrolls
  // below row 25, the new row blank in the current attribute.
  void Write(std::uint8_t c) {
    if (c <= 13 && ((1u << c) & kControlMask) != 0) {
      Control(c);
      return;
    }
    std::size_t i = row_start_ + static_cast<std::size_t>(column_ - 1);
    cells_[i] = Cell{c, attr_};
    dirty_[i] = true;
    any_dirty_ = true;
    if (++column_ > kColumns) Wrap();
  }
  void Write(std::string_view text);
  // The same as writing each byte in turn, a row's stretch of glyphs at a time.
  void Write(const std::uint8_t* bytes, std::size_t n);

  void Clear();            // blanks in the current attribute, cursor to 1,1
  void ClearToEndOfRow();  // from the cursor to column 80, cursor stays
  void MoveTo(int column, int row);  // clamped to the screen
  int column() const { return column_; }
  int row() const { return row_; }

  std::uint8_t attr() const { return attr_; }
  void set_attr(std::uint8_t attr) { attr_ = attr; }
  // Colour 16 or more: foreground colour mod 16 with blink on; below 16:
  // that foreground with blink off. The background is kept.
  void SetForeground(std::uint8_t colour);
  // Background colour mod 8; foreground and blink kept.
  void SetBackground(std::uint8_t colour);

  // Cells by 1-based column and row.
  const Cell& at(int column, int row) const { return cells_[Index(column, row)]; }

  // Damage record for renderers. Every cell changed since the last
  // TakeDamage() is marked dirty (rows move with the content when the screen
  // scrolls); scrolls() counts whole-screen scrolls since the last take.
  bool dirty(int column, int row) const { return dirty_[Index(column, row)]; }
  bool any_dirty() const { return any_dirty_; }
  int pending_scrolls() const { return pending_scrolls_; }
  void TakeDamage();
  // Marks every cell dirty, e.g. after a resize.
  void MarkAllDirty();

  // Bells rung since start; a renderer rings the terminal for each new one.
  std::uint64_t bells() const { return bells_; }

  // Whole-screen dumps for tests and snapshots: 25 rows of 80 glyphs as
  // UTF-8 (code page 437), and 25 rows of 80 two-digit hex attributes.
  std::string DumpText() const;
  std::string DumpAttrs() const;

 private:
  std::size_t Index(int column, int row) const {
    int physical = (row - 1 + top_) % kRows;
    return static_cast<std::size_t>(physical * kColumns + (column - 1));
  }
  static constexpr unsigned kControlMask = (1u << 7) | (1u << 8) | (1u << 10) | (1u << 13);
  void Control(std::uint8_t c);
  void Wrap();
  void LineFeed();
  void ScrollUp();
  void SyncRow() { row_start_ = Index(1, row_); }

  std::array<Cell, kColumns * kRows> cells_{};
  std::array<bool, kColumns * kRows> dirty_{};
  int top_ = 0;  // physical row that holds screen row 1 (a ring of rows)
  std::size_t row_start_ = 0;  // index of the cursor row's first cell
  int column_ = 1;
  int row_ = 1;
  std::uint8_t attr_ = kDefaultAttr;
  bool any_dirty_ = false;
  int pending_scrolls_ = 0;
  std::uint64_t bells_ = 0;
};

}  // namespace console
