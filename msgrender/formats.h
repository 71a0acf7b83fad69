// The output formats of msgrender: the rows of a rendering written as ANSI
// art, UTF-8 text, a web page or a PNG image. Each writer reads rows of
// cells and knows nothing of how they got there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// A format written a row at a time, so that a tall rendering can hand over
// its rows as they become final.
class Writer {
 public:
  virtual ~Writer() = default;
  // Room for about this many bytes of output.
  virtual void Reserve(std::size_t bytes) = 0;
  // The next row, 80 cells.
  virtual void Row(const console::Cell* cells) = 0;
  // Forgets every row given so far (the screen was cleared).
  virtual void Restart() = 0;
  // The whole output; the writer is used up.
  virtual std::string Finish() = 0;
};
struct AnsiOptions;
std::unique_ptr<Writer> MakeAnsiWriter(const AnsiOptions& options);
std::unique_ptr<Writer> MakeUtf8Writer(bool ice);
std::unique_ptr<Writer> MakeHtmlWriter(bool ice, std::string_view title);

// A cell that shows nothing at the end of a row: a blank glyph on the black
// background (with iCE colours the blink bit is a background, not nothing).
bool IsBareBlank(const console::Cell& cell, bool ice);
// The number of cells of a row up to its last cell that is no bare blank.
int RowLength(const console::Cell* row, bool ice);

struct AnsiOptions {
  bool ice = false;
  // The SAUCE record's date, "CCYYMMDD".
  std::string date = "19700101";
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

// Draws ANSI bytes (the body of AnsiText) as a PNG image with
// columns of `bits` pixels (8 or 9). False, with a one-line reason in
// `error`, when it cannot.
bool PngImage(std::string_view ansi_body, bool ice, int bits, std::string* png, std::string* error);
// Whether this build can draw PNG images.
bool PngAvailable();

}  // namespace msgrender
