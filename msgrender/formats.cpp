// The text formats: ANSI art with its SAUCE record, UTF-8 text for
// terminals, and the web page.
#include "msgrender/formats.h"

#include <array>
#include <cstring>
#include <memory>

#include "console/colours.h"
#include "console/cp437.h"
#include "console/renderer.h"

namespace msgrender {
namespace {

using console::Cell;
using console::kColumns;
using console::Screen;

constexpr char kEndOfFile = 26;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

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
  void AppendTo(std::string& out) {
    out.append(bytes_.data(), static_cast<std::size_t>(p_ - bytes_.data()));
    p_ = bytes_.data();
  }

 private:
  std::array<char, kColumns * kPerCell + 16> bytes_;
  char* p_ = bytes_.data();
};

// --- ANSI ------------------------------------------------------------------

// Glyphs whose CP437 byte an ANSI reader takes as a control (tab, line feed,
// carriage return, end of file, escape) are written as their look-alikes.
struct AnsiByteTable {
  std::array<std::uint8_t, 256> byte{};
  AnsiByteTable() {
    for (int b = 0; b < 256; ++b) byte[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
    for (std::uint8_t c :
         {std::uint8_t{9}, std::uint8_t{10}, std::uint8_t{13}, std::uint8_t{26}, std::uint8_t{27}})
      byte[c] = console::Cp437LookAlike(c);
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
std::string SauceRecord(std::size_t body_size, int rows, const AnsiOptions& options) {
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

// --- UTF-8 -----------------------------------------------------------------

// The terminal renderer's SGR sequence for each attribute, from a reset state.
std::array<std::string, 256> RendererSgr(bool ice) {
  std::array<std::string, 256> table;
  const console::Renderer renderer(ice);
  auto frame = std::make_unique<console::FrameBuffer>();  // too large for the stack
  for (int a = 0; a < 256; ++a) {
    frame->clear();
    renderer.AppendFullAttr(static_cast<std::uint8_t>(a), *frame);
    table[static_cast<std::size_t>(a)] = std::string(frame->view());
  }
  return table;
}

// The UTF-8 bytes of every glyph in a fixed slot, copied four bytes at a time.
struct GlyphBytes {
  struct Glyph {
    char bytes[4];
    std::uint8_t length;
  };
  std::array<Glyph, 256> glyph{};
  GlyphBytes() {
    for (int b = 0; b < 256; ++b) {
      const std::string_view utf8 = console::Cp437Utf8(static_cast<std::uint8_t>(b));
      Glyph& g = glyph[static_cast<std::size_t>(b)];
      std::memcpy(g.bytes, utf8.data(), utf8.size());
      g.length = static_cast<std::uint8_t>(utf8.size());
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

// The glyph of each byte as page text: UTF-8, with the characters that mean
// something to HTML escaped.
struct HtmlGlyphTable {
  std::array<std::string, 256> text;
  HtmlGlyphTable() {
    for (int b = 0; b < 256; ++b) {
      AppendEscaped(text[static_cast<std::size_t>(b)],
                    console::Cp437Utf8(static_cast<std::uint8_t>(b)));
    }
  }
};

// The opening tag of a run in `attr`, or nothing for the page's own colours.
std::string HtmlRunStart(std::uint8_t attr, bool ice) {
  int background = console::Background(attr);
  bool blink = console::Blink(attr);
  if (ice && blink) {
    background += 8;
    blink = false;
  }
  if (console::Foreground(attr) == 7 && background == 0 && !blink) return {};
  std::string s = "<span class=\"f" + std::to_string(console::Foreground(attr)) + " b" +
                  std::to_string(background);
  if (blink) s += " k";
  s += "\">";
  return s;
}

std::string HtmlStyle() {
  std::string s =
      "html,body{margin:0;padding:0;background:#000000}\n"
      "pre{margin:0;padding:0;color:#AAAAAA;background:#000000;"
      "font-family:\"DejaVu Sans Mono\",monospace;font-size:16px;line-height:16px}\n";
  for (int i = 0; i < 16; ++i) {
    s += ".f" + std::to_string(i) + "{color:#" + kVgaColours[i] + "}";
    s += ".b" + std::to_string(i) + "{background-color:#" + kVgaColours[i] + "}\n";
  }
  s += ".k{animation:k 1s step-end infinite}\n"
       "@keyframes k{50%{color:transparent}}\n"
       "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n";
  return s;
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
    if (EqualsIgnoringCase(name.substr(dot), e)) {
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
  const bool blank = cell.ch == ' ' || cell.ch == 0 || cell.ch == 255;
  return blank && console::Background(cell.attr) == 0 && !(ice && console::Blink(cell.attr));
}

int RowLength(const Cell* row, bool ice) {
  int n = kColumns;
  while (n > 0 && IsBareBlank(row[n - 1], ice)) --n;
  return n;
}

namespace {

class AnsiWriter final : public Writer {
 public:
  explicit AnsiWriter(const AnsiOptions& options) : options_(options) {}
  void Reserve(std::size_t bytes) override { out_.reserve(bytes); }
  void Row(const Cell* row) override {
    static const AnsiByteTable bytes;
    static const std::array<std::string, 256> sgr = [] {
      std::array<std::string, 256> t;
      for (int a = 0; a < 256; ++a)
        t[static_cast<std::size_t>(a)] = AnsiSgr(static_cast<std::uint8_t>(a));
      return t;
    }();
    const int length = RowLength(row, options_.ice);
    for (int column = 1; column <= length; ++column) {
      const Cell& cell = row[column - 1];
      if (cell.attr != current_) {
        line_.Put(sgr[cell.attr]);
        current_ = cell.attr;
      }
      line_.Put(static_cast<char>(bytes.byte[cell.ch]));
    }
    // A full row wraps by itself in an 80-column reader.
    if (length < kColumns) line_.Put("\r\n");
    line_.AppendTo(out_);
    ++rows_;
  }
  void Restart() override {
    out_.clear();
    current_ = -1;
    rows_ = 0;
  }
  std::string Finish() override {
    if (current_ >= 0) out_ += "\x1b[0m";
    const std::size_t body_size = out_.size();
    out_ += kEndOfFile;
    out_ += SauceRecord(body_size, rows_, options_);
    return std::move(out_);
  }

 private:
  AnsiOptions options_;
  std::string out_;
  int current_ = -1;  // the attribute the reader is in; unknown at the start
  int rows_ = 0;
  RowBuffer<24> line_;  // a glyph byte after its colours at most
};

class Utf8Writer final : public Writer {
 public:
  explicit Utf8Writer(bool ice) : ice_(ice) {}
  void Reserve(std::size_t bytes) override { out_.reserve(bytes); }
  void Row(const Cell* row) override {
    static const std::array<std::string, 256> plain = RendererSgr(false);
    static const std::array<std::string, 256> ice_colours = RendererSgr(true);
    static const GlyphBytes glyphs;
    const std::array<std::string, 256>& codes = ice_ ? ice_colours : plain;
    const int length = RowLength(row, ice_);
    int current = -1;  // every row starts from the terminal's own colours
    for (int column = 1; column <= length; ++column) {
      const Cell& cell = row[column - 1];
      if (cell.attr != current) {
        line_.Put(codes[cell.attr]);
        current = cell.attr;
      }
      const GlyphBytes::Glyph& g = glyphs.glyph[cell.ch];
      line_.Put(std::string_view(g.bytes, g.length));
    }
    if (current >= 0) line_.Put("\x1b[0m");
    line_.Put('\n');
    line_.AppendTo(out_);
  }
  void Restart() override { out_.clear(); }
  std::string Finish() override { return std::move(out_); }

 private:
  bool ice_;
  std::string out_;
  RowBuffer<3 + 24> line_;  // a glyph of up to 3 bytes after its own colours
};

class HtmlWriter final : public Writer {
 public:
  HtmlWriter(bool ice, std::string_view title) : ice_(ice) {
    out_ += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>";
    AppendEscaped(out_, title);
    out_ += "</title>\n<style>\n";
    out_ += HtmlStyle();
    // A line break right after <pre> is dropped by every HTML reader, so the
    // first row's own line break survives.
    out_ += "</style></head><body><pre>\n";
    head_ = out_.size();
  }
  void Reserve(std::size_t bytes) override { out_.reserve(head_ + bytes); }
  void Row(const Cell* row) override {
    static const HtmlGlyphTable glyphs;
    const int length = RowLength(row, ice_);
    int column = 1;
    while (column <= length) {
      const std::uint8_t attr = row[column - 1].attr;
      if (!known_[attr]) {
        starts_[attr] = HtmlRunStart(attr, ice_);
        known_[attr] = true;
      }
      const std::string& start = starts_[attr];
      line_.Put(start);
      while (column <= length && row[column - 1].attr == attr) {
        line_.Put(glyphs.text[row[column - 1].ch]);
        ++column;
      }
      if (!start.empty()) line_.Put("</span>");
    }
    line_.Put('\n');
    line_.AppendTo(out_);
  }
  void Restart() override { out_.resize(head_); }
  std::string Finish() override {
    out_ += "</pre></body></html>\n";
    return std::move(out_);
  }

 private:
  bool ice_;
  std::string out_;
  std::size_t head_ = 0;  // the page up to the <pre>
  std::array<std::string, 256> starts_;
  std::array<bool, 256> known_{};
  RowBuffer<48> line_;  // an escaped glyph, a run's start and end at most
};

std::string WriteAll(Writer& writer, const Rows& rows) {
  for (int r = 1; r <= rows.count(); ++r) writer.Row(rows.row(r));
  return writer.Finish();
}

}  // namespace

std::unique_ptr<Writer> MakeAnsiWriter(const AnsiOptions& options) {
  return std::make_unique<AnsiWriter>(options);
}
std::unique_ptr<Writer> MakeUtf8Writer(bool ice) { return std::make_unique<Utf8Writer>(ice); }
std::unique_ptr<Writer> MakeHtmlWriter(bool ice, std::string_view title) {
  return std::make_unique<HtmlWriter>(ice, title);
}

std::string AnsiText(const Rows& rows, const AnsiOptions& options) {
  AnsiWriter writer(options);
  return WriteAll(writer, rows);
}

std::string_view AnsiBody(std::string_view ansi) {
  std::size_t end = ansi.find(kEndOfFile);
  return end == std::string_view::npos ? ansi : ansi.substr(0, end);
}

std::string Utf8Text(const Rows& rows, bool ice) {
  Utf8Writer writer(ice);
  return WriteAll(writer, rows);
}

std::string HtmlPage(const Rows& rows, bool ice, std::string_view title) {
  HtmlWriter writer(ice, title);
  return WriteAll(writer, rows);
}

}  // namespace msgrender
