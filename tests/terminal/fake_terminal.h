// A small terminal emulator for the renderer's tests: it understands exactly
// the sequences the renderer may send and flags anything else, so a test can
// compare what a terminal would show with the screen model, and can tell
// when a byte reached the terminal that the renderer never meant to send.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/screen.h"

namespace termtest {

// Code page 437 glyphs as code points, copied once so that the emulator's
// per-cell work stays inside this header.
inline const std::array<char32_t, 256>& Glyphs() {
  static const std::array<char32_t, 256> glyphs = [] {
    std::array<char32_t, 256> g{};
    for (int b = 0; b < 256; ++b)
      g[static_cast<std::size_t>(b)] = console::Cp437ToUnicode(static_cast<std::uint8_t>(b));
    return g;
  }();
  return glyphs;
}

// The code point of one UTF-8 character in its shortest form, or 0x10000
// when `n` bytes at `u` are not one such character of the first plane.
inline char32_t ShortestCodePoint(const unsigned char* u, std::size_t n) {
  char32_t cp = 0x10000;
  if (n == 1 && u[0] < 0x80) {
    cp = u[0];
  } else if (n == 2 && (u[0] & 0xE0) == 0xC0 && (u[1] & 0xC0) == 0x80) {
    cp = static_cast<char32_t>(((u[0] & 0x1F) << 6) | (u[1] & 0x3F));
    if (cp < 0x80) cp = 0x10000;  // overlong
  } else if (n == 3 && (u[0] & 0xF0) == 0xE0 && (u[1] & 0xC0) == 0x80 && (u[2] & 0xC0) == 0x80) {
    cp = static_cast<char32_t>(((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F));
    if (cp < 0x800) cp = 0x10000;  // overlong
  }
  return cp;
}

// By code point of the first plane: the code page 437 byte whose glyph it
// is and that Utf8ToCp437 gives back for its UTF-8 form, or -1.
inline const std::int16_t* QuickGlyphBytes() {
  static const auto* table = [] {
    auto* t = new std::array<std::int16_t, 0x10000>;
    t->fill(-1);
    for (int b = 0; b < 256; ++b) {
      auto byte = static_cast<std::uint8_t>(b);
      char32_t cp = console::Cp437ToUnicode(byte);
      std::string back = console::Utf8ToCp437(console::Cp437Utf8(byte));
      if (cp < 0x10000 && back.size() == 1 && static_cast<std::uint8_t>(back[0]) == byte)
        (*t)[cp] = static_cast<std::int16_t>(b);
    }
    return t->data();
  }();
  return table;
}

// The code page 437 byte that Utf8ToCp437 gives for one UTF-8 character (its
// first byte), looked up in a table for the glyphs the renderer sends, so a
// frame of 2,000 glyphs costs no allocation.
inline std::uint8_t GlyphByte(std::string_view utf8) {
  // Only the shortest forms of the table's glyphs take the quick way.
  const char32_t cp =
      ShortestCodePoint(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
  if (cp < 0x10000 && QuickGlyphBytes()[cp] >= 0)
    return static_cast<std::uint8_t>(QuickGlyphBytes()[cp]);
  std::string glyph = console::Utf8ToCp437(utf8);
  return glyph.empty() ? 0 : static_cast<std::uint8_t>(glyph[0]);
}

// Checks a byte stream sent to the terminal: UTF-8 glyphs, CR, LF, BEL and
// these sequences only: CSI n;m H, CSI n C, CSI n X, CSI n L, CSI t;b r,
// CSI r, CSI ... m, CSI K, CSI J, CSI ? 25 h, CSI 6 n. Returns "" or what
// is wrong. Erasing the whole screen or the history (CSI 2 J, CSI 3 J) is
// among the wrong ones.
inline std::string FindForeignBytes(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b == '\r' || b == '\n' || b == '\a' || (b >= 0x20 && b < 0x7F)) {
      ++i;
      continue;
    }
    if (b == 0x1B) {
      if (i + 1 >= s.size() || s[i + 1] != '[')
        return "ESC not followed by [ at " + std::to_string(i);
      std::size_t j = i + 2;
      bool private_mode = j < s.size() && s[j] == '?';
      if (private_mode) ++j;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
      if (j >= s.size()) return "unfinished sequence at " + std::to_string(i);
      std::string body(s.substr(i + 2, j - i - 2));
      char f = s[j];
      bool ok = private_mode
                    ? (body == "?25" && f == 'h')
                    : (f == 'H' || f == 'C' || f == 'X' || f == 'L' || f == 'r' || f == 'm' ||
                       (f == 'n' && body == "6") || ((f == 'K' || f == 'J') && body.empty()));
      if (!ok) return "unexpected sequence ESC [" + body + f + " at " + std::to_string(i);
      i = j + 1;
      continue;
    }
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size())
      return "bad byte " + std::to_string(b) + " at " + std::to_string(i);
    if (GlyphByte(s.substr(i, n)) == '?')
      return "glyph outside code page 437 at " + std::to_string(i);
    i += n;
  }
  return "";
}

