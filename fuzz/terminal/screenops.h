// The input format of fuzz_renderer, shared with its seed generator. Three
// header bytes: terminal columns (1 + b % 120), terminal rows (1 + b % 40),
// and flags (bit 0 ice colours, bit 1 clear the screen first, bits 2-7 the
// start row). Then operations, each an op byte and its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screenops {

// Each op owns a range of op byte values, sized so that random bytes mostly
// write text and only now and then draw a frame (a frame costs a pass over
// every cell). The names are the first byte of each range.
enum Op : std::uint8_t {
  kText = 0x00,        // length byte, then that many bytes written to the screen
  kAttr = 0xA0,        // attribute byte
  kMove = 0xC0,        // column byte, row byte
  kForeground = 0xD8,  // colour byte
  kBackground = 0xE8,  // colour byte
  kClear = 0xF0,
  kClearRow = 0xF2,    // clear to the end of the row
  kInvalidate = 0xF8,  // the terminal's contents become unknown
  kFrame = 0xFA,       // render a frame
};

inline Op OpOf(std::uint8_t b) {
  for (Op op : {kFrame, kInvalidate, kClearRow, kClear, kBackground, kForeground, kMove, kAttr})
    if (b >= op) return op;
  return kText;
}

inline constexpr std::uint8_t kIce = 0x01;
inline constexpr std::uint8_t kClearFirst = 0x02;

inline std::string Header(int columns, int rows, std::uint8_t flags, int start_row = 1) {
  std::string h;
  h += static_cast<char>(columns - 1);
  h += static_cast<char>(rows - 1);
  h += static_cast<char>(flags | ((start_row - 1) << 2));
  return h;
}

// Text ops for any length, at most 255 bytes each.
inline std::string Text(std::string_view text) {
  std::string ops;
  while (!text.empty()) {
    std::string_view piece = text.substr(0, 255);
    ops += static_cast<char>(kText);
    ops += static_cast<char>(piece.size());
    ops += piece;
    text.remove_prefix(piece.size());
  }
  return ops;
}

inline std::string Op1(Op op, std::uint8_t arg) {
  return std::string{static_cast<char>(op), static_cast<char>(arg)};
}
inline std::string Op0(Op op) { return std::string(1, static_cast<char>(op)); }

}  // namespace screenops
