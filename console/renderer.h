// The terminal renderer: the one place that knows output escape sequences.
// It compares the screen model with what the terminal last showed and
// produces the bytes that bring the terminal up to date. No file
// descriptors: model in, bytes out. It never allocates after construction,
// so the exit path of a signal handler can draw a last frame with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/cp437.h"
#include "console/screen.h"

namespace console {

// A fixed-capacity output buffer for one frame.
class FrameBuffer {
 public:
  static constexpr std::size_t kCapacity = 128 * 1024;  // a full repaint is under 60 KiB
  void Append(std::string_view s);
  // The glyphs of `count` cells as Cp437Utf8 gives them, each copied as one
  // word.
  void AppendGlyphs(const Cell* cells, int count);
  void Append(char c);
  void AppendNumber(int n);
  const char* data() const { return bytes_.data(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, kCapacity> bytes_{};
  std::size_t size_ = 0;
};

class Renderer {
 public:
  explicit Renderer(bool ice_colours = false) : ice_(ice_colours) {}

  // The terminal's size in columns and rows. Whatever it shows becomes
  // unknown, so the next frame redraws every cell the program wrote.
  void SetGeometry(int columns, int rows);

  // Places the model on the terminal at start-up, given the terminal row
  // and column the cursor stands on (1-based), and returns the model row the
  // cursor is on. On a terminal of 25 rows or more model row r is terminal
  // row r (shifted down when the cursor is below row 25); on a shorter one
  // the view of the model follows the cursor. The rows above the cursor,
  // and its own when it is past column 1, hold what was there before.
  int StartAt(int terminal_row, int terminal_column = 1);

  // The terminal's cursor is known to stand at this place (after a cursor
  // report), or is unknown.
  void SetTerminalCursor(int terminal_column, int terminal_row);

  // Forgets what the terminal shows: the next frame redraws what the
  // program wrote.
  void Invalidate();

  // Appends one frame: terminal scrolls for the model's scrolls, the cells
  // that differ from what the terminal shows, a bell for each the model
  // rang (at most kMaxBellsPerFrame), and the cursor at the model's cursor.
  // The model is only read: once the frame is written, the caller takes its
  // damage (Screen::TakeDamage). The screen is the PC's 80x25.
  //
  // From the model's first clear on, the whole window is the program's: that
  // frame first scrolls what the window showed before into the terminal's
  // history (never erasing the history itself), and the PC screen moves to
  // the top left. Whatever lies outside the 80x25 area is blanked at every
  // clear and whenever the terminal's contents are unknown (a resize, a
  // return from a stop), and nothing is ever drawn there.
  void Render(const Screen& screen, FrameBuffer& out);

  // Bells the model rang that no frame has sent yet, and a frame of them
  // alone (at most kMaxBellsPerFrame), for the exit and for waits.
  bool BellsPending(const Screen& screen) const { return screen.bells() != bells_; }
  void AppendBells(const Screen& screen, FrameBuffer& out);
  static constexpr std::uint64_t kMaxBellsPerFrame = 1024;

  // Appends what hands the terminal back to the shell, at exit and on a
  // stop: no scroll margins, the terminal's own colours and attributes
  // (SGR 0), the cursor visible in column 1 of a fresh line: the row below
  // the lowest row the program drew on, or below the cursor when that is
  // lower (the cursor's own row when it stands in column 1). Past the
  // bottom a line feed scrolls. Relies on nothing the renderer believes
  // about the terminal's state.
  void AppendLeave(const Screen& screen, FrameBuffer& out) const;

  // The SGR sequence for a PC attribute, from a reset state.
  void AppendFullAttr(std::uint8_t attr, FrameBuffer& out) const;

  // Asks the terminal where its cursor is; the answer arrives as input
  // (KeyDecoder::ExpectCursorReport).
  static std::string_view CursorQuery() { return "\x1b[6n"; }
  // Ends any sequence a frame cut short left unfinished on the terminal
  // (CAN), so what follows is read afresh.
  static std::string_view CancelSequence() { return "\x18"; }

  int view_top() const { return view_top_; }
  int origin() const { return origin_; }

 private:
  int VisibleRows() const { return rows_ < kRows ? rows_ : kRows; }
  int VisibleColumns() const { return columns_ < kColumns ? columns_ : kColumns; }
  static std::size_t ShownIndex(int view_row, int column) {
    return static_cast<std::size_t>(view_row * kColumns + column - 1);
  }
  bool& written(int row, int column) {
    return written_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
  }
  void ForgetAllRows() { forgotten_.fill(true); }
  void UpdateWritten(const Screen& screen, int scrolls, bool* all_dirty);
  void FollowCursor(int cursor_row);
  void ScrollTerminal(int lines, FrameBuffer& out);
  void MoveCursor(int terminal_column, int terminal_row, FrameBuffer& out);
  void SetAttr(std::uint8_t attr, FrameBuffer& out);
  void PlaceCursor(const Screen& screen, int* column, int* row) const;
  void TakeWindow(FrameBuffer& out);
  void BlankOutside(FrameBuffer& out);

  bool ice_;
  int columns_ = kColumns, rows_ = kRows;
  int origin_ = 0;    // terminal rows above the first row shown
  int view_top_ = 1;  // the model row shown on the first visible row
  // What the terminal shows on visible row v (0-based), column c (1-based),
  // where shown_known_ says it is known (ShownIndex). Kept in the model's
  // layout, so a row that already shows the model compares in one go.
  std::array<Cell, kColumns * kRows> shown_{};
  std::array<bool, kColumns * kRows> shown_known_{};
  // Visible rows whose shown cells are all unknown, whatever shown_known_
  // says (cleared when the row is next drawn). With these, a frame visits
  // only the rows the model changed or the terminal lost: every other row
  // already shows every cell the program wrote.
  std::array<bool, kRows> forgotten_ = [] {
    std::array<bool, kRows> all{};
    all.fill(true);
    return all;
  }();
  // Model cells the program has written since start (they move with scrolls).
  std::array<bool, kColumns * kRows> written_{};
  bool cursor_known_ = false;
  int cursor_column_ = 1, cursor_row_ = 1;  // terminal coordinates
  bool attr_known_ = false;
  std::uint8_t attr_ = 0;
  std::uint64_t bells_ = 0;
  std::uint16_t clears_ = 0;  // the model's clears already acted on
  // Until the model's first clear the window still shows what was there
  // before: this many rows from the top, and the rows frames have drawn on.
  bool window_taken_ = false;
  int earlier_rows_ = 0;
  int lowest_drawn_ = 0;
  bool outside_unknown_ = true;  // what lies outside the 80x25 area may not be blank
};

}  // namespace console
