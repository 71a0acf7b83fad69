// How each cell becomes display-file bytes. A colour code is a backquote
// and two hexadecimal digits giving the whole attribute (three bytes, as
// short as any code that changes it). The backquote, the pipe and the
// tilde lead codes; one is drawn as itself when the two bytes after it do
// not make a code, which MSGSHOW then writes back as they stand. So a
// leader is followed by the next two cells of the row when they are in the
// same colours and make no code; otherwise by a backspace, which moves back
// onto the leader without erasing it, and the leader once more (in the last
// column, where the cursor has already moved to the next row, by two
// backspaces, which stay at its first column).
#include "msgimport/display_writer.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/cp437.h"
#include "console/screen.h"
#include "msgrender/formats.h"

namespace msgimport {
namespace {

using console::Cell;
using console::kColumns;

constexpr char kBackspace = 8;
// The output is handed on in blocks of about this size.
constexpr std::size_t kBlock = 1 << 16;
constexpr std::string_view kMacroLetters = "CDEFMOPQRSTUV";

constexpr bool IsLeader(std::uint8_t c) { return c == '`' || c == '|' || c == '~'; }

// Glyphs the console acts on wherever they are written, and the end-of-file
// byte, which ends the display where a code does not read it.
constexpr bool NeverDrawn(std::uint8_t c) {
  return c == 7 || c == 8 || c == 10 || c == 13 || c == 26;
}

// Glyphs written as they are, whatever surrounds them.
struct PlainTable {
  std::array<bool, 256> plain{};
  constexpr PlainTable() {
    for (int b = 0; b < 256; ++b) {
      const auto c = static_cast<std::uint8_t>(b);
      plain[static_cast<std::size_t>(b)] = !NeverDrawn(c) && !IsLeader(c);
    }
  }
  constexpr bool operator[](std::uint8_t c) const { return plain[c]; }
};
constexpr PlainTable kPlain;

bool IsUpperHex(std::uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Whether MSGSHOW takes the leader and the two bytes after it as a code.
// For the tilde every code letter counts, whatever follows it.
bool MakesCode(std::uint8_t lead, std::uint8_t a, std::uint8_t b) {
  switch (lead) {
    case '`':
      return IsUpperHex(a) && IsUpperHex(b);
    case '|':
      return (a >= '0' && a <= '2' && b >= '0' && b <= '9') || (a == '3' && (b == '0' || b == '1'));
    default:
      return kMacroLetters.find(static_cast<char>(a)) != std::string_view::npos;
  }
}

class RowWriter {
 public:
  RowWriter(std::string& out, long& substituted) : out_(out), substituted_(substituted) {}

  void Row(const Cell* row, int length) {
    Open();
    for (int c = 0; c < length; ++c) {
      const Cell& cell = row[c];
      std::uint8_t glyph = cell.ch;
      if (kPlain[glyph]) {
        SetAttr(cell.attr);
        Put(static_cast<char>(glyph));
        continue;
      }
      // The end-of-file glyph is drawn as the second byte after a leader
      // ("|", a backspace, 26), except in the last column, where the
      // backspace cannot reach back.
      const bool eof_here = glyph == 26 && c < kColumns - 1;
      if (NeverDrawn(glyph) && !eof_here) {
        glyph = console::Cp437LookAlike(glyph);
        ++substituted_;
      }
      SetAttr(cell.attr);
      if (eof_here) {
        Put('|');
        Put(kBackspace);
        Put(static_cast<char>(26));
        continue;
      }
      Put(static_cast<char>(glyph));
      if (!IsLeader(glyph)) continue;
      if (c + 2 < length && Raw(row[c + 1], cell.attr) && Raw(row[c + 2], cell.attr) &&
          !MakesCode(glyph, row[c + 1].ch, row[c + 2].ch)) {
        Put(static_cast<char>(row[c + 1].ch));
        Put(static_cast<char>(row[c + 2].ch));
        c += 2;
      } else {
        Put(kBackspace);
        Put(c == kColumns - 1 ? kBackspace : static_cast<char>(glyph));
      }
    }
    Close();
  }

 private:
  // The most a row, or a row's end, adds: a code, a leader, a backspace
  // and the leader again for every cell.
  static constexpr std::size_t kMostPerRow = kColumns * 6 + 8;
  // Bytes go straight into the output, which is made room for a row at a
  // time: a per-byte append would cost more than the rest of the import.
  void Open() {
    if (out_.size() < used_ + kMostPerRow) out_.resize(2 * out_.size() + kMostPerRow);
    p_ = out_.data() + used_;
  }
  void Close() { used_ = static_cast<std::size_t>(p_ - out_.data()); }
  void Put(char c) { *p_++ = c; }

  // Whether a cell can follow a leader as one of the two bytes it takes.
  static bool Raw(const Cell& cell, std::uint8_t attr) {
    return cell.attr == attr && cell.ch != 7 && cell.ch != 8 && cell.ch != 10 && cell.ch != 13;
  }
  void SetAttr(std::uint8_t attr) {
    if (attr == current_) return;
    static constexpr char kHex[] = "0123456789ABCDEF";
    Put('`');
    Put(kHex[attr >> 4]);
    Put(kHex[attr & 15]);
    current_ = attr;
  }

 public:
  // Ends the row with CR LF. A row the line feed adds below the screen (or
  // the growing canvas) is filled in the current colours, so they are made
  // ones whose blanks show nothing first: those of `next`, the next row's
  // first cell, when its blanks show nothing, else light grey on black.
  // Ends the row with CR LF in `attr`, for a row to be made in it.
  void EndRowIn(std::uint8_t attr) {
    Open();
    SetAttr(attr);
    Put('\r');
    Put('\n');
    Close();
  }
  void EndRow(std::uint8_t next, bool ice) {
    Open();
    if (!msgrender::IsBareBlank(Cell{' ', current_}, ice)) {
      SetAttr(msgrender::IsBareBlank(Cell{' ', next}, ice) ? next : console::kDefaultAttr);
    }
    Put('\r');
    Put('\n');
    Close();
  }

 private:
  std::string& out_;
  long& substituted_;
  std::size_t used_ = 0;
  char* p_ = nullptr;
  std::uint8_t current_ = console::kDefaultAttr;

 public:
  // The output, cut to the bytes written.
  void Finish() { out_.resize(used_); }
  std::size_t size() const { return used_; }
  // Starts the output afresh, its room kept.
  void Restart() { used_ = 0; }
};

}  // namespace

bool WriteDisplayFile(const Grid& grid, bool ice, long* substituted, const Sink& sink) {
  const int width = grid.stored();
  std::array<Cell, kColumns> row{};
  // Rows up to the last that shows anything.
  auto fill = [&](int r) {
    const Cell* cells = grid.row(r);
    for (int c = 0; c < width; ++c) row[static_cast<std::size_t>(c)] = cells[c];
    for (int c = width; c < kColumns; ++c) row[static_cast<std::size_t>(c)] = Cell{};
    return msgrender::RowLength(row.data(), ice);
  };
  int last = grid.rows() - 1;
  while (last >= 0 && fill(last) == 0) --last;
  // A last row of blanks in the colours that end a full row above it is
  // the row that full row's wrap fills anyway: writing it would make one
  // more.
  if (last >= 1 && fill(last - 1) == kColumns) {
    const std::uint8_t wrap_attr = row[kColumns - 1].attr;
    fill(last);
    bool filled = true;
    for (const Cell& cell : row) filled = filled && cell == Cell{' ', wrap_attr};
    if (filled) --last;
  }

  // A last row below the first screen is made by the line end or the wrap
  // that reaches it, filled in the colours of that moment. When it ends in
  // blanks whose colours show, it is made in those colours and its trailing
  // blanks are not written: a write in its last column would wrap and add
  // one more row in them.
  int tail_length = -1;  // the last row's cells to write, when so
  std::uint8_t tail_attr = 0;
  if (last >= console::kRows) {
    fill(last);
    const Cell end = row[kColumns - 1];
    if (end.ch == ' ' && !msgrender::IsBareBlank(end, ice)) {
      tail_length = kColumns;
      while (tail_length > 0 && row[static_cast<std::size_t>(tail_length - 1)] == end)
        --tail_length;
      tail_attr = end.attr;
    }
  }

  std::string out;
  long count = 0;
  RowWriter writer(out, count);
  // A row that fills all 80 columns has wrapped to the next already, which
  // may thus be a new row filled in the colours of the last cell: when its
  // blanks show, the next row is written whole.
  bool wrapped = false;  // the row before filled all 80 columns
  std::uint8_t wrap_attr = 0;
  for (int r = 0; r <= last; ++r) {
    int length = fill(r);
    if (wrapped && !msgrender::IsBareBlank(Cell{' ', wrap_attr}, ice)) length = kColumns;
    if (r == last && tail_length >= 0 && (!wrapped || wrap_attr == tail_attr)) length = tail_length;
    writer.Row(row.data(), length);
    wrapped = length == kColumns;
    wrap_attr = row[kColumns - 1].attr;
    if (r < last && length < kColumns) {
      if (r + 1 == last && tail_length >= 0) {
        writer.EndRowIn(tail_attr);
      } else {
        fill(r + 1);
        writer.EndRow(row[0].attr, ice);
      }
    }
    if (sink && writer.size() >= kBlock) {
      writer.Finish();
      if (!sink(out)) return false;
      writer.Restart();
    }
  }
  writer.Finish();
  *substituted += count;
  return !sink || out.empty() || sink(out);
}

std::string DisplayFile(const Grid& grid, bool ice, long* substituted) {
  std::string out;
  WriteDisplayFile(grid, ice, substituted, [&out](std::string_view block) {
    out += block;
    return true;
  });
  return out;
}

}  // namespace msgimport
