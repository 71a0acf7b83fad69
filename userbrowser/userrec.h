// The user record of users.dat (UserRec): its layout, the status-flag bits
// and the fields USERVIEW shows. Header only, so the sample board generator
// builds its users.dat from the same constants.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/record.h"

namespace userbrowser {

// UserRec, 694 bytes, no file header; record n starts at byte 694 * n.
//   0   37  UserName: a length byte and up to 36 characters
//  37    ?  RealName: a length byte and its characters (capacity set by the host)
// 241    1  Sex: 'M' is male, any other byte female
// 457    1  StatusFlags: eight flags, one bit each (below)
// Every other byte is the host's and is never changed here.
inline constexpr std::size_t kUserRecSize = 694;
inline constexpr std::size_t kUserNameOffset = 0;
inline constexpr std::size_t kUserNameWidth = 37;
inline constexpr std::size_t kRealNameOffset = 37;
// RealName and host bytes up to Sex: the host fixes RealName's capacity.
inline constexpr std::size_t kRealNameAreaWidth = 204;
inline constexpr std::size_t kSexOffset = 241;
inline constexpr std::size_t kSexWidth = 1;
inline constexpr std::size_t kHostBytesAfterSexWidth = 215;
inline constexpr std::size_t kStatusFlagsOffset = 457;
inline constexpr std::size_t kStatusFlagsWidth = 1;
inline constexpr std::size_t kHostBytesAfterFlagsWidth = 236;
// Each range starts where the one before it ends, and the last ends at the
// record's end.
static_assert(kUserNameOffset == 0);
static_assert(kUserNameOffset + kUserNameWidth == kRealNameOffset);
static_assert(kRealNameOffset + kRealNameAreaWidth == kSexOffset);
static_assert(kSexOffset + kSexWidth + kHostBytesAfterSexWidth == kStatusFlagsOffset);
static_assert(kStatusFlagsOffset + kStatusFlagsWidth + kHostBytesAfterFlagsWidth == kUserRecSize);
// A length byte of 255 still keeps either text inside the record.
static_assert(kRealNameOffset + 1 + 255 < kUserRecSize);

using UserRec = std::array<std::uint8_t, kUserRecSize>;

inline constexpr std::uint8_t kMale = 'M';

// StatusFlags bits.
enum StatusFlag : std::uint8_t {
  UserLockedOut = 1 << 0,
  UserDeleted = 1 << 1,
  TrappingActivity = 1 << 2,
  TrappingToSeparateFile = 1 << 3,
  AutoChatTrapping = 1 << 4,
  SeparateChatFile = 1 << 5,
  SeparateSysopLog = 1 << 6,
  AlertSysopOnLogon = 1 << 7,
};

// The flags in bit order with the names scripts give them.
struct StatusFlagName {
  StatusFlag flag;
  std::string_view name;
};
inline constexpr std::array<StatusFlagName, 8> kStatusFlagNames = {{
    {UserLockedOut, "locked-out"},
    {UserDeleted, "deleted"},
    {TrappingActivity, "trapping-activity"},
    {TrappingToSeparateFile, "trapping-to-separate-file"},
    {AutoChatTrapping, "auto-chat-trapping"},
    {SeparateChatFile, "separate-chat-file"},
    {SeparateSysopLog, "separate-sysop-log"},
    {AlertSysopOnLogon, "alert-sysop-on-logon"},
}};

// UserName as the length byte says, even above 36: the later characters
// then come from the bytes that follow (the start of RealName). Neither text
// can reach past the record.
inline std::string_view UserName(const UserRec& rec) {
  return files::LoadText(rec, kUserNameOffset);
}
inline std::string_view RealName(const UserRec& rec) {
  return files::LoadText(rec, kRealNameOffset);
}
inline std::uint8_t Sex(const UserRec& rec) { return rec[kSexOffset]; }
inline std::uint8_t StatusFlags(const UserRec& rec) { return rec[kStatusFlagsOffset]; }
inline bool IsMale(const UserRec& rec) { return Sex(rec) == kMale; }

}  // namespace userbrowser
