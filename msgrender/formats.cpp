// The text formats: ANSI art with its SAUCE record, UTF-8 text for
// terminals, and the web page.
#include "msgrender/formats.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>

#include "console/ascii.h"
#include "console/colours.h"
#include "console/cp437.h"
#include "console/renderer.h"

namespace msgrender {
namespace {

using console::Cell;
using console::kColumns;
using console::Screen;

constexpr char kEndOfFile = 26;

// One row of output gathered in a fixed buffer and appended at once: the
// writers make a few bytes per cell, and appending them one piece at a time
// would cost more than making them.
template <std::size_t kPerCell>
class RowBuffer {
 public:
  void Put(std::string_view bytes) {
    std::memcpy(p_, bytes.data(), bytes.size());
    p_ += bytes.size();
  }
  void Put(char c) { *p_++ = c; }
  // A sequence kept in a fixed slot: the whole slot copied, the slack past
  // its length overwritten by what follows.
  template <typename Slot>
  void PutSlot(const Slot& slot) {
    std::memcpy(p_, slot.bytes, sizeof slot.bytes);
    p_ += slot.length;
  }
  // `n` bytes that stand for themselves, sixteen at a time from a buffer
  // with sixteen bytes of slack.
  void PutRun(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t k = 0; k < n; k += 16) std::memcpy(p_ + k, bytes + k, 16);
    p_ += n;
  }
  // Room for `n` bytes, to be filled in place.
  char* Take(std::size_t n) {
    char* at = p_;
    p_ += n;
    return at;
  }
  std::size_t size() const { return static_cast<std::size_t>(p_ - bytes_.data()); }
  void AppendTo(Sink& out) {
    out.Append(std::string_view(bytes_.data(), static_cast<std::size_t>(p_ - bytes_.data())));
    p_ = bytes_.data();
  }

