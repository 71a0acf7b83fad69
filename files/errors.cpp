// The failure line every program writes on standard error.
#include "files/errors.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files/dospath.h"

namespace files {
namespace {

// Takes the top two bits, then three and three, so there are always three digits and a digit that
// follows in the name cannot be read as part of the escape. 0x9B gives 2, 3, 3.
void AppendOctal(std::string& out, std::uint8_t byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// The length of the valid UTF-8 sequence at the start of `s`, 0 when it is
// not one (a stray continuation byte, an overlong form, a surrogate, beyond
// U+10FFFF, or cut short).
std::size_t Utf8Length(std::string_view s, char32_t* code_point) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  // Reads a byte before any length check, so `s` must not be empty; PrintableName calls this only
  // while text is left.
  const std::uint8_t lead = b(0);
  std::size_t n = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, cp = lead & 0x1Fu, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, cp = lead & 0x0Fu, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, cp = lead & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a sequence cut short.
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3Fu);
  }
  // Overlong forms show only after decoding: E0 80 AF comes out as 0x2F, below the 0x800 that
  // three bytes must reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *code_point = cp;
  return n;
}

std::string CurrentDirectory() {
  std::string dir(256, '\0');
  while (::getcwd(dir.data(), dir.size()) == nullptr) {
    // Only a buffer too small is worth another round; on any other failure FullPath goes on with a
    // name starting "./".
    if (errno != ERANGE) return ".";
    dir.resize(dir.size() * 2);
  }
  // Cuts the buffer at the terminator getcwd wrote; the zero bytes behind it would otherwise end
  // up inside the joined path.
  dir.resize(std::char_traits<char>::length(dir.c_str()));
  return dir;
}

// What the program was doing, for the line: "cannot open" and so on.
std::string Doing(std::string_view op) {
  if (op == "size" || op == "size of") return "cannot get the size of";
  if (op == "flush directory of") return "cannot flush the directory of";
  return "cannot " + std::string(op);
}

}  // namespace

std::string PrintableName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto c = static_cast<std::uint8_t>(text[0]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\') out += '\\';
      out += static_cast<char>(c);
      text.remove_prefix(1);
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = c >= 0x80 ? Utf8Length(text, &cp) : 0;
    // U+0080 to U+009F are valid UTF-8 but still controls, so they go on to be escaped byte by
    // byte: C2 9B becomes \302\233.
    if (n > 0 && cp >= 0xA0) {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
      continue;
    }
    // A control byte, or bytes of a C1 control, or a byte that is not UTF-8.
    const std::size_t take = n > 0 ? n : 1;
    // Bytes that are not valid UTF-8 are taken one at a time, so a good character right after a
    // bad byte is still recognised.
    for (std::size_t i = 0; i < take; ++i) {
      const auto byte = static_cast<std::uint8_t>(text[i]);
      switch (byte) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\v':
          out += "\\v";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          AppendOctal(out, byte);
          break;
      }
    }
    text.remove_prefix(take);
  }
  return out;
}

// Uses PosixForm, which looks nothing up, so it also works for a file that is missing. With /bbs
// as current directory, "C:SUB\X.DAT" gives "/bbs/SUB/X.DAT".
std::string FullPath(std::string_view dos_name) {
  std::string p = PosixForm(dos_name);
  if (!p.empty() && p[0] == '/') return p;
  std::string dir = CurrentDirectory();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + p;
}

std::string FailureText(std::string_view program, std::string_view what, std::string_view why,
                        int code) {
  std::string line = PrintableName(program);
  line += ": ";
  line += what;
  line += ": ";
  line += why.empty() ? ErrorWords(code) : why;
  line += " (DOS error " + std::to_string(code) + ")\n";
  return line;
}

std::string FailureLine(std::string_view program, std::string_view op, std::string_view names,
                        int code, std::string_view why) {
  std::string what;
  if (names.empty()) {
    what = PrintableName(op) + " failed";
  } else {
    what = Doing(op) + " ";
    constexpr std::string_view kTo = " to ";
    const std::size_t to = names.find(kTo);
    if (op == "rename" && to != std::string_view::npos) {
      what += PrintableName(FullPath(names.substr(0, to)));
      what += kTo;
      what += PrintableName(FullPath(names.substr(to + kTo.size())));
    } else if (names == kStandardInput || names == kStandardOutput) {
      // These skip FullPath, which would put the current directory in front of them.
      what += names;
    } else {
      what += PrintableName(FullPath(names));
    }
  }
  return FailureText(program, what, why, code);
}

// Escaped here because FailureText adds `why` to the line just as it gets it.
std::string AlreadyExists(std::string_view dos_name) {
  return PrintableName(FullPath(dos_name)) + " already exists";
}

}  // namespace files
