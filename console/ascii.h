// Case as DOS folds it, for names and typed keys: the letters a to z and A to
// Z only; every other byte, code page 437 letters included, stays as it is.
// The one place the system changes or ignores case.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

constexpr std::uint8_t UpCase(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - ('a' - 'A')) : c;
}
constexpr char UpCase(char c) { return static_cast<char>(UpCase(static_cast<std::uint8_t>(c))); }

constexpr std::uint8_t LowCase(std::uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
}
constexpr char LowCase(char c) { return static_cast<char>(LowCase(static_cast<std::uint8_t>(c))); }

// True when the texts differ at most in the case of their letters.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpCase(a[i]) != UpCase(b[i])) return false;
  }
  return true;
}

}  // namespace console
