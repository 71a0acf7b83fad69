// The sixteen PC text-mode colour numbers, by name. Foregrounds use all
// sixteen; backgrounds the first eight. A foreground of 16 or more blinks.
#pragma once

#include <cstdint>

namespace console {

enum Colour : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// Added to a foreground colour to make it blink.
inline constexpr std::uint8_t kBlinking = 16;

}  // namespace console
