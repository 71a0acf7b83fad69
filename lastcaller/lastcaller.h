// CALLBUL: the last-caller bulletin. Reads the first record of Laston.dat
// and writes an eight-line display file with colour codes for the host to
// show to callers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "datetime/datetime.h"

namespace lastcaller {

// LastOnRec, 145 bytes, little-endian; texts are a length byte and their
// capacity of characters (a length byte above the capacity runs on into the
// bytes that follow, never past the record).
//   0   4  caller number (signed 32-bit)
//   4  37  personal name, up to 36 characters
//  41  37  user name on the board, up to 36 characters
//  78  31  location, up to 30 characters
// 109   4  not used here
// 113   4  time of the call, seconds since 1970 (signed 32-bit)
// 117  28  not used here
inline constexpr std::size_t kLastOnRecSize = 145;
inline constexpr std::size_t kCallerNumberOffset = 0;
inline constexpr std::size_t kCallerNumberWidth = 4;
inline constexpr std::size_t kRealNameOffset = 4;
inline constexpr std::size_t kRealNameWidth = 37;
inline constexpr std::size_t kUserNameOffset = 41;
inline constexpr std::size_t kUserNameWidth = 37;
inline constexpr std::size_t kLocationOffset = 78;
inline constexpr std::size_t kLocationWidth = 31;
inline constexpr std::size_t kUnusedOffset = 109;
inline constexpr std::size_t kUnusedWidth = 4;
inline constexpr std::size_t kCallTimeOffset = 113;
inline constexpr std::size_t kCallTimeWidth = 4;
inline constexpr std::size_t kTailOffset = 117;
inline constexpr std::size_t kTailWidth = 28;
// Each field starts where the one before it ends, and the last ends at the
// record's end.
static_assert(kCallerNumberOffset == 0);
static_assert(kCallerNumberOffset + kCallerNumberWidth == kRealNameOffset);
static_assert(kRealNameOffset + kRealNameWidth == kUserNameOffset);
static_assert(kUserNameOffset + kUserNameWidth == kLocationOffset);
static_assert(kLocationOffset + kLocationWidth == kUnusedOffset);
static_assert(kUnusedOffset + kUnusedWidth == kCallTimeOffset);
static_assert(kCallTimeOffset + kCallTimeWidth == kTailOffset);
static_assert(kTailOffset + kTailWidth == kLastOnRecSize);

using LastOnRec = std::array<std::uint8_t, kLastOnRecSize>;

inline constexpr std::string_view kLastCallerFile = "Laston.dat";

// CALLBUL's state for the one run, which each step receives.
struct LastCallerState {
  std::string BulletinName;  // base name from the command line, up to 255 characters
  LastOnRec LastCaller{};
  datetime::DateTimeRec CallTime{};
};

// The record's fields. A text has as many characters as its length byte
// says, the later ones from the bytes after its field, cut at the record's
// end.
std::int32_t CallerNumber(const LastOnRec& rec);
std::string_view RealName(const LastOnRec& rec);
std::string_view UserName(const LastOnRec& rec);
std::string_view Location(const LastOnRec& rec);
std::int32_t CallSeconds(const LastOnRec& rec);

// "User called on Thursday July 4, 1996."
std::string DateLine(const datetime::DateTimeRec& dt);

// Takes the base name from the first parameter; without one, shows the
// usage screen and ends with exit code 0.
void GetBulletinName(LastCallerState& s);
// Reads the first record of Laston.dat into LastCaller.
void ReadLastCaller(LastCallerState& s);
// Writes BulletinName + ".msg".
void WriteBulletin(LastCallerState& s);
void ShowClosingMessage(const LastCallerState& s);
// The whole run, from the command line to the closing message.
void Run(LastCallerState& s);

}  // namespace lastcaller