struct FakeCell {
  char32_t glyph = U'S';          // what the shell left: never written by the program
  std::uint8_t fg = 39, bg = 49;  // SGR colour parameters
  bool blink = false;
};

class FakeTerminal {
 public:
  FakeTerminal(int columns, int rows) { Reset(columns, rows); }

  // A fresh terminal of this size, as the constructor makes it (the memory
  // is kept, so a fuzz target can reuse one).
  void Reset(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    top_ = 1;
    bottom_ = rows;
    col_ = row_ = 1;
    wrap_ = false;
    bells_ = 0;
    history_.clear();
    pen_ = FakeCell{U' ', 39, 49, false};
    error_.clear();
    // Copied from a screenful made once: one block copy, not a store a cell.
    static const std::vector<FakeCell> kLeftByShell(120 * 40);
    const auto cells = static_cast<std::size_t>(columns * rows);
    if (cells <= kLeftByShell.size()) {
      cells_.assign(kLeftByShell.begin(),
                    kLeftByShell.begin() + static_cast<std::ptrdiff_t>(cells));
    } else {
      cells_.assign(cells, FakeCell{});
    }
    touched_.assign(static_cast<std::size_t>(rows), 0);
  }

  // Feeds bytes the way a terminal with ONLCR output processing gets them.
  void Feed(std::string_view s) {
    if (check_bytes_) {
      std::string foreign = FindForeignBytes(s);
      if (!foreign.empty() && error_.empty()) error_ = foreign;
    }
    // Every byte of every frame passes here: read through a plain pointer.
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t size = s.size();
    for (std::size_t i = 0; i < size;) {
      const unsigned char b = d[i];
      if (b == 0x1B) {
        std::size_t j = i + 2;
        if (j < size && d[j] == '?') ++j;
        Parameters v;
        for (; j < size; ++j) {
          const unsigned char c = d[j];
          if (c == ';') {
            if (v.count < Parameters::kMax) ++v.count;
          } else if (c >= '0' && c <= '9') {
            int& x = v.values[v.count - 1];
            x = x > 99999 ? x : x * 10 + (c - '0');
          } else {
            break;
          }
        }
        if (j >= size) break;
        Csi(v, static_cast<char>(d[j]));
        i = j + 1;
      } else if (b == '\r') {
        col_ = 1;
        wrap_ = false;
        ++i;
      } else if (b == '\n') {
        col_ = 1;
        wrap_ = false;
        LineFeed();
        ++i;
      } else if (b == '\a') {
        ++bells_;
        ++i;
      } else {
        const std::size_t n = std::min<std::size_t>(b >= 0xF0   ? 4
                                                    : b >= 0xE0 ? 3
                                                    : b >= 0xC0 ? 2
                                                                : 1,
                                                    size - i);
        // The glyph a table lookup finds is its own code point.
        const char32_t cp = ShortestCodePoint(d + i, n);
        if (cp < 0x10000 && glyph_bytes_[cp] >= 0) {
          Put(cp);
        } else {
          Put(Glyphs()[GlyphByte(s.substr(i, n))]);
        }
        i += n;
      }
    }
  }

