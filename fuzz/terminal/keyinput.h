// The input format of fuzz_keydecoder, shared with its seed generator: a
// series of reads, each a header byte and up to 63 bytes as the terminal
// sent them. Header: bits 0-5 the milliseconds since the previous read, bit 6
// a look at the terminal that found nothing (Idle) after the read, bit 7 a
// cursor report asked for before it. The length byte follows the header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keyinput {

inline constexpr std::uint8_t kIdleAfter = 0x40;
inline constexpr std::uint8_t kAskReport = 0x80;
inline constexpr std::size_t kMaxRead = 63;

inline std::string Read(std::string_view bytes, int ms, std::uint8_t flags = 0) {
  std::string r;
  r += static_cast<char>((ms & 0x3F) | flags);
  r += static_cast<char>(bytes.size() & kMaxRead);
  r += bytes.substr(0, kMaxRead);
  return r;
}

}  // namespace keyinput
