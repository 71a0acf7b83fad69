// The key scripts the display fuzz target chooses from with its input's
// first byte: keys arriving at each wait, typed ahead (abort at once), two
// at the first wait (the second aborts), an extended key, none at all.
#pragma once

#include <array>
#include <string_view>

namespace viewerfuzz {

inline constexpr std::array<std::string_view, 5> kKeyScripts = {
    "|x|x|x|x|x|x|x|x|x|x|x|x|x|x|x|x", "x", "|xy|x|x|x", "|{up}|{f1}|x|x|x", "",
};

}  // namespace viewerfuzz
