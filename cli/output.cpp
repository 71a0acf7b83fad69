// Standard output, text conversion and the three output forms.
#include "cli/output.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "console/console.h"
#include "console/cp437.h"
#include "files/doserror.h"

namespace cli {
namespace {

// MaybeFlush tests this mark after the append, so the buffer can pass it by the length of one
// piece.
constexpr std::size_t kFlushAt = 1 << 16;

// Built on first use. The 4096 bytes beyond the mark leave room for the piece that crosses it, so
// short appends cause no reallocation.
std::string& Buf() {
  static std::string buffer = [] {
    std::string b;
    b.reserve(kFlushAt + 4096);
    return b;
  }();
  return buffer;
}

void WriteAll(std::string& buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    // write may take fewer bytes than offered: of 70000 bytes it may accept 65536, and the next
    // round then offers the remaining 4464.
    const ssize_t n = ::write(1, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) {
      // Ctrl-C ends the run (255), as at the programs' next console write.
      if (console::BreakPending()) console::Write(std::string_view{});
      continue;
    }
    // A result of 0 counts as a failure too, since the loop would otherwise make no progress. The
    // buffer is emptied before RunError because the flush at exit would try the same bytes again.
    if (n <= 0) {
      buffer.clear();
      console::RunError(files::kDiskWriteError, "write standard output");
    }
    done += static_cast<std::size_t>(n);
  }
  buffer.clear();
}

// For every byte: whether its glyph converts back to it, and its JSON form
// (the glyph's UTF-8, with quote and backslash escaped; no glyph is a
// control character).
struct ByteTables {
  std::array<bool, 256> exact{};
  std::array<std::string, 256> json;
};

const ByteTables& Tables() {
  // Built once, at the first JSON text or exactness test; after that each byte costs one lookup.
  static const ByteTables tables = [] {
    ByteTables t;
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      // The byte goes to its code point and back. Coming back as a different byte, as 0x00 does by
      // way of the blank, leaves false here.
      t.exact[byte] = console::UnicodeToCp437(console::Cp437ToUnicode(byte)) == b;
      if (b == '"' || b == '\\')
        t.json[byte] = std::string("\\") + static_cast<char>(b);
      else
        t.json[byte] = std::string(console::Cp437Utf8(byte));
    }
    return t;
  }();
  return tables;
}

// Writes what a run leaves below the mark; ListUsers, for one, returns without calling Flush.
void FlushAtExit() {
  if (!Buf().empty()) WriteAll(Buf());
}

}  // namespace

std::string& Out::Buffer() {
  // The buffer first, so the flush at exit runs before it is destroyed.
  std::string& buffer = Buf();
  // The static initialiser registers the handler once, at the first call. Output has to go through
  // Out::Buffer rather than Buf for this to happen.
  static const bool registered = [] { return std::atexit(FlushAtExit) == 0; }();
  (void)registered;
  return buffer;
}
// Callers append a whole piece first, so a row or line is complete in the buffer before it is
// tested against the mark.
void Out::MaybeFlush() {
  if (Buf().size() < kFlushAt) return;
  if (console::BreakPending()) console::Write(std::string_view{});
  WriteAll(Buf());
}
void Out::Put(std::string_view text) {
  Buffer().append(text);
  MaybeFlush();
}
void Out::Put(char c) {
  Buffer().push_back(c);
  MaybeFlush();
}
void Out::Line(std::string_view text) {
  Buffer().append(text);
  Buffer().push_back('\n');
  MaybeFlush();
}
// Needed before writing to standard error when the order matters: pack's dry run flushes its
// counts so that they precede the failure line.
void Out::Flush() {
  if (!Buf().empty()) WriteAll(Buf());
}

bool UseColour() {
  static const bool colour = [] {
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour != nullptr && *no_colour != '\0') return false;
    return ::isatty(1) == 1;
  }();
  return colour;
}

// The escape bytes take no column on screen but do count in size(), so text is padded before it is
// made bold, as PrintTable does with its heading line.
std::string Bold(std::string_view text) {
  if (!UseColour()) return std::string(text);
  return "\x1b[1m" + std::string(text) + "\x1b[0m";
}

// The cast keeps bytes from 0x80 up positive where char is signed. Byte 0x80, for instance,
// becomes the two UTF-8 bytes C3 87.
void AppendUtf8(std::string& out, std::string_view cp437) {
  for (char c : cp437) out.append(console::Cp437Utf8(static_cast<std::uint8_t>(c)));
}

