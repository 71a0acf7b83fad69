// Texts from the command line: UTF-8 as the shell gives them, turned into
// the board's code page 437 bytes.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The code page 437 bytes of `utf8`. A character without such a byte, or
// bytes that are not UTF-8, give false with `error` naming the character
// ("U+20AC '€' has no code page 437 byte").
bool ToCp437(std::string_view utf8, std::string* cp437, std::string* error);

}  // namespace cli