  const FakeCell& at(int column, int row) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  int cursor_column() const { return col_; }
  int cursor_row() const { return row_; }
  int bells() const { return bells_; }
  // Rows that scrolled off the top of the whole screen into the history, as
  // text (the glyphs as code points), oldest first.
  const std::vector<std::u32string>& history() const { return history_; }
  // Whether anything was drawn on the row, erased or scrolled through it
  // since the last ForgetTouched().
  bool touched(int row) const { return touched_[static_cast<std::size_t>(row - 1)] != 0; }
  void ForgetTouched() { std::fill(touched_.begin(), touched_.end(), std::uint8_t{0}); }
  const std::string& error() const { return error_; }
  // On for a caller that looks at history(); off, rows scrolled off are
  // forgotten at no cost.
  void set_keep_history(bool keep) { keep_history_ = keep; }
  // Off for a caller that checks every byte fed with a stricter grammar of
  // its own; error() then stays empty.
  void set_check_bytes(bool check) { check_bytes_ = check; }

  // The PC attribute a cell's colours stand for.
  static int PcAttr(const FakeCell& c) {
    static constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = c.fg >= 90 ? 8 + kPcOfAnsi[c.fg - 90] : kPcOfAnsi[(c.fg - 30) & 7];
    int bg = c.bg >= 100 ? kPcOfAnsi[c.bg - 100] : kPcOfAnsi[(c.bg - 40) & 7];
    bool blink = c.blink || c.bg >= 100;
    return fg | (bg << 4) | (blink ? 0x80 : 0);
  }

  // Compares terminal row `terminal_row` with model row `model_row` over
  // the first `columns` columns; "" when they agree.
  std::string CompareRow(const console::Screen& model, int model_row, int terminal_row,
                         int columns) const {
    // A fuzz target compares every row of every frame: plain pointers.
    const char32_t* glyphs = Glyphs().data();
    const console::Cell* model_cells = model.row_cells(model_row);
    const FakeCell* shown =
        cells_.data() + static_cast<std::ptrdiff_t>(terminal_row - 1) * columns_;
    for (int c = 1; c <= columns; ++c) {
      const console::Cell& m = model_cells[c - 1];
      const FakeCell& t = shown[c - 1];
      char32_t want = glyphs[m.ch];
      if (t.glyph != want || PcAttr(t) != m.attr)
        return "model " + std::to_string(c) + "," + std::to_string(model_row) +
               " vs terminal row " + std::to_string(terminal_row) + ": glyph " +
               std::to_string(t.glyph) + " want " + std::to_string(want) + ", attr " +
               std::to_string(PcAttr(t)) + " want " + std::to_string(m.attr);
    }
    return "";
  }

 private:
  // The parameters of a sequence: digits and ';' only (FindForeignBytes
  // flags anything else); an empty one is 0.
  struct Parameters {
    static constexpr std::size_t kMax = 16;
    int values[kMax] = {};
    std::size_t count = 1;
    std::size_t size() const { return count; }
    int operator[](std::size_t i) const { return values[i]; }
    const int* begin() const { return values; }
    const int* end() const { return values + count; }
  };

