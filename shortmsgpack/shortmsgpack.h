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

#include "files/file.h"
#include "files/leftovers.h"

namespace shortmsgpack {

// ShortMsgRec, 165 bytes, little-endian:
//   0    4  Recipient: user number the entry is for; all four bytes 0 = deleted
//   4  156  MessageText: a length byte and up to 155 characters
// 160    1  FlagByte: not interpreted here
// 161    4  TimeStamp: seconds since 1970-01-01 00:00:00 local (signed 32-bit)
inline constexpr std::size_t kShortMsgRecSize = 165;
inline constexpr std::size_t kRecipientOffset = 0;
inline constexpr std::size_t kRecipientWidth = 4;
inline constexpr std::size_t kMessageTextOffset = 4;
inline constexpr std::size_t kMessageTextWidth = 156;
inline constexpr std::size_t kMessageTextCapacity = kMessageTextWidth - 1;
inline constexpr std::size_t kFlagByteOffset = 160;
inline constexpr std::size_t kFlagByteWidth = 1;
inline constexpr std::size_t kTimeStampOffset = 161;
inline constexpr std::size_t kTimeStampWidth = 4;
// The fields follow one another without a gap and fill the record.
static_assert(kRecipientOffset == 0);
static_assert(kRecipientOffset + kRecipientWidth == kMessageTextOffset);
static_assert(kMessageTextOffset + kMessageTextWidth == kFlagByteOffset);
static_assert(kFlagByteOffset + kFlagByteWidth == kTimeStampOffset);
static_assert(kTimeStampOffset + kTimeStampWidth == kShortMsgRecSize);

using ShortMsgRec = std::array<std::uint8_t, kShortMsgRecSize>;

inline constexpr std::string_view kDataFile = "shortmsg.dat";
inline constexpr std::string_view kPackedFile = "shortmsg.new";
inline constexpr std::string_view kBackupFile = "shortmsg.bak";

// SYSOPKIT_PACK_BESIDE_WRITERS=1: pack although other processes hold
// shortmsg.dat open for writing.
bool PackBesideWritersSetting();

// Everything one run works on; each step receives it.
struct PackState {
  // shortmsg.dat, locked from the pass to the note. Once the packed file has
  // taken the name, this is the old file (shortmsg.bak), still open so that
  // entries written into it at the last moment can be carried over.
  files::File MessageFile;
  // shortmsg.new, locked too; after the replacement it is shortmsg.dat and
  // the note is appended through it.
  files::File PackedFile;
  ShortMsgRec Entry{};  // the entry buffer; holds the note at the end
  std::int16_t TotalEntries = 0;
  std::int16_t RemovedEntries = 0;
  std::string RemovedText;      // RemovedEntries in decimal, for screen and note
  std::int64_t OpenedSize = 0;  // bytes of shortmsg.dat when the lock was taken
  std::int64_t PassedSize = 0;  // bytes of shortmsg.dat in the packed file: passed or carried
  bool Replaced = false;        // the packed file now bears the data file's name
  bool BackupIsLink = false;    // shortmsg.bak was made as a second name
  // The backup's undo on every way out, from the backup to the rename.
  files::PendingName* BackupUndo = nullptr;
  // Pack even while other processes hold shortmsg.dat open for writing
  // (SYSOPKIT_PACK_BESIDE_WRITERS=1 by default).
  bool PackBesideWriters = PackBesideWritersSetting();

  PackState() = default;
  PackState(const PackState&) = delete;
  PackState& operator=(const PackState&) = delete;
  ~PackState() { files::DropPending(BackupUndo); }
};

std::uint32_t Recipient(const ShortMsgRec& rec);
// Deleted exactly when all four bytes of Recipient are 0.
bool IsDeleted(const ShortMsgRec& rec);
// The note to the sysop: Recipient 1, "Removed <removed_text> from
// shortmsg.dat!!!", zeros after the text, FlagByte 0, the given time stamp.
void MakeNote(ShortMsgRec& rec, std::string_view removed_text, std::int32_t time_stamp);

// What a pack of `total` entries, `removed` of them deleted, would meet at
// the backup, looked at and changed nothing: 5 when it keeps some entries
// and drops others while a shortmsg.bak (in any case) is there, which the
// backup never replaces; `*existing` is then that file's path. A
// shortmsg.bak that is a second name of shortmsg.dat is repaired by the
// pack, and a pack that drops every entry leaves the names as they are, so
// neither is refused.
int BackupRefusal(long total, long removed, std::string* existing);

// The steps of the run, in order.
void ClearCounts(PackState& s);
// Asks the question; true when the sysop typed Y or y.
bool ConfirmPack();
// A shortmsg.bak that is a second name of shortmsg.dat (the same file) is
// what a pack killed between its backup and its rename leaves: that name
// goes, with a notice, and the pack goes on.
void RepairDoubleName();
// Repairs a double name (RepairDoubleName), opens shortmsg.dat, waits while
// other processes hold it open for writing (unless PackBesideWriters; 33
// naming them when they stay) and locks it (a second packer at work stops
// the run with 33), then makes shortmsg.new afresh and locks it.
void OpenFiles(PackState& s);
// Copies the entries that are not deleted to the packed file and counts them
// all, including entries appended while the pass runs; then makes the packed
// file durable, since it may become the data file.
void PackEntries(PackState& s);
// Shows the counts and makes RemovedText.
void ShowCounts(PackState& s);
// Puts the packed file in the data file's place or erases it, as the counts
// say, printing what it does; entries that still reached the old file are
// carried into the new one.
void SettleFiles(PackState& s);
// Appends the note after the data file's last entry.
void AppendNote(PackState& s);
// Closes both files, which ends their locks.
void CloseFiles(PackState& s);
// The whole run, from the question to "Program execusion is done".
void Run();

}  // namespace shortmsgpack
