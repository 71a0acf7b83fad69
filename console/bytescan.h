// Finding the bytes that need attention in a buffer of mostly plain text,
// sixteen bytes at a time: the screen model looks for its control bytes and
// the display loop for its code letters this way, so the plain bytes between
// them cost a fraction of a cycle each.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace console {

// The index of the first of the n bytes at p that equals one of `targets`,
// or n when none does.
template <std::size_t K>
inline std::size_t FindFirstOf(const std::uint8_t* p, std::size_t n,
                               const std::array<std::uint8_t, K>& targets) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    using Block = std::uint8_t __attribute__((vector_size(16)));
    const auto hits = [&](std::size_t at) {
      Block block;
      std::memcpy(&block, p + at, sizeof block);
      auto hit = block == targets[0];
      for (std::size_t t = 1; t < K; ++t) hit |= block == targets[t];
      return hit;
    };
    // The first block alone: between the codes of coloured text most runs
    // are short and end in it.
    if (n >= 16) {
      const auto hit = hits(0);
      std::uint64_t halves[2];
      std::memcpy(halves, &hit, sizeof halves);
      if (halves[0] != 0) return static_cast<std::size_t>(std::countr_zero(halves[0]) / 8);
      if (halves[1] != 0) return 8 + static_cast<std::size_t>(std::countr_zero(halves[1]) / 8);
      i = 16;
    }
    // Four blocks a test while nothing is found: one branch per 64 bytes.
    for (; i + 64 <= n; i += 64) {
      const auto any = hits(i) | hits(i + 16) | hits(i + 32) | hits(i + 48);
      std::uint64_t halves[2];
      std::memcpy(halves, &any, sizeof halves);
      if ((halves[0] | halves[1]) != 0) break;
    }
    for (; i + 16 <= n; i += 16) {
      // Comparing with a byte compares every lane with it.
      const auto hit = hits(i);
      std::uint64_t halves[2];
      std::memcpy(halves, &hit, sizeof halves);
      if (halves[0] != 0) return i + static_cast<std::size_t>(std::countr_zero(halves[0]) / 8);
      if (halves[1] != 0) return i + 8 + static_cast<std::size_t>(std::countr_zero(halves[1]) / 8);
    }
    // Eight bytes a word: a byte equal to a target is a zero byte of the
    // word XORed with it, and the lowest zero byte found this way is exact.
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      std::uint64_t zeros = 0;
      for (std::uint8_t t : targets) {
        const std::uint64_t x = word ^ (kOnes * t);
        zeros |= (x - kOnes) & ~x & kHighs;
      }
      if (zeros != 0) return i + static_cast<std::size_t>(std::countr_zero(zeros) / 8);
    }
  }
  for (; i < n; ++i) {
    for (std::uint8_t t : targets)
      if (p[i] == t) return i;
  }
  return n;
}

}  // namespace console