 private:
  std::array<char, kColumns * kPerCell + 32> bytes_;
  char* p_ = bytes_.data();
};

// --- ANSI ------------------------------------------------------------------

// Glyphs whose CP437 byte an ANSI reader takes as a control (tab, line feed,
// carriage return, end of file, escape) are written as their look-alikes.
constexpr std::uint8_t kAnsiControls[] = {9, 10, 13, 26, 27};

// For a terminal, every glyph whose byte is a control there (C0, DEL and
// the C1 range 0x80-0x9F, which also keeps their UTF-8 forms out) as a
// printable byte that looks like it.
constexpr std::array<std::uint8_t, 32> kTerminalC0 = {
    ' ',  'o', 'o',  'v', '*',  '*', '*',  0xF9,  // blank, faces, suits, bullet
    0xDB, 'o', 0xDB, 'o', '+',  'd', 'd',  '*',   // inverse bullet, circles, signs, notes, sun
    '>',  '<', 0xB3, '!', 'P',  'S', 0xDC, 0xB3,  // triangles, arrows, pilcrow, section, bar
    '^',  'v', '>',  '<', 0xC0, '-', '^',  'v',   // arrows, right angle, triangles
};
constexpr std::array<char, 33> kTerminalHigh = {
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"};  // 0x80-0x9F: the letters without accents

struct AnsiByteTable {
  std::array<std::uint8_t, 256> byte{};
  explicit AnsiByteTable(bool terminal) {
    for (int b = 0; b < 256; ++b) byte[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
    for (std::uint8_t c : kAnsiControls) byte[c] = console::Cp437LookAlike(c);
    if (!terminal) return;
    for (std::size_t b = 0; b < kTerminalC0.size(); ++b) byte[b] = kTerminalC0[b];
    byte[0x7F] = '^';  // house
    for (std::size_t b = 0; b < 32; ++b)
      byte[0x80 + b] = static_cast<std::uint8_t>(kTerminalHigh[b]);
  }
};

// "ESC[0;1;5;3F;4Bm": reset, bold for a bright foreground, blink for the
// blink bit (a bright background to an iCE reader), the two colours.
std::string AnsiSgr(std::uint8_t attr) {
  std::string s = "\x1b[0;";
  if (console::Foreground(attr) >= 8) s += "1;";
  if (console::Blink(attr)) s += "5;";
  s += '3';
  s += static_cast<char>('0' + console::kAnsiOfPc[console::Foreground(attr) & 7u]);
  s += ";4";
  s += static_cast<char>('0' + console::kAnsiOfPc[console::Background(attr)]);
  s += 'm';
  return s;
}

void AppendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width, char pad) {
  text = text.substr(0, width);
  out += text;
  out.append(width - text.size(), pad);
}

// The 128-byte SAUCE record of an 80-column ANSI file.
std::string SauceRecord(std::size_t body_size, long long rows, const AnsiOptions& options) {
  constexpr std::uint8_t kDataTypeCharacter = 1;
  constexpr std::uint8_t kFileTypeAnsi = 1;
  constexpr std::uint8_t kFlagIce = 1;
  std::string r = "SAUCE00";
  AppendPadded(r, "", 35, ' ');  // title
  AppendPadded(r, "", 20, ' ');  // author
  AppendPadded(r, "", 20, ' ');  // group
  AppendPadded(r, options.date, 8, ' ');
  AppendLittleEndian(r, static_cast<std::uint32_t>(body_size), 4);
  r += static_cast<char>(kDataTypeCharacter);
  r += static_cast<char>(kFileTypeAnsi);
  AppendLittleEndian(r, kColumns, 2);
  AppendLittleEndian(r, static_cast<std::uint32_t>(rows > 65535 ? 65535 : rows), 2);
  AppendLittleEndian(r, 0, 4);  // no third and fourth numeric field
  r += '\0';                    // no comment block
  r += static_cast<char>(options.ice ? kFlagIce : 0);
  AppendPadded(r, "IBM VGA", 22, '\0');
  return r;
}

// Each attribute's colour sequence in a fixed slot, copied whole.
struct Sequence {
  char bytes[16];
  std::uint8_t length;
};
using Sequences = std::array<Sequence, 256>;

template <typename Make>
Sequences SequenceTable(Make make) {
  Sequences table{};
  for (int a = 0; a < 256; ++a) {
    const std::string s = make(static_cast<std::uint8_t>(a));
    Sequence& slot = table[static_cast<std::size_t>(a)];
    std::memcpy(slot.bytes, s.data(), std::min(s.size(), sizeof slot.bytes));
    slot.length = static_cast<std::uint8_t>(s.size());
  }
  return table;
}

// Whether each of the `n` glyph bytes is written as itself.
bool AllSelf(const std::uint8_t* glyphs, int n, const std::array<bool, 256>& self) {
  bool all = true;
  for (int i = 0; i < n; ++i) all &= self[glyphs[i]];
  return all;
}

// --- UTF-8 -----------------------------------------------------------------

// The terminal renderer's SGR sequence for each attribute, from a reset state.
Sequences RendererSgr(bool ice) {
  const console::Renderer renderer(ice);
  auto frame = std::make_unique<console::FrameBuffer>();  // too large for the stack
  return SequenceTable([&](std::uint8_t attr) {
    frame->clear();
    renderer.AppendFullAttr(attr, *frame);
    return std::string(frame->view());
  });
}

// The UTF-8 bytes of every glyph in a fixed slot, copied four bytes at a time.
struct GlyphBytes {
  struct Glyph {
    char bytes[4];
    std::uint8_t length;
  };
  std::array<Glyph, 256> glyph{};
  std::array<bool, 256> self{};  // the glyph's text is its own byte
  GlyphBytes() {
    for (int b = 0; b < 256; ++b) {
      const std::string_view utf8 = console::Cp437Utf8(static_cast<std::uint8_t>(b));
      Glyph& g = glyph[static_cast<std::size_t>(b)];
      std::memcpy(g.bytes, utf8.data(), utf8.size());
      g.length = static_cast<std::uint8_t>(utf8.size());
      self[static_cast<std::size_t>(b)] = utf8.size() == 1 && utf8[0] == static_cast<char>(b);
    }
  }
};

// --- HTML ------------------------------------------------------------------

constexpr const char* kVgaColours[16] = {
    "000000", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA", "AA5500", "AAAAAA",
    "555555", "5555FF", "55FF55", "55FFFF", "FF5555", "FF55FF", "FFFF55", "FFFFFF",
};

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
        break;
    }
  }
}

