// The sixteen PC text-mode colour numbers, by name. Foregrounds use all
// sixteen; backgrounds the first eight. A foreground of 16 or more blinks.
#pragma once

#include <array>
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

// The ANSI colour index (SGR 30-37, 40-47) of each PC colour 0-7: the PC
// counts blue, green, red from bit 0; ANSI counts red, green, blue.
inline constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA palette's red, green and blue of the sixteen colours, 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace console
