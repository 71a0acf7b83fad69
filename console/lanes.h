// Vector lanes for the renderer's passes over rows of cells: sixteen flags
// or eight cells a register, with the few operations the passes use. GCC and
// Clang vector extensions, which every target lowers to its own registers or
// to plain code.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "console/screen.h"

namespace console::lanes {

// A row is handled sixteen cells at a time where every cell gets the same
// test: whole blocks of flags and cells, no branch per cell.
inline constexpr int kLanes = 16;
static_assert(kColumns % kLanes == 0);
using Flags16 = std::uint8_t __attribute__((vector_size(kLanes)));
// Cells compare eight at a time, each as one 16-bit lane: the glyph and the
// attribute at these shifts in it. Sixteen bytes are one vector register
// wherever there are any; sixteen cells are copied in one go and taken as
// two such halves.
using Cells8 = std::uint16_t __attribute__((vector_size(16)));
using Flags8 = std::uint8_t __attribute__((vector_size(8)));
struct CellPair {
  Cells8 low, high;
};
struct FlagPair {
  Flags8 low, high;
};
static_assert(sizeof(Cell) == 2 && sizeof(bool) == 1);
static_assert(sizeof(CellPair) == kLanes * sizeof(Cell) && sizeof(FlagPair) == kLanes);
inline constexpr int kGlyphShift = std::bit_cast<std::uint16_t>(Cell{1, 0}) == 1 ? 0 : 8;
inline constexpr int kAttrShift = 8 - kGlyphShift;

template <class Block>
Block Load(const void* p) {
  Block b;
  std::memcpy(&b, p, sizeof b);
  return b;
}

// Turns each lane of a comparison (all ones or zero) into 1 or 0.
template <class Mask>
Flags16 Ones(Mask m) {
  return __builtin_convertvector(m, Flags16) & 1;
}
template <class Mask>
Flags8 Ones8(Mask m) {
  return __builtin_convertvector(m, Flags8) & 1;
}

// Eight flags, 0 or 1, as the low eight bits: flag k is bit k.
inline std::uint64_t BitsOf(Flags8 flags) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t bytes;
    std::memcpy(&bytes, &flags, sizeof bytes);
    return (bytes * 0x0102040810204080u) >> 56;  // byte k's low bit to bit 56 + k
  } else {
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k) bits = bits << 1 | (flags[k] & 1);
    return bits;
  }
}

}  // namespace console::lanes
