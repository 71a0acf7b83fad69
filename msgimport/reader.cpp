// The interpreter of art files. It follows the reference renderer of the
// field cell for cell, quirks included, since that is how the art was
// checked by those who drew it:
// - a glyph is drawn at the cursor, which then moves right; a cursor that
//   reaches the right edge exactly, by a glyph, a tab or a sequence, moves
//   to the start of the next row at once, so a glyph in the last column
//   followed by a line feed leaves an empty row. A cursor placed beyond the
//   edge draws nothing until the next line feed.
// - line feed: start of the next row; carriage return: nothing; tab: eight
//   columns right; byte 26: the end of the picture.
// - ESC [ starts a sequence that ends at the first of the final bytes below
//   within 14 bytes; without one, ESC, [ and one more byte are dropped. An
//   ESC without [ is dropped.
// - SGR state is a foreground and a background number that bold and (with
//   iCE colours) blink raise by 8 each time they are given; reverse video
//   swaps them when a cell is drawn. An empty SGR changes nothing.
// The reference renderer ignores the bright colours 90-97 and 100-107 and
// 24-bit colours that modern editors write; they are taken as bright
// colours and the nearest of the sixteen here, so nothing drawn is lost.
#include "msgimport/reader.h"

#include <array>
#include <cstdint>

#include "console/colours.h"

