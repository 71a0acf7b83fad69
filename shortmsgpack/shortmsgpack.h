// SMPACK: packs the short-message file. Every entry that is not deleted is
// copied, in order, to shortmsg.new; when entries were dropped the packed file
// takes the place of shortmsg.dat and the old file is kept as shortmsg.bak;
// then a note for the sysop saying how many entries went is appended.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/dosfile.h"

namespace shortmsgpack {

// ShortMsgRec, 165 bytes, little-endian:
//   0    4  Recipient: user number the entry is for; all four bytes 0 = deleted
//   4  156  MessageText: a length byte and up to 155 characters
// 160    1  FlagByte: not interpreted here
// 161    4  TimeStamp: seconds since 1970-01-01 00:00:00 local (signed 32-bit)
inline constexpr std::size_t kShortMsgRecSize = 165;
inline constexpr std::size_t kRecipientOffset = 0;
inline constexpr std::size_t kMessageTextOffset = 4;
inline constexpr std::size_t kMessageTextWidth = 156;
inline constexpr std::size_t kMessageTextCapacity = kMessageTextWidth - 1;
inline constexpr std::size_t kFlagByteOffset = 160;
inline constexpr std::size_t kTimeStampOffset = 161;
static_assert(kMessageTextOffset + kMessageTextWidth == kFlagByteOffset);
static_assert(kTimeStampOffset + 4 == kShortMsgRecSize);

using ShortMsgRec = std::array<std::uint8_t, kShortMsgRecSize>;
static_assert(sizeof(ShortMsgRec) == kShortMsgRecSize);

inline constexpr std::string_view kDataFile = "shortmsg.dat";
inline constexpr std::string_view kPackedFile = "shortmsg.new";
inline constexpr std::string_view kBackupFile = "shortmsg.bak";

// Program state for the one run.
extern files::File MessageFile;  // shortmsg.dat
extern files::File PackedFile;   // shortmsg.new
extern ShortMsgRec Entry;        // the entry buffer; holds the note at the end
extern std::int16_t TotalEntries;
extern std::int16_t RemovedEntries;
extern std::string RemovedText;  // RemovedEntries in decimal, for screen and note

std::uint32_t Recipient(const ShortMsgRec& rec);
// Deleted exactly when all four bytes of Recipient are 0.
bool IsDeleted(const ShortMsgRec& rec);
// The note to the sysop: Recipient 1, "Removed <removed_text> from
// shortmsg.dat!!!", zeros after the text, FlagByte 0, the given time stamp.
void MakeNote(ShortMsgRec& rec, std::string_view removed_text, std::int32_t time_stamp);

// The steps of the run, in order.
void ClearCounts();
// Asks the question; true when the sysop typed Y or y.
bool ConfirmPack();
// Opens shortmsg.dat, then creates shortmsg.new.
void OpenFiles();
// Copies the entries that are not deleted to PackedFile and counts them all.
void PackEntries();
// Closes the data file, and makes the packed file durable and closes it.
void CloseFiles();
void ShowCounts();
// Puts the packed file in the data file's place or erases it, as the counts
// say, printing what it does.
void SettleFiles();
// Appends the note after the data file's last whole entry.
void AppendNote();
// The whole run, from the question to "Program execusion is done".
void Run();

}  // namespace shortmsgpack
