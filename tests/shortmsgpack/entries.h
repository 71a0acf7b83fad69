// shortmsg.dat fixtures for the SMPACK tests: entries whose every byte is
// known, the packed form of a file, and the note the program appends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace smpacktest {

inline constexpr std::size_t kEntrySize = 165;
// The fixed clock of the test runs, 2000-01-01 00:00:00.
inline constexpr std::int32_t kClockSeconds = 946684800;

inline void Put32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

inline std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

// An entry for `recipient` (0 = deleted) whose other 161 bytes are a pattern
// drawn from `seed`: a length byte above 155, a non-zero flag byte, bytes
// past the text. A pack must copy all of them.
inline std::string Entry(std::uint32_t recipient, unsigned seed) {
  std::string e(kEntrySize, '\0');
  for (std::size_t i = 0; i < kEntrySize; ++i)
    e[i] = static_cast<char>((seed * 97u + i * 13u + 7u) & 0xFFu);
  Put32(e, 0, recipient);
  return e;
}

// A data file of one entry for each recipient, in order.
inline std::string DataFile(const std::vector<std::uint32_t>& recipients) {
  std::string bytes;
  unsigned seed = 1;
  for (std::uint32_t r : recipients) bytes += Entry(r, seed++);
  return bytes;
}

// The entries of `data` whose recipient is not 0, in order.
inline std::string Packed(const std::string& data) {
  std::string kept;
  for (std::size_t at = 0; at + kEntrySize <= data.size(); at += kEntrySize)
    if (Get32(data, at) != 0) kept += data.substr(at, kEntrySize);
  return kept;
}

inline std::size_t Removed(const std::string& data) {
  return (data.size() / kEntrySize) - Packed(data).size() / kEntrySize;
}

// The note: recipient 1, "Removed K from shortmsg.dat!!!", zeros after the
// text, flag 0, the time stamp.
inline std::string Note(std::size_t removed, std::int32_t stamp = kClockSeconds) {
  std::string e(kEntrySize, '\0');
  Put32(e, 0, 1);
  const std::string text = "Removed " + std::to_string(removed) + " from shortmsg.dat!!!";
  e[4] = static_cast<char>(text.size());
  e.replace(5, text.size(), text);
  Put32(e, 161, static_cast<std::uint32_t>(stamp));
  return e;
}

}  // namespace smpacktest