// The block glyphs a page draws as its cell's background rather than as
// text: the full block in the foreground colour, and the half blocks as the
// two colours split at the middle. Backgrounds fill their boxes exactly,
// whatever the font, so blocks join from row to row and cell to cell; the
// glyph itself stays in the text, invisible, for copying.
enum BlockKind : std::uint8_t { kText, kFull, kUpper, kLower, kLeft, kRight, kBlockKinds };
constexpr std::array<const char*, kBlockKinds> kBlockClass = {"", " q", " u", " d", " l", " r"};

BlockKind BlockOf(std::uint8_t glyph) {
  switch (glyph) {
    case 0xDB:
      return kFull;
    case 0xDF:
      return kUpper;
    case 0xDC:
      return kLower;
    case 0xDD:
      return kLeft;
    case 0xDE:
      return kRight;
    default:
      return kText;
  }
}

// The glyph of each byte as page text: UTF-8, with the characters that mean
// something to HTML escaped; each in a fixed slot of 8 bytes, copied whole
// (the longest, "&quot;", takes 6).
struct HtmlGlyphTable {
  struct Glyph {
    char bytes[8];
    std::uint8_t length;
  };
  std::array<Glyph, 256> glyph{};
  std::array<bool, 256> self{};  // page text as its own byte, and no block
  HtmlGlyphTable() {
    for (int b = 0; b < 256; ++b) {
      std::string text;
      AppendEscaped(text, console::Cp437Utf8(static_cast<std::uint8_t>(b)));
      Glyph& g = glyph[static_cast<std::size_t>(b)];
      std::memcpy(g.bytes, text.data(), text.size());
      g.length = static_cast<std::uint8_t>(text.size());
      self[static_cast<std::size_t>(b)] = text.size() == 1 && text[0] == static_cast<char>(b) &&
                                          BlockOf(static_cast<std::uint8_t>(b)) == kText;
    }
  }
};

// The opening tag of a run in `attr` of glyphs of one kind.
std::string HtmlRunStart(std::uint8_t attr, BlockKind kind, bool ice) {
  int background = console::Background(attr);
  bool blink = console::Blink(attr);
  if (ice && blink) {
    background += 8;
    blink = false;
  }
  std::string s = "<span class=\"f" + std::to_string(console::Foreground(attr)) + " b" +
                  std::to_string(background);
  if (blink) s += " k";
  s += kBlockClass[kind];
  s += "\">";
  return s;
}

// The page's style. Every run is a box exactly one row tall, so the
// backgrounds of the rows join with no gap and no overlap; the block glyphs
// are drawn as backgrounds (BlockOf) and so join too, while other glyphs
// keep their own height (an accent may reach into the row above, as on the
// screen of a terminal). Font size and row height are whole pixels, so
// every row starts on a pixel: 16 and 18 pixels, and on a window too
// narrow for 80 columns of that (a column is 0.602 em) the largest whole
// size that fits, so a phone shows the whole width.
std::string HtmlStyle() {
  std::string s =
      "html,body{margin:0;padding:0;background:#000000}\n"
      "pre{--row:18px;margin:0;padding:0;color:#AAAAAA;background:#000000;"
      "font-family:\"DejaVu Sans Mono\",monospace;font-size:16px;line-height:var(--row);"
      "-webkit-text-size-adjust:none;text-size-adjust:none}\n"
      "pre span{display:inline-block;vertical-align:top;height:var(--row)}\n";
  for (int size = 15; size >= 4; --size) {
    // 80 columns of the next size up need more than this width.
    const int widest = (80 * 602 * (size + 1) + 999) / 1000 - 1;
    const int row = size * 115 / 100;
    s += "@media (max-width:" + std::to_string(widest) +
         "px){pre{font-size:" + std::to_string(size) + "px;--row:" + std::to_string(row) + "px}}\n";
  }
  for (int i = 0; i < 16; ++i) {
    s += ".f" + std::to_string(i) + "{color:#" + kVgaColours[i] + ";--f:#" + kVgaColours[i] + "}";
    s += ".b" + std::to_string(i) + "{background-color:#" + kVgaColours[i] + ";--b:#" +
         kVgaColours[i] + "}\n";
  }
  s += ".q,.u,.d,.l,.r{color:transparent}\n"
       ".q{background:var(--f)}\n"
       ".u{background:linear-gradient(var(--f) 50%,var(--b) 50%)}\n"
       ".d{background:linear-gradient(var(--b) 50%,var(--f) 50%)}\n"
       ".l{background:linear-gradient(90deg,var(--f) 50%,var(--b) 50%)}\n"
       ".r{background:linear-gradient(90deg,var(--b) 50%,var(--f) 50%)}\n"
       ".k{animation:k 1s step-end infinite}\n"
       "@keyframes k{50%{color:transparent}}\n"
       ".k.q,.k.u,.k.d,.k.l,.k.r{animation:kb 1s step-end infinite}\n"
       "@keyframes kb{50%{background:var(--b)}}\n"
       "@media (prefers-reduced-motion:reduce){.k,.k.q,.k.u,.k.d,.k.l,.k.r{animation:none}}\n";
  return s;
}

