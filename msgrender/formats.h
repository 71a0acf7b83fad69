// The output formats of msgrender: the rows of a rendering written as ANSI
// art, UTF-8 text, a web page or a PNG image. Each writer reads rows of
// cells and knows nothing of how they got there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace msgrender {

enum class Format { kAnsi, kUtf8, kHtml, kPng };

// The rows a writer reads, each 80 cells (console::kColumns).
class Rows {
 public:
  virtual ~Rows() = default;
  virtual int count() const = 0;
  // Row `row`, 1 to count().
  virtual const console::Cell* row(int row) const = 0;
};

// Rows 1 to `count` of a screen model.
class ScreenRows final : public Rows {
 public:
  ScreenRows(const console::Screen& screen, int count) : screen_(screen), count_(count) {}
  int count() const override { return count_; }
  const console::Cell* row(int row) const override { return &screen_.at(1, row); }

 private:
  const console::Screen& screen_;
  int count_;
};

// "ansi", "utf8", "html" or "png"; false for anything else.
bool ParseFormat(std::string_view name, Format* format);
// The format an output name's extension asks for (.ans, .txt, .html or
// .htm, .png, in any case); false when it names none.
bool FormatOfName(std::string_view name, Format* format);
// The extension -d gives each output: ".ans", ".txt", ".html", ".png".
std::string_view Extension(Format format);

// Where a writer's bytes go: a file or standard output as they are made
// (Output), or memory.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Append(std::string_view bytes) = 0;
  // Forgets every byte appended so far.
  virtual void Restart() = 0;
};

// The bytes kept in a string.
class StringSink final : public Sink {
 public:
  void Append(std::string_view bytes) override { bytes_ += bytes; }
  void Restart() override { bytes_.clear(); }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// A format written a row at a time into a sink, so that a tall rendering
// hands over its rows as they become final and nothing holds the whole
// output.
class Writer {
 public:
  virtual ~Writer() = default;
  // The next row, 80 cells.
  virtual void Row(const console::Cell* cells) = 0;
  // Forgets every row given so far (the screen was cleared).
  virtual void Restart() = 0;
  // Writes what follows the last row; the writer is used up.
  virtual void Finish() = 0;
  // Rows given since the start or the last Restart.
  virtual long long rows() const = 0;
};
struct AnsiOptions;
std::unique_ptr<Writer> MakeAnsiWriter(const AnsiOptions& options, Sink& sink);
std::unique_ptr<Writer> MakeUtf8Writer(bool ice, Sink& sink);
std::unique_ptr<Writer> MakeHtmlWriter(bool ice, std::string_view title, Sink& sink);

// A cell that shows nothing at the end of a row: a blank glyph on the black
// background (with iCE colours the blink bit is a background, not nothing).
bool IsBareBlank(const console::Cell& cell, bool ice);
// The number of cells of a row up to its last cell that is no bare blank.
int RowLength(const console::Cell* row, bool ice);

struct AnsiOptions {
  bool ice = false;
  // The SAUCE record's date, "CCYYMMDD".
  std::string date = "19700101";
  // For a terminal: only printable bytes besides the writer's own colour
  // sequences and line ends (every glyph whose byte a terminal takes as a
  // control becomes a printable look-alike), and no end-of-file mark or
  // SAUCE record.
  bool terminal = false;
};
// CP437 bytes with SGR sequences, rows ended by CR LF (a row that fills all
// 80 columns by none), then an end-of-file mark and a SAUCE record.
std::string AnsiText(const Rows& rows, const AnsiOptions& options);
// The part of an ANSI output before the end-of-file mark.
std::string_view AnsiBody(std::string_view ansi);

// UTF-8 glyphs with the terminal renderer's SGR sequences, rows ended by LF.
std::string Utf8Text(const Rows& rows, bool ice);

// One self-contained page: a <pre> of coloured runs.
std::string HtmlPage(const Rows& rows, bool ice, std::string_view title);
// A title as the page shows it: valid UTF-8 (a byte that is no part of it
// taken as its code page 437 glyph), control characters removed.
std::string PageTitle(std::string_view title);

// One result in an index page: its file name beside the index, its title,
// and its first screen as a PNG image in base64 ("" for none).
struct IndexEntry {
  std::string file;
  std::string title;
  std::string thumbnail;
};
// A self-contained page linking every result, with its thumbnail.
std::string HtmlIndexPage(const std::vector<IndexEntry>& entries);

// The tallest image, in rows of cells, that the PNG library draws: its
// limit of a million pixel rows, 16 pixels a row.
inline constexpr long long kPngMostRows = 1000000 / 16;

// Draws ANSI bytes (the body of AnsiText) as a PNG image with
// columns of `bits` pixels (8 or 9). False, with a one-line reason in
// `error`, when it cannot.
bool PngImage(std::string_view ansi_body, bool ice, int bits, std::string* png, std::string* error);
// Whether this build can draw PNG images.
bool PngAvailable();

}  // namespace msgrender
