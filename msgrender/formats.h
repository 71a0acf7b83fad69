// The output formats of msgrender: the rows of a rendered screen written as
// ANSI art, UTF-8 text, a web page or a PNG image. Each writer reads the
// screen model's cells, rows 1 to `rows`, and knows nothing of how they got
// there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace msgrender {

enum class Format { kAnsi, kUtf8, kHtml, kPng };

// "ansi", "utf8", "html" or "png"; false for anything else.
bool ParseFormat(std::string_view name, Format* format);
// The format an output name's extension asks for (.ans, .txt, .html or
// .htm, .png, in any case); false when it names none.
bool FormatOfName(std::string_view name, Format* format);
// The extension -d gives each output: ".ans", ".txt", ".html", ".png".
std::string_view Extension(Format format);

// A cell that shows nothing at the end of a row: a blank glyph on the black
// background (with iCE colours the blink bit is a background, not nothing).
bool IsBareBlank(const console::Cell& cell, bool ice);
// The number of cells of `row` up to its last cell that is no bare blank.
int RowLength(const console::Screen& screen, int row, bool ice);

struct AnsiOptions {
  bool ice = false;
  // The SAUCE record's date, "CCYYMMDD".
  std::string date = "19700101";
};
// CP437 bytes with SGR sequences, rows ended by CR LF (a row that fills all
// 80 columns by none), then an end-of-file mark and a SAUCE record.
std::string AnsiText(const console::Screen& screen, int rows, const AnsiOptions& options);
// The part of AnsiText before the end-of-file mark.
std::string_view AnsiBody(std::string_view ansi);

// UTF-8 glyphs with the terminal renderer's SGR sequences, rows ended by LF.
std::string Utf8Text(const console::Screen& screen, int rows, bool ice);

// One self-contained page: a <pre> of coloured runs.
std::string HtmlPage(const console::Screen& screen, int rows, bool ice, std::string_view title);

// Draws ANSI bytes (the body of AnsiText) as a PNG image with
// columns of `bits` pixels (8 or 9). False, with a one-line reason in
// `error`, when it cannot.
bool PngImage(std::string_view ansi_body, bool ice, int bits, std::string* png, std::string* error);
// Whether this build can draw PNG images.
bool PngAvailable();

}  // namespace msgrender