constexpr std::string_view kHtmlTail = "</pre></body></html>\n";

std::string HtmlHead(std::string_view title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  AppendEscaped(out, PageTitle(title));
  out += "</title>\n<style>\n";
  out += HtmlStyle();
  // A line break right after <pre> is dropped by every HTML reader, so the
  // first row's own line break survives.
  out += "</style></head><body><pre>\n";
  return out;
}

}  // namespace

bool ParseFormat(std::string_view name, Format* format) {
  static constexpr std::pair<std::string_view, Format> kNames[] = {{"ansi", Format::kAnsi},
                                                                   {"utf8", Format::kUtf8},
                                                                   {"html", Format::kHtml},
                                                                   {"png", Format::kPng}};
  for (const auto& [n, f] : kNames) {
    if (name == n) {
      *format = f;
      return true;
    }
  }
  return false;
}

bool FormatOfName(std::string_view name, Format* format) {
  static constexpr std::pair<std::string_view, Format> kExtensions[] = {{".ans", Format::kAnsi},
                                                                        {".txt", Format::kUtf8},
                                                                        {".html", Format::kHtml},
                                                                        {".htm", Format::kHtml},
                                                                        {".png", Format::kPng}};
  std::size_t slash = name.find_last_of("/\\");
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return false;
  for (const auto& [e, f] : kExtensions) {
    if (console::EqualNoCase(name.substr(dot), e)) {
      *format = f;
      return true;
    }
  }
  return false;
}

std::string_view Extension(Format format) {
  switch (format) {
    case Format::kAnsi:
      return ".ans";
    case Format::kUtf8:
      return ".txt";
    case Format::kHtml:
      return ".html";
    case Format::kPng:
      return ".png";
  }
  return ".txt";
}

bool IsBareBlank(const Cell& cell, bool ice) {
  return console::IsBlankGlyph(cell.ch) && console::Background(cell.attr) == 0 &&
         !(ice && console::Blink(cell.attr));
}

namespace {

// Four cells as one 64-bit word, as they lie in memory.
std::uint64_t FourCells(const Cell* cells) {
  std::uint64_t word;
  std::memcpy(&word, cells, sizeof word);
  return word;
}

// The word of four cells that all hold `cell`.
std::uint64_t FourOf(Cell cell) {
  const Cell four[4] = {cell, cell, cell, cell};
  return FourCells(four);
}

// The bits of a four-cell word that hold the attributes.
const std::uint64_t kAttrBits = FourOf(Cell{0, 0xFF});

// The end of the run of cells in `attr` that starts at `column` (0-based),
// no further than `length`: four cells compared at a time.
int RunEnd(const Cell* row, int column, int length, std::uint8_t attr) {
  static const std::uint64_t kAttrOnes = FourOf(Cell{0, 1});
  const std::uint64_t want = kAttrOnes * attr;
  int end = column + 1;
  for (; end + 4 <= length; end += 4) {
    const std::uint64_t differ = (FourCells(row + end) ^ want) & kAttrBits;
    if (differ != 0) return end + std::countr_zero(differ) / 16;
  }
  while (end < length && row[end].attr == attr) ++end;
  return end;
}

// The glyph bytes of a whole row of 80 cells, sixteen cells at a time: the
// glyph is the first byte of each two-byte cell.
void RowGlyphs(const Cell* row, std::uint8_t* glyphs) {
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && kColumns % 16 == 0);
  using Block = std::uint8_t __attribute__((vector_size(16)));
  for (int c = 0; c < kColumns; c += 16) {
    Block pair[2];
    std::memcpy(pair, row + c, sizeof pair);
    const Block ch = __builtin_shufflevector(pair[0], pair[1], 0, 2, 4, 6, 8, 10, 12, 14, 16, 18,
                                             20, 22, 24, 26, 28, 30);
    std::memcpy(glyphs + c, &ch, sizeof ch);
  }
}

}  // namespace

