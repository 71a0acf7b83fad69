// Texts as the viewer holds them in memory: at most 255 8-bit characters;
// whatever would go beyond the 255th character is dropped. Fixed storage, so
// nothing is allocated while a display runs.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace viewer {

class Text {
 public:
  static constexpr std::size_t kCapacity = 255;

  Text() = default;
  Text(std::string_view s) { Append(s); }  // NOLINT: texts convert freely, as in the viewer

  void Append(std::string_view s) {
    std::size_t n = std::min(s.size(), kCapacity - length_);
    if (n != 0) std::memcpy(chars_.data() + length_, s.data(), n);
    length_ = static_cast<std::uint8_t>(length_ + n);
  }
  void Append(char c) {
    if (length_ < kCapacity) chars_[length_++] = c;
  }
  void Append(std::size_t count, char c) {
    std::size_t n = std::min(count, kCapacity - length_);
    if (n != 0) std::memset(chars_.data() + length_, c, n);
    length_ = static_cast<std::uint8_t>(length_ + n);
  }
  void Clear() { length_ = 0; }

  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  char& operator[](std::size_t i) { return chars_[i]; }
  char operator[](std::size_t i) const { return chars_[i]; }
  std::string_view view() const { return {chars_.data(), length_}; }
  operator std::string_view() const { return view(); }  // NOLINT

 private:
  std::uint8_t length_ = 0;
  std::array<char, kCapacity> chars_{};
};

}  // namespace viewer
