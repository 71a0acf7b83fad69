// The PC text screen model: 80 columns of cells of one character byte and
// one attribute byte, a cursor and the current attribute. The default is the
// PC's 80x25 screen, which scrolls; a growing canvas instead adds a row below
// the last whenever the text goes past it. It knows nothing of terminals;
// renderers read its cells and its damage record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  // A screen of `rows` rows (at least 1). A fixed screen scrolls below its
  // last row; a growing one appends a blank row there instead, and its cursor
  // may be moved to any row from 1 down.
  explicit Screen(int rows = kRows, bool grows = false);

  // Writes one byte at the cursor: 7 rings the bell, 8 moves left (not past
  // column 1, erasing nothing), 10 moves down, 13 goes to column 1; every
  // other byte is drawn as its glyph. Wraps after column 80 and, below the
  // last row, scrolls (the new row blank in the current attribute) or grows.
  void Write(std::uint8_t c) {
    if (IsControl(c)) {
      Control(c);
      return;
    }
    std::size_t i = row_start_ + static_cast<std::size_t>(column_ - 1);
    cells_[i] = Cell{c, attr_};
    dirty_[i] = 1;
    MarkRow();
    if (++column_ > kColumns) Wrap();
  }
  void Write(std::string_view text);
  // The same as writing each byte in turn, a row's stretch of glyphs at a
  // time. On a fixed screen, a long stretch of glyphs and line feeds that
  // scrolls the whole screen away is walked without drawing what scrolls
  // off: only the rows still on the screen at its end are written.
  void Write(const std::uint8_t* bytes, std::size_t n);

  // Whether Write treats the byte as a control rather than a glyph.
  static constexpr bool IsControl(std::uint8_t c) {
    return c <= 13 && ((1u << c) & kControlMask) != 0;
  }

  // Blanks in the current attribute, cursor to 1,1; a growing canvas goes
  // back to the number of rows it was made with.
  void Clear();
  void ClearToEndOfRow();  // from the cursor to column 80, cursor stays
  // Clamped to the screen; on a growing canvas only the top and the columns
  // clamp, and the canvas grows to reach a row below its last.
  void MoveTo(int column, int row);
  int column() const { return column_; }
  int row() const { return row_; }
  int rows() const { return rows_; }
  bool grows() const { return grows_; }
  // The lowest row holding a cell written or cleared since the last Clear
  // (or since construction); 0 when there is none.
  int rows_used() const { return rows_used_; }
  // A growing canvas forgets its top `count` rows, all above the cursor's
  // (at most the cursor's row minus 1): the rows below move up, the cursor
  // with them. What keeps a tall rendering's model small once the rows it
  // drops have been handed on. Does nothing on a screen that scrolls.
  void DropTopRows(int count);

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
  // scrolls), and so is its row; scrolls() counts whole-screen scrolls since
  // the last take.
  bool dirty(int column, int row) const { return dirty_[Index(column, row)]; }
  bool row_dirty(int row) const { return row_dirty_[Physical(row)] != 0; }
  // A row's 80 cells and their dirty marks (nonzero when dirty), columns 1
  // to 80 at indexes 0 to 79, for renderers that walk a row at a time.
  const Cell* row_cells(int row) const { return &cells_[Physical(row) * kColumns]; }
  const std::uint8_t* row_damage(int row) const { return &dirty_[Physical(row) * kColumns]; }
  bool any_dirty() const { return any_dirty_; }
  int pending_scrolls() const { return pending_scrolls_; }
  void TakeDamage();

  // Bells rung since start; a renderer rings the terminal for each new one.
  std::uint64_t bells() const { return bells_; }
  // Clears since start, counted modulo 65536 (a renderer looks at least
  // once a frame, and only for a change); a renderer that shows the screen
  // in a larger window blanks the rest of the window for each new one.
  std::uint16_t clears() const { return clears_; }

  // Whole-screen dumps for tests and snapshots: rows() rows of 80 glyphs as
  // UTF-8 (code page 437), and rows() rows of 80 two-digit hex attributes.
  std::string DumpText() const;
  std::string DumpAttrs() const;

 private:
  static constexpr unsigned kControlMask = (1u << 7) | (1u << 8) | (1u << 10) | (1u << 13);
  std::size_t Physical(int row) const {
    int physical = row - 1 + top_;
    if (physical >= rows_) physical -= rows_;
    return static_cast<std::size_t>(physical);
  }
  std::size_t Index(int column, int row) const {
    return Physical(row) * kColumns + static_cast<std::size_t>(column - 1);
  }
  void Control(std::uint8_t c);
  // For Write: how many of the n bytes at `bytes`, glyphs and line feeds
  // only, can go without being drawn because the screen scrolls them away
  // before the stretch ends; the screen is left as writing them would leave
  // it. `*stretch` receives the stretch's length (where the first other
  // control byte stands, or n).
  std::size_t SkipScrolledOff(const std::uint8_t* bytes, std::size_t n, std::size_t* stretch);
  void Wrap();
  void LineFeed();
  void ScrollUp();
  void GrowTo(int rows);
  void SyncRow() {
    cursor_physical_ = Physical(row_);
    row_start_ = cursor_physical_ * kColumns;
  }
  // Records that the cursor's row holds a changed cell.
  void MarkRow() {
    row_dirty_[cursor_physical_] = 1;
    any_dirty_ = true;
    if (row_ > rows_used_) rows_used_ = row_;
  }
  void Reset(int rows);

  int initial_rows_;
  bool grows_;
  int rows_;
  std::vector<Cell> cells_;          // rows_ rows (a growing canvas may hold spare rows after them)
  std::vector<std::uint8_t> dirty_;  // by cell
  std::vector<std::uint8_t> row_dirty_;  // by physical row
  int top_ = 0;                          // physical row that holds screen row 1 (a ring of rows)
  std::size_t cursor_physical_ = 0;
  std::size_t row_start_ = 0;  // index of the cursor row's first cell
  int column_ = 1;
  int row_ = 1;
  int rows_used_ = 0;
  std::uint8_t attr_ = kDefaultAttr;
  bool any_dirty_ = false;
  // In the padding after the bytes above: the display loop's writes are
  // measurably slower when the model grows by a word.
  std::uint16_t clears_ = 0;
  int pending_scrolls_ = 0;
  std::uint64_t bells_ = 0;
};

}  // namespace console