int RowLength(const Cell* row, bool ice) {
  // Eight cells at a time from the end while all of them are bare blanks:
  // each glyph lane a blank glyph, each attribute lane with no background
  // (and with iCE colours no blink bit); then the cells before one by one.
  using Block = std::uint8_t __attribute__((vector_size(16)));
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && kColumns % 8 == 0);
  constexpr Block kGlyphLanes = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0,
                                 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
  const std::uint8_t shown = ice ? 0xF0 : 0x70;
  const Block shown_bits = ~kGlyphLanes & shown;
  int n = kColumns;
  for (; n >= 8; n -= 8) {
    Block cells;
    std::memcpy(&cells, row + n - 8, sizeof cells);
    const auto blank = static_cast<Block>((cells == ' ') | (cells == 0x00) | (cells == 0xFF));
    const auto bare = static_cast<Block>((cells & shown_bits) == 0);
    const Block ok = (blank & kGlyphLanes) | (bare & ~kGlyphLanes);
    std::uint64_t halves[2];
    std::memcpy(halves, &ok, sizeof halves);
    if ((halves[0] & halves[1]) != ~std::uint64_t{0}) break;
  }
  while (n > 0 && IsBareBlank(row[n - 1], ice)) --n;
  return n;
}

namespace {

class AnsiWriter final : public Writer {
 public:
  AnsiWriter(const AnsiOptions& options, Sink& sink) : options_(options), sink_(sink) {}
  void Row(const Cell* row) override {
    static const AnsiByteTable file_bytes(false);
    static const AnsiByteTable terminal_bytes(true);
    const AnsiByteTable& bytes = options_.terminal ? terminal_bytes : file_bytes;
    static const Sequences sgr = SequenceTable(AnsiSgr);
    // The row's glyph bytes all at once, through the table of look-alikes
    // only when the row holds a byte that needs one; then a run of one
    // attribute at a time: its colours once, then its glyph bytes.
    const int length = RowLength(row, options_.ice);
    std::uint8_t glyphs[kColumns + 16] = {};
    RowGlyphs(row, glyphs);
    std::uint8_t low = 0xFF, high = 0;
    for (int i = 0; i < length; ++i) {
      low = glyphs[i] < low ? glyphs[i] : low;
      high = glyphs[i] > high ? glyphs[i] : high;
    }
    if (low < 0x20 || (options_.terminal && high >= 0x7F)) {
      for (int i = 0; i < length; ++i) glyphs[i] = bytes.byte[glyphs[i]];
    }
    int column = 0;
    while (column < length) {
      const std::uint8_t attr = row[column].attr;
      const int end = RunEnd(row, column, length, attr);
      if (attr != current_) {
        line_.PutSlot(sgr[attr]);
        current_ = attr;
      }
      line_.PutRun(glyphs + column, static_cast<std::size_t>(end - column));
      column = end;
    }
    // A full row wraps by itself in an 80-column reader.
    if (length < kColumns) line_.Put("\r\n");
    body_ += line_.size();
    line_.AppendTo(sink_);
    ++rows_;
  }
  void Restart() override {
    sink_.Restart();
    current_ = -1;
    rows_ = 0;
    body_ = 0;
  }
  void Finish() override {
    std::string tail;
    if (current_ >= 0) tail += "\x1b[0m";
    body_ += tail.size();
    if (options_.terminal) {
      sink_.Append(tail);
      return;
    }
    tail += kEndOfFile;
    tail += SauceRecord(body_, rows_, options_);
    sink_.Append(tail);
  }
  long long rows() const override { return rows_; }

