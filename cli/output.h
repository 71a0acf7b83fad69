// What sysopkit writes on standard output: one buffered stream, code page
// 437 texts as UTF-8, JSON strings and hex, CSV fields, and aligned text
// tables with colour only for a person at a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class Format { kText, kJson, kCsv };

// Standard output through one large buffer, written out when it fills, at
// Flush and at exit (also when a failure ends the run). A write that fails
// ends the run with 101.
class Out {
 public:
  static void Put(std::string_view text);
  static void Put(char c);
  static void Line(std::string_view text = {});
  static void Flush();
  // The buffer itself, for code that appends many small pieces.
  static std::string& Buffer();
  static void MaybeFlush();
};

// Whether text output may carry colour: standard output is a terminal and
// NO_COLOR is unset or empty.
bool UseColour();
// `text` in bold when colour is on.
std::string Bold(std::string_view text);

// A code page 437 text as UTF-8, each byte as its PC glyph.
std::string Utf8(std::string_view cp437);
void AppendUtf8(std::string& out, std::string_view cp437);
// True when the UTF-8 form gives back the same bytes: false for texts with a
// byte drawn as a plain blank that is no blank (0x00, 0xFF).
bool ConvertsExactly(std::string_view cp437);
// Display width in columns of a code page 437 text: one a byte.
inline std::size_t Width(std::string_view cp437) { return cp437.size(); }

// --- JSON -------------------------------------------------------------------
// The string literal of a code page 437 text, as UTF-8 with quotes and
// backslashes escaped.
void AppendJsonText(std::string& out, std::string_view cp437);
// The string literal of a UTF-8 (ASCII) text.
void AppendJsonString(std::string& out, std::string_view utf8);
void AppendHex(std::string& out, std::string_view bytes);
// A member "name": "text" and, when the conversion is not exact,
// "name-hex": "..." beside it; each preceded by a comma unless `first`.
void AppendJsonTextMember(std::string& out, std::string_view name, std::string_view cp437,
                          bool first = false);
void AppendJsonNumberMember(std::string& out, std::string_view name, long long value,
                            bool first = false);
void AppendJsonBoolMember(std::string& out, std::string_view name, bool value, bool first = false);

// --- CSV --------------------------------------------------------------------
// One field: quoted when it holds a comma, a quote, a line end or a blank at
// either end; quotes doubled. Fields are UTF-8.
void AppendCsvField(std::string& out, std::string_view utf8);
// A row of fields ended by CR LF.
void PutCsvRow(const std::vector<std::string>& fields);

// --- Text tables --------------------------------------------------------------
// A table whose rows come from `rows`, called twice for long listings: once
// to measure the columns, once to print them. Each call passes every row to
// `emit` as UTF-8 cells with their widths in columns.
struct Cell {
  std::string text;  // UTF-8
  std::size_t width = 0;
  bool right = false;  // numbers are aligned right
};
Cell TextCell(std::string_view cp437);
Cell PlainCell(std::string_view ascii, bool right = false);
Cell NumberCell(long long value);
using RowSource = std::function<void(const std::function<void(const std::vector<Cell>&)>& emit)>;
void PrintTable(const std::vector<std::string>& headers, const RowSource& rows);

}  // namespace cli
