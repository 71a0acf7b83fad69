// Upper-casing as DOS does it for names and typed keys: the letters a to z
// only; every other byte, code page 437 letters included, stays as it is.
#pragma once

#include <cstdint>

namespace files {

constexpr std::uint8_t UpCase(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - ('a' - 'A')) : c;
}
constexpr char UpCase(char c) { return static_cast<char>(UpCase(static_cast<std::uint8_t>(c))); }

}  // namespace files