std::string Utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  AppendUtf8(out, cp437);
  return out;
}

bool ConvertsExactly(std::string_view cp437) {
  const ByteTables& t = Tables();
  for (char c : cp437)
    if (!t.exact[static_cast<std::uint8_t>(c)]) return false;
  return true;
}

void AppendJsonText(std::string& out, std::string_view cp437) {
  const ByteTables& t = Tables();
  out.push_back('"');
  for (char c : cp437) out.append(t.json[static_cast<std::uint8_t>(c)]);
  out.push_back('"');
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (char c : utf8) {
    const auto b = static_cast<std::uint8_t>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out.append("\\u00");
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

void AppendHex(std::string& out, std::string_view bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
}

namespace {
// The name is written as it stands, without escaping, so it must hold no quote, backslash or
// control character.
void MemberName(std::string& out, std::string_view name, bool first) {
  if (!first) out.push_back(',');
  out.push_back('"');
  out.append(name);
  out.append("\":");
}
}  // namespace

void AppendJsonTextMember(std::string& out, std::string_view name, std::string_view cp437,
                          bool first) {
  MemberName(out, name, first);
  AppendJsonText(out, cp437);
  // The bytes follow in hex so that a reader can recover them: a sex byte of 0xFF adds
  // "sex-hex":"ff" after the text member.
  if (!ConvertsExactly(cp437)) {
    out.append(",\"");
    out.append(name);
    out.append("-hex\":\"");
    AppendHex(out, cp437);
    out.push_back('"');
  }
}

void AppendJsonNumberMember(std::string& out, std::string_view name, long long value, bool first) {
  MemberName(out, name, first);
  out.append(std::to_string(value));
}

void AppendJsonBoolMember(std::string& out, std::string_view name, bool value, bool first) {
  MemberName(out, name, first);
  out.append(value ? "true" : "false");
}

void AppendCsvField(std::string& out, std::string_view utf8) {
  // The test for empty comes first because front and back need at least one character.
  bool quote = !utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' ');
  for (char c : utf8)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
  if (!quote) {
    out.append(utf8);
    return;
  }
  out.push_back('"');
  // Doubling the inner quotes turns a"b into "a""b".
  for (char c : utf8) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void PutCsvRow(const std::vector<std::string>& fields) {
  std::string& out = Out::Buffer();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out.push_back(',');
    AppendCsvField(out, fields[i]);
  }
  out.append("\r\n");
  Out::MaybeFlush();
}

// The width is taken from the code page 437 bytes, because the UTF-8 form can be longer: byte 0x90
// is two bytes of UTF-8 but one column.
Cell TextCell(std::string_view cp437) { return Cell{Utf8(cp437), Width(cp437), false}; }
Cell PlainCell(std::string_view ascii, bool right) {
  return Cell{std::string(ascii), ascii.size(), right};
}
Cell NumberCell(long long value) { return PlainCell(std::to_string(value), true); }

// The row source must give the same rows on both calls, as the second pass prints with the widths
// the first one found. Headings are measured in bytes and so must be ASCII.
void PrintTable(const std::vector<std::string>& headers, const RowSource& rows) {
  std::vector<std::size_t> widths(headers.size());
  for (std::size_t i = 0; i < headers.size(); ++i) widths[i] = headers[i].size();
  rows([&](const std::vector<Cell>& cells) {
    for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i)
      if (cells[i].width > widths[i]) widths[i] = cells[i].width;
  });
  const auto pad = [](std::string& out, std::size_t n) { out.append(n, ' '); };
  std::string head;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (i) head.append("  ");
    std::string h = headers[i];
    if (i + 1 < headers.size()) h.append(widths[i] - headers[i].size(), ' ');
    head.append(h);
  }
  while (!head.empty() && head.back() == ' ') head.pop_back();
  Out::Line(Bold(head));
  rows([&](const std::vector<Cell>& cells) {
    std::string& out = Out::Buffer();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i) out.append("  ");
      // A file that changed between the passes can hold a cell wider than was measured; the test
      // keeps the unsigned subtraction from wrapping round.
      const std::size_t fill = widths[i] > cells[i].width ? widths[i] - cells[i].width : 0;
      // In a column five wide, the number 42 gets three blanks before it; a left-aligned cell gets
      // its blanks after the text.
      if (cells[i].right) pad(out, fill);
      out.append(cells[i].text);
      if (!cells[i].right && i + 1 < cells.size()) pad(out, fill);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out.push_back('\n');
    Out::MaybeFlush();
  });
}

}  // namespace cli