 private:
  AnsiOptions options_;
  Sink& sink_;
  int current_ = -1;  // the attribute the reader is in; unknown at the start
  long long rows_ = 0;
  std::size_t body_ = 0;  // bytes before the end-of-file mark
  RowBuffer<24> line_;    // a glyph byte after its colours at most, and a run's slack
};

class Utf8Writer final : public Writer {
 public:
  Utf8Writer(bool ice, Sink& sink) : ice_(ice), sink_(sink) {}
  void Row(const Cell* row) override {
    static const Sequences plain = RendererSgr(false);
    static const Sequences ice_colours = RendererSgr(true);
    static const GlyphBytes glyphs;
    const Sequences& codes = ice_ ? ice_colours : plain;
    // A run of one attribute at a time, its colours first (every row starts
    // from the terminal's own colours); a run of glyphs that are their own
    // UTF-8 copied whole, any other a glyph at a time.
    const int length = RowLength(row, ice_);
    std::uint8_t chars[kColumns + 16] = {};
    RowGlyphs(row, chars);
    int current = -1;
    int column = 0;
    while (column < length) {
      const std::uint8_t attr = row[column].attr;
      const int end = RunEnd(row, column, length, attr);
      line_.PutSlot(codes[attr]);
      current = attr;
      if (AllSelf(chars + column, end - column, glyphs.self)) {
        line_.PutRun(chars + column, static_cast<std::size_t>(end - column));
      } else {
        for (int c = column; c < end; ++c) line_.PutSlot(glyphs.glyph[chars[c]]);
      }
      column = end;
    }
    if (current >= 0) line_.Put("\x1b[0m");
    line_.Put('\n');
    line_.AppendTo(sink_);
    ++rows_;
  }
  void Restart() override {
    sink_.Restart();
    rows_ = 0;
  }
  void Finish() override {}
  long long rows() const override { return rows_; }

 private:
  bool ice_;
  Sink& sink_;
  long long rows_ = 0;
  RowBuffer<3 + 24> line_;  // a glyph of up to 3 bytes after its own colours
};

class HtmlWriter final : public Writer {
 public:
  HtmlWriter(bool ice, std::string_view title, Sink& sink) : ice_(ice), sink_(sink) {
    head_ = HtmlHead(title);
    sink_.Append(head_);
  }
  void Row(const Cell* row) override {
    static const HtmlGlyphTable glyphs;
    // A run of one attribute at a time: when its glyphs are all their own
    // page text, one span of them copied whole; otherwise a span for each
    // stretch of one kind (text, or one kind of block), a glyph at a time.
    const int length = RowLength(row, ice_);
    std::uint8_t chars[kColumns + 16] = {};
    RowGlyphs(row, chars);
    int column = 0;
    while (column < length) {
      const std::uint8_t attr = row[column].attr;
      const int end = RunEnd(row, column, length, attr);
      if (AllSelf(chars + column, end - column, glyphs.self)) {
        line_.Put(RunStart(attr, kText));
        line_.PutRun(chars + column, static_cast<std::size_t>(end - column));
        line_.Put("</span>");
        column = end;
        continue;
      }
      while (column < end) {
        const BlockKind kind = BlockOf(chars[column]);
        line_.Put(RunStart(attr, kind));
        for (; column < end && BlockOf(chars[column]) == kind; ++column)
          line_.PutSlot(glyphs.glyph[chars[column]]);
        line_.Put("</span>");
      }
    }
    line_.Put('\n');
    line_.AppendTo(sink_);
    ++rows_;
  }
  void Restart() override {
    sink_.Restart();
    sink_.Append(head_);
    rows_ = 0;
  }
  void Finish() override { sink_.Append(kHtmlTail); }
  long long rows() const override { return rows_; }

 private:
  // The opening tag of a run, made once for each kind and attribute.
  const std::string& RunStart(std::uint8_t attr, BlockKind kind) {
    const std::size_t slot = kind * 256u + attr;
    if (!known_[slot]) {
      starts_[slot] = HtmlRunStart(attr, kind, ice_);
      known_[slot] = true;
    }
    return starts_[slot];
  }

  bool ice_;
  Sink& sink_;
  std::string head_;  // the page up to the <pre>
  long long rows_ = 0;
  std::array<std::string, kBlockKinds * 256> starts_;  // by block kind, then attribute
  std::array<bool, kBlockKinds * 256> known_{};
  RowBuffer<48> line_;  // an escaped glyph, a run's start and end at most
};

std::string WriteAll(Writer& writer, const Rows& rows, StringSink& sink) {
  for (int r = 1; r <= rows.count(); ++r) writer.Row(rows.row(r));
  writer.Finish();
  return std::move(sink.bytes());
}

}  // namespace