namespace msgimport {
namespace {

using console::Cell;

constexpr int kTab = 8;
// The longest parameter text of a sequence, before its final byte.
constexpr std::size_t kMaxParameters = 13;

bool IsFinal(char c) {
  switch (c) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'f':
    case 'J':
    case 'K':
    case 'h':
    case 'l':
    case 'm':
    case 'p':
    case 's':
    case 't':
    case 'u':
      return true;
    default:
      return false;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `text` as a decimal number, held below a bound no picture reaches; 0 when
// it is empty or holds anything but digits, as the reference renderer
// reads it.
int Number(std::string_view text) {
  int n = 0;
  for (char c : text) {
    if (!IsDigit(c)) return 0;
    if (n < 10000000) n = n * 10 + (c - '0');
  }
  return n;
}

// The nearest of the first `count` VGA colours to 0xRRGGBB.
int NearestColour(std::uint32_t rgb, int count) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t v = console::kVgaRgb[static_cast<std::size_t>(i)];
    long d = 0;
    for (int shift : {16, 8, 0}) {
      const long delta =
          static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((v >> shift) & 0xFF);
      d += delta * delta;
    }
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

bool IsVgaColour(std::uint32_t rgb) {
  for (std::uint32_t v : console::kVgaRgb) {
    if (v == rgb) return true;
  }
  return false;
}

// The colour of an entry of the 256-colour palette, 0xRRGGBB.
std::uint32_t Palette256(int n) {
  if (n < 16) {
    const int pc = console::kAnsiOfPc[static_cast<std::size_t>(n & 7)] + (n & 8);
    return console::kVgaRgb[static_cast<std::size_t>(pc)];
  }
  if (n < 232) {
    static constexpr std::array<std::uint32_t, 6> kLevel = {0, 95, 135, 175, 215, 255};
    n -= 16;
    return kLevel[static_cast<std::size_t>(n / 36)] << 16 |
           kLevel[static_cast<std::size_t>(n / 6 % 6)] << 8 |
           kLevel[static_cast<std::size_t>(n % 6)];
  }
  const std::uint32_t grey = static_cast<std::uint32_t>(8 + 10 * (n - 232));
  return grey << 16 | grey << 8 | grey;
}

class Interpreter {
 public:
  Interpreter(const ReadOptions& options, Grid* grid, Counts* counts)
      : options_(options),
        grid_(*grid),
        counts_(*counts),
        width_(grid->width()),
        stored_(grid->stored()) {
    // The bytes that are not simply drawn.
    for (int c : {26, 10, 13, 9}) special_[static_cast<std::size_t>(c)] = true;
    if (options.source == Source::kAnsi || options.source == Source::kPipe) special_[27] = true;
    if (options.source == Source::kPcboard) special_['@'] = true;
    if (options.source == Source::kPipe) special_['|'] = true;
  }

  void Run(std::string_view body);

 private:
  void Draw(std::uint8_t glyph) {
    if (static_cast<unsigned>(column_) < static_cast<unsigned>(stored_) && row_ >= 0) {
      if (row_ != line_row_) {
        if (row_ >= kMaxRows) {
          ++counts_.skipped;
          if (++column_ == width_) NextRow();
          return;
        }
        line_ = grid_.RowForWrite(row_);
        line_row_ = row_;
      }
      line_[column_] = Cell{glyph, attr_};
    }
    if (++column_ == width_) NextRow();
  }
  // Draws the glyphs from `i` up to the next byte that is not simply drawn
  // or the right edge, whichever comes first; gives the index after them.
  std::size_t DrawRun(std::string_view body, std::size_t i) {
    if (column_ < 0 || column_ >= stored_ || row_ < 0 || row_ >= kMaxRows) {
      Draw(static_cast<std::uint8_t>(body[i]));
      return i + 1;
    }
    if (row_ != line_row_) {
      line_ = grid_.RowForWrite(row_);
      line_row_ = row_;
    }
    const std::size_t end = i + static_cast<std::size_t>(stored_ - column_) < body.size()
                                ? i + static_cast<std::size_t>(stored_ - column_)
                                : body.size();
    console::Cell* cell = line_ + column_;
    std::size_t j = i;
    while (j < end && !special_[static_cast<std::uint8_t>(body[j])]) {
      *cell++ = Cell{static_cast<std::uint8_t>(body[j]), attr_};
      ++j;
    }
    column_ += static_cast<int>(j - i);
    if (column_ == width_) NextRow();
    return j;
  }
  void NextRow() {
    column_ = 0;
    if (row_ < kMaxRows) ++row_;
  }
  // `i` at an @ of a PCBoard file: @X and two hexadecimal digits set the
  // background (8 and up blinking) and the foreground, @CLS@ clears, and
  // any other @ is dropped, as the reference renderer does; gives the index
  // after.
  std::size_t PcboardCode(std::string_view body, std::size_t i) {
    const std::string_view rest = body.substr(i);
    if (rest.size() >= 4 && (rest[1] == 'X' || rest[1] == 'x')) {
      const int high = HexValue(rest[2]), low = HexValue(rest[3]);
      if (high >= 0 && low >= 0) {
        background_ = high;
        foreground_ = low;
        blink_ = high >= 8;
        bold_ = low >= 8;
        reverse_ = false;
        UpdateAttr();
        return i + 4;
      }
    }
    if (rest.substr(0, 5) == "@CLS@") {
      grid_.Clear();
      line_row_ = -1;
      row_ = column_ = 0;
      return i + 5;
    }
    ++counts_.skipped;
    return i + 1;
  }
  // The attribute cells are drawn in, from the SGR state.
  void UpdateAttr();
  // `i` at an ESC; gives the index after the sequence.
  std::size_t Sequence(std::string_view body, std::size_t i);
  void Execute(char final, std::string_view parameters);
  void Sgr(std::string_view parameters);
  // One extended colour (38 or 48 and what follows): gives the index of its
  // last value in `values`.
  std::size_t ExtendedColour(const std::array<int, 32>& values, std::size_t count, std::size_t i);
  void SetTrueColour(bool foreground, std::uint32_t rgb);

  const ReadOptions& options_;
  Grid& grid_;
  Counts& counts_;
  const int width_;
  const int stored_;
  std::array<bool, 256> special_{};
  // The row being drawn on, while the grid has not grown or been cleared.
  console::Cell* line_ = nullptr;
  int line_row_ = -1;
  int row_ = 0, column_ = 0;
  int saved_row_ = 0, saved_column_ = 0;
  int foreground_ = 7, background_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false;
  std::uint8_t attr_ = console::kDefaultAttr;
};

void Interpreter::UpdateAttr() {
  int f, b;
  if (reverse_) {
    f = (background_ + (foreground_ & 8)) & 15;
    b = foreground_ & 7;
  } else {
    f = foreground_ & 15;
    b = background_ & 15;
  }
  const bool blink_bit = options_.ice ? b >= 8 : (blink_ || b >= 8);
  attr_ = static_cast<std::uint8_t>(f | (b & 7) << 4 | (blink_bit ? 0x80 : 0));
}

void Interpreter::Run(std::string_view body) {
  const std::size_t n = body.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = body[i];
    if (!special_[static_cast<std::uint8_t>(c)]) {
      i = DrawRun(body, i);
      continue;
    }
    switch (c) {
      case 26:
        return;
      case '\n':
        NextRow();
        ++i;
        continue;
      case '\r':
        ++i;
        continue;
      case '\t':
        column_ += kTab;
        if (column_ == width_) NextRow();
        ++i;
        continue;
      case 27:
        if (!special_[27]) break;
        if (i + 1 < n && body[i + 1] == '[') {
          i = Sequence(body, i);
          if (column_ == width_) NextRow();
        } else {
          ++counts_.skipped;
          ++i;
        }
        continue;
      case '@':
        if (options_.source == Source::kPcboard) {
          i = PcboardCode(body, i);
          continue;
        }
        break;
      case '|':
        if (options_.source == Source::kPipe && i + 2 < n && IsDigit(body[i + 1]) &&
            IsDigit(body[i + 2])) {
          const int code = (body[i + 1] - '0') * 10 + (body[i + 2] - '0');
          if (code < 16) {
            foreground_ = code;
            bold_ = code >= 8;
          } else if (code < 24) {
            background_ = (background_ & 8) | (code - 16);
          }
          if (code < 24) {
            UpdateAttr();
            i += 3;
            continue;
          }
        }
        break;
      default:
        break;
    }
    Draw(static_cast<std::uint8_t>(c));
    ++i;
  }
}

std::size_t Interpreter::Sequence(std::string_view body, std::size_t i) {
  const std::size_t start = i + 2;
  for (std::size_t k = 0; k <= kMaxParameters && start + k < body.size(); ++k) {
    const char c = body[start + k];
    if (IsFinal(c)) {
      Execute(c, body.substr(start, k));
      return start + k + 1;
    }
  }
  ++counts_.skipped;
  return i + 3;
}

void Interpreter::Execute(char final, std::string_view parameters) {
  const int n = Number(parameters);
  const int count = n == 0 ? 1 : n;  // a count of 0, or not a number, is 1
  switch (final) {
    case 'A':
      row_ -= count;
      if (row_ < 0) row_ = 0;
      break;
    case 'B':
      row_ = row_ + count > kMaxRows ? kMaxRows : row_ + count;
      break;
    case 'C':
      column_ += count;
      if (column_ > width_) column_ = width_;
      break;
    case 'D':
      column_ -= count;
      if (column_ < 0) column_ = 0;
      break;
    case 'H':
    case 'f': {
      // The numbers are the texts between semicolons, empty ones left out;
      // a leading semicolon leaves the row out. Each defaults to 1, but a 0
      // given is taken as it stands and puts the cursor outside the picture.
      std::array<std::string_view, 2> numbers{};
      std::size_t found = 0;
      if (!parameters.empty() && parameters[0] == ';') ++found;
      for (std::size_t p = 0; p < parameters.size() && found < numbers.size();) {
        std::size_t end = parameters.find(';', p);
        if (end == std::string_view::npos) end = parameters.size();
        if (end > p) numbers[found++] = parameters.substr(p, end - p);
        p = end + 1;
      }
      const int new_row = numbers[0].empty() ? 1 : Number(numbers[0]);
      row_ = (new_row > kMaxRows ? kMaxRows : new_row) - 1;
      column_ = (numbers[1].empty() ? 1 : Number(numbers[1])) - 1;
      break;
    }
    case 'J':
      if (n == 2) {
        grid_.Clear();
        line_row_ = -1;
        row_ = 0;
        column_ = 0;
      }
      break;
    case 'K':  // the reference renderer erases nothing
      break;
    case 'm':
      Sgr(parameters);
      break;
    case 't': {
      // 24-bit colour: 0 (background) or 1 (foreground), then red, green
      // and blue.
      std::array<int, 4> v{};
      std::size_t k = 0;
      std::size_t p = 0;
      while (k < v.size() && p <= parameters.size()) {
        const std::size_t end = parameters.find(';', p);
        v[k++] = Number(parameters.substr(p, end == std::string_view::npos ? end : end - p));
        if (end == std::string_view::npos) break;
        p = end + 1;
      }
      if (k == 4 && (v[0] == 0 || v[0] == 1)) {
        SetTrueColour(v[0] == 1, static_cast<std::uint32_t>((v[1] & 0xFF) << 16 |
                                                            (v[2] & 0xFF) << 8 | (v[3] & 0xFF)));
      } else {
        ++counts_.skipped;
      }
      break;
    }
    case 's':
      saved_row_ = row_;
      saved_column_ = column_;
      break;
    case 'u':
      row_ = saved_row_;
      column_ = saved_column_;
      break;
    default:  // h, l, p: modes and key definitions, nothing to draw
      ++counts_.skipped;
      break;
  }
}

void Interpreter::SetTrueColour(bool foreground, std::uint32_t rgb) {
  if (!IsVgaColour(rgb)) ++counts_.mapped;
  if (foreground) {
    foreground_ = NearestColour(rgb, 16);
  } else {
    background_ = NearestColour(rgb, options_.ice ? 16 : 8);
  }
  UpdateAttr();
}

std::size_t Interpreter::ExtendedColour(const std::array<int, 32>& values, std::size_t count,
                                        std::size_t i) {
  const bool foreground = values[i] == 38;
  if (i + 2 < count && values[i + 1] == 5) {
    const int n = values[i + 2] & 0xFF;
    SetTrueColour(foreground, Palette256(n));
    return i + 2;
  }
  if (i + 4 < count && values[i + 1] == 2) {
    SetTrueColour(foreground,
                  static_cast<std::uint32_t>((values[i + 2] & 0xFF) << 16 |
                                             (values[i + 3] & 0xFF) << 8 | (values[i + 4] & 0xFF)));
    return i + 4;
  }
  // Not a colour after all: only the 38 or 48 itself goes.
  ++counts_.skipped;
  return i;
}

void Interpreter::Sgr(std::string_view parameters) {
  // Empty parameters are left out, so "ESC[m" and "ESC[;m" change nothing.
  // Each value as Number reads it.
  std::array<int, 32> values{};
  std::size_t count = 0;
  int value = 0;
  bool any = false, digits = true;
  for (const char ch : parameters) {
    if (ch == ';') {
      if (any && count < values.size()) values[count++] = digits ? value : 0;
      value = 0;
      any = false;
      digits = true;
    } else {
      any = true;
      if (IsDigit(ch)) {
        if (value < 10000000) value = value * 10 + (ch - '0');
      } else {
        digits = false;
      }
    }
  }
  if (!digits) value = 0;
  if (any && count < values.size()) values[count++] = value;
  const int ice_step = options_.ice ? 8 : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int v = values[i];
    if (v >= 30 && v <= 37) {
      foreground_ = console::kAnsiOfPc[static_cast<std::size_t>(v - 30)] + (bold_ ? 8 : 0);
    } else if (v >= 40 && v <= 47) {
      background_ = console::kAnsiOfPc[static_cast<std::size_t>(v - 40)] + (blink_ ? ice_step : 0);
    } else if (v >= 90 && v <= 97) {
      foreground_ = console::kAnsiOfPc[static_cast<std::size_t>(v - 90)] + 8;
    } else if (v >= 100 && v <= 107) {
      background_ = console::kAnsiOfPc[static_cast<std::size_t>(v - 100)] + 8;
    } else {
      switch (v) {
        case 0:
          foreground_ = 7;
          background_ = 0;
          bold_ = blink_ = reverse_ = false;
          break;
        case 1:
          foreground_ += 8;
          bold_ = true;
          break;
        case 5:
          background_ += ice_step;
          blink_ = true;
          break;
        case 7:
          reverse_ = true;
          break;
        case 22:  // bold, blink and colour resets the reference renderer
        case 25:  // leaves as they were: the art was drawn with them so
        case 39:
        case 49:
          break;
        case 27:
          reverse_ = false;
          break;
        case 38:
        case 48:
          i = ExtendedColour(values, count, i);
          break;
        default:  // underline, italics and the like: nothing a PC cell shows
          ++counts_.skipped;
          break;
      }
    }
  }
  UpdateAttr();
}

}  // namespace

void Interpret(std::string_view body, const ReadOptions& options, Grid* grid, Counts* counts) {
  Interpreter(options, grid, counts).Run(body);
}

}  // namespace msgimport