  void Csi(const Parameters& v, char f) {
    auto arg = [&](std::size_t i, int def) { return i < v.size() && v[i] > 0 ? v[i] : def; };
    wrap_ = false;
    switch (f) {
      case 'H':
        row_ = std::min(arg(0, 1), rows_);
        col_ = std::min(arg(1, 1), columns_);
        break;
      case 'C':
        col_ = std::min(col_ + arg(0, 1), columns_);
        break;
      case 'X':
        for (int k = 0; k < arg(0, 1) && col_ + k <= columns_; ++k) Cell(col_ + k, row_) = Blank();
        Touch(row_, row_);
        break;
      case 'L':
        for (int k = 0; k < arg(0, 1); ++k) ScrollDown();
        col_ = 1;
        break;
      case 'K':  // to the end of the row
        for (int c = col_; c <= columns_; ++c) Cell(c, row_) = Blank();
        Touch(row_, row_);
        break;
      case 'J':  // to the end of the screen
        for (int c = col_; c <= columns_; ++c) Cell(c, row_) = Blank();
        for (int r = row_ + 1; r <= rows_; ++r) std::fill_n(&Cell(1, r), columns_, Blank());
        Touch(row_, rows_);
        break;
      case 'r':
        top_ = arg(0, 1);
        bottom_ = arg(1, rows_);
        row_ = col_ = 1;
        break;
      case 'm':
        for (int x : v) {
          if (x == 0) {
            pen_ = FakeCell{};
          } else if (x == 5) {
            pen_.blink = true;
          } else if (x == 25) {
            pen_.blink = false;
          } else if ((x >= 30 && x <= 37) || (x >= 90 && x <= 97)) {
            pen_.fg = static_cast<std::uint8_t>(x);
          } else if ((x >= 40 && x <= 47) || (x >= 100 && x <= 107)) {
            pen_.bg = static_cast<std::uint8_t>(x);
          }
        }
        break;
      default:
        break;
    }
  }

  void Touch(int first, int last) {
    for (int r = std::max(first, 1); r <= std::min(last, rows_); ++r)
      touched_[static_cast<std::size_t>(r - 1)] = 1;
  }

  FakeCell& Cell(int column, int row) { return cells_.data()[(row - 1) * columns_ + column - 1]; }
  FakeCell Blank() const {
    FakeCell b = pen_;
    b.glyph = U' ';
    return b;
  }

  void Put(char32_t glyph) {
    if (wrap_) {
      col_ = 1;
      LineFeed();
      wrap_ = false;
    }
    FakeCell c = pen_;
    c.glyph = glyph;
    Cell(col_, row_) = c;
    touched_[static_cast<std::size_t>(row_ - 1)] = 1;
    if (col_ == columns_) {
      wrap_ = true;
    } else {
      ++col_;
    }
  }

  void LineFeed() {
    if (row_ == bottom_) {
      if (top_ == 1 && bottom_ == rows_ && keep_history_) {
        std::u32string& line = history_.emplace_back();
        for (int c = 1; c <= columns_; ++c) line += Cell(c, 1).glyph;
      }
      // A row at a time: rows do not overlap, so each is a plain block copy
      // (one overlapping move of the whole region is far slower under the
      // address sanitizer).
      const auto row_bytes = static_cast<std::size_t>(columns_) * sizeof(FakeCell);
      for (int r = top_; r < bottom_; ++r) std::memcpy(&Cell(1, r), &Cell(1, r + 1), row_bytes);
      std::fill_n(&Cell(1, bottom_), columns_, Blank());
      Touch(top_, bottom_);
    } else if (row_ < rows_) {
      ++row_;
    }
  }

  void ScrollDown() {
    if (bottom_ > row_)
      std::copy_backward(&Cell(1, row_), &Cell(1, bottom_), &Cell(1, bottom_) + columns_);
    std::fill_n(&Cell(1, row_), columns_, Blank());
    Touch(row_, bottom_);
  }

  int columns_ = 0, rows_ = 0;
  int top_ = 1, bottom_ = 0;
  int col_ = 1, row_ = 1;
  bool wrap_ = false;
  int bells_ = 0;
  FakeCell pen_{U' ', 39, 49, false};
  std::vector<FakeCell> cells_;
  const std::int16_t* glyph_bytes_ = QuickGlyphBytes();
  std::vector<std::uint8_t> touched_;
  std::string error_;
  bool check_bytes_ = true;
  bool keep_history_ = false;
  std::vector<std::u32string> history_;
};

}  // namespace termtest
