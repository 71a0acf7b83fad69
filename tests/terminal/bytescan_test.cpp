// Finding bytes in bulk: the first of the wanted bytes wherever it falls
// (inside a block of sixteen, at a block's edge, in the tail), and nothing
// mistaken for one of them.
#include "console/bytescan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using console::FindFirstOf;

constexpr std::array<std::uint8_t, 3> kWanted = {'`', '|', 26};

std::size_t Find(const std::string& s) {
  return FindFirstOf(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), kWanted);
}

TEST(FindFirstOf, FindsTheFirstWantedByteAnywhere) {
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
    // Every byte but the wanted ones, so none is taken for one.
    std::string plain;
    for (std::size_t i = 0; i < length; ++i) {
      auto b = static_cast<char>(i * 7 % 256);
      plain += (b == '`' || b == '|' || b == 26) ? 'x' : b;
    }
    EXPECT_EQ(Find(plain), length) << "none in " << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (std::uint8_t wanted : kWanted) {
        std::string s = plain;
        s[at] = static_cast<char>(wanted);
        EXPECT_EQ(Find(s), at) << "length " << length << " at " << at << " byte " << int(wanted);
        // A later wanted byte does not hide an earlier one.
        if (at + 1 < length) {
          s[length - 1] = '|';
          EXPECT_EQ(Find(s), at) << "two, length " << length << " at " << at;
        }
      }
    }
  }
}

TEST(FindFirstOf, LooksNoFurtherThanItIsTold) {
  const std::string s = "abc|";
  EXPECT_EQ(FindFirstOf(reinterpret_cast<const std::uint8_t*>(s.data()), 3, kWanted), 3u);
}

}  // namespace