std::unique_ptr<Writer> MakeAnsiWriter(const AnsiOptions& options, Sink& sink) {
  return std::make_unique<AnsiWriter>(options, sink);
}
std::unique_ptr<Writer> MakeUtf8Writer(bool ice, Sink& sink) {
  return std::make_unique<Utf8Writer>(ice, sink);
}
std::unique_ptr<Writer> MakeHtmlWriter(bool ice, std::string_view title, Sink& sink) {
  return std::make_unique<HtmlWriter>(ice, title, sink);
}

std::string AnsiText(const Rows& rows, const AnsiOptions& options) {
  StringSink sink;
  AnsiWriter writer(options, sink);
  return WriteAll(writer, rows, sink);
}

std::string PageTitle(std::string_view title) {
  std::string out;
  std::size_t i = 0;
  while (i < title.size()) {
    const auto b = static_cast<std::uint8_t>(title[i]);
    if (b < 0x20 || b == 0x7F) {
      ++i;
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence of two to four bytes, shortest form, no
    // surrogate, at most U+10FFFF.
    const int length = b >= 0xC2 && b <= 0xDF   ? 2
                       : b >= 0xE0 && b <= 0xEF ? 3
                       : b >= 0xF0 && b <= 0xF4 ? 4
                                                : 0;
    bool whole = length > 0 && i + static_cast<std::size_t>(length) <= title.size();
    std::uint32_t code = length == 2 ? b & 0x1Fu : length == 3 ? b & 0x0Fu : b & 0x07u;
    for (int k = 1; whole && k < length; ++k) {
      const auto c = static_cast<std::uint8_t>(title[i + static_cast<std::size_t>(k)]);
      whole = (c & 0xC0) == 0x80;
      code = code << 6 | (c & 0x3Fu);
    }
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (whole && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
      if (code > 0x9F) out.append(title.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
      continue;
    }
    out += console::Cp437Utf8(b);  // an 8-bit name of the board's own code page
    ++i;
  }
  return out;
}

std::string HtmlIndexPage(const std::vector<IndexEntry>& entries) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Display files</title>\n<style>\n"
      "body{margin:0;padding:8px;background:#000000;color:#AAAAAA;"
      "font-family:\"DejaVu Sans Mono\",monospace}\n"
      "a{color:#55FFFF}ul{list-style:none;margin:0;padding:0;display:flex;flex-wrap:wrap;gap:12px}"
      "\n"
      "li{width:324px;max-width:100%}img{display:block;width:100%;height:auto;"
      "image-rendering:pixelated}\n"
      "</style></head><body>\n<ul>\n";
  for (const IndexEntry& e : entries) {
    std::string href;
    // The result's own name, every byte that means something in a URL or
    // is no plain ASCII written as %XX.
    for (char c : e.file) {
      const auto b = static_cast<std::uint8_t>(c);
      const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                         (b >= '0' && b <= '9') || b == '-' || b == '_' || b == '.' || b == '~';
      if (plain) {
        href += c;
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        href += '%';
        href += kHex[b >> 4];
        href += kHex[b & 15];
      }
    }
    out += "<li><a href=\"" + href + "\">";
    if (!e.thumbnail.empty())
      out += "<img alt=\"\" src=\"data:image/png;base64," + e.thumbnail + "\">";
    AppendEscaped(out, PageTitle(e.title));
    out += "</a></li>\n";
  }
  out += "</ul>\n</body></html>\n";
  return out;
}

std::string_view AnsiBody(std::string_view ansi) {
  std::size_t end = ansi.find(kEndOfFile);
  return end == std::string_view::npos ? ansi : ansi.substr(0, end);
}

std::string Utf8Text(const Rows& rows, bool ice) {
  StringSink sink;
  Utf8Writer writer(ice, sink);
  return WriteAll(writer, rows, sink);
}

std::string HtmlPage(const Rows& rows, bool ice, std::string_view title) {
  StringSink sink;
  HtmlWriter writer(ice, title, sink);
  return WriteAll(writer, rows, sink);
}

}  // namespace msgrender
