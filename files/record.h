// Helpers for fixed-layout records held as byte arrays: little-endian
// integers read and written byte by byte, and length-prefixed texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace files {

inline std::uint16_t LoadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t LoadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32(p)); }
inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreI32(std::uint8_t* p, std::int32_t v) {
  StoreU32(p, static_cast<std::uint32_t>(v));
}

// The length-prefixed text at `offset` of a record: the length byte and that
// many characters, cut at the record's end so it never reads past it.
inline std::string_view LoadText(std::span<const std::uint8_t> record, std::size_t offset) {
  if (offset >= record.size()) return {};
  std::size_t len = record[offset];
  std::size_t room = record.size() - offset - 1;
  if (len > room) len = room;
  return {reinterpret_cast<const char*>(record.data() + offset + 1), len};
}

// Stores min(text length, capacity) characters and their count at `offset`;
// the field's later bytes keep what they held.
inline void StoreText(std::span<std::uint8_t> record, std::size_t offset, std::size_t capacity,
                      std::string_view text) {
  std::size_t len = text.size() < capacity ? text.size() : capacity;
  record[offset] = static_cast<std::uint8_t>(len);
  for (std::size_t i = 0; i < len; ++i) record[offset + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace files
