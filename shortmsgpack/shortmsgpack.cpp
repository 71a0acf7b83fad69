// SMPACK's main sequence, the pack pass and the note.
#include "shortmsgpack/shortmsgpack.h"

#include <cstring>

#include "console/console.h"
#include "datetime/datetime.h"
#include "files/record.h"

namespace shortmsgpack {

files::File MessageFile;
files::File PackedFile;
ShortMsgRec Entry{};
std::int16_t TotalEntries = 0;
std::int16_t RemovedEntries = 0;
std::string RemovedText;

namespace {

// The pass moves entries a block at a time, so a pack costs a few system
// calls per block rather than two per entry. Each block's kept entries are
// written before the next read, so whatever stops the pass, shortmsg.new
// holds every entry kept before that point.
constexpr std::size_t kBlockEntries = 400;
std::array<std::uint8_t, kBlockEntries * kShortMsgRecSize> g_read_block;
std::array<std::uint8_t, kBlockEntries * kShortMsgRecSize> g_write_block;

// True when shortmsg.bak is a second name of the data file rather than the
// data file renamed; then the packed file can replace shortmsg.dat in one
// atomic step and the data file's name is never missing.
bool g_backup_is_link = false;

constexpr std::string_view kBackupPlace = "shortmsg.dat to shortmsg.bak";
constexpr std::string_view kReplacePlace = "shortmsg.new to shortmsg.dat";

void Increment(std::int16_t& count) { count = static_cast<std::int16_t>(count + 1); }

// Keeps the data file as shortmsg.bak, never replacing an existing backup.
// A hard link leaves shortmsg.dat in place; only where the file system has
// no hard links is the data file renamed instead, which refuses to replace
// too. Any other failure of the link ends the run as it stands.
void KeepBackup() {
  bool no_links = false;
  int error = files::LinkNoReplace(kDataFile, kBackupFile, &no_links);
  if (error == files::kOk) {
    g_backup_is_link = true;
    return;
  }
  if (!no_links || files::ResolvePath(kBackupFile).error != files::kFileNotFound)
    console::Check(error, "rename", kBackupPlace);
  g_backup_is_link = false;
  console::Check(files::Rename(kDataFile, kBackupFile), "rename", kBackupPlace);
}

// Gives the packed file the data file's name, and makes the change durable.
void MovePackedIntoPlace() {
  if (g_backup_is_link) {
    console::Check(files::RenameReplacing(kPackedFile, kDataFile), "rename", kReplacePlace);
  } else {
    console::Check(files::Rename(kPackedFile, kDataFile), "rename", kReplacePlace);
  }
  console::Check(files::SyncDirectoryOf(kDataFile), "flush directory of", kDataFile);
}

}  // namespace

std::uint32_t Recipient(const ShortMsgRec& rec) {
  return files::LoadU32(rec.data() + kRecipientOffset);
}

bool IsDeleted(const ShortMsgRec& rec) { return Recipient(rec) == 0; }

void MakeNote(ShortMsgRec& rec, std::string_view removed_text, std::int32_t time_stamp) {
  rec.fill(0);
  files::StoreU32(rec.data() + kRecipientOffset, 1);
  std::string text = "Removed ";
  text += removed_text;
  text += " from shortmsg.dat!!!";
  files::StoreText(rec, kMessageTextOffset, kMessageTextCapacity, text);
  rec[kFlagByteOffset] = 0;
  files::StoreI32(rec.data() + kTimeStampOffset, time_stamp);
}

void ClearCounts() {
  TotalEntries = 0;
  RemovedEntries = 0;
}

bool ConfirmPack() {
  console::WriteLine("Are you sure you wish to pack (remove deleted entries)");
  console::WriteLine("your shortmsg.dat file?  Press Y to continue or any other");
  console::WriteLine("to abort the packing");
  console::WaitForKey();
  std::uint8_t key = console::ReadKey();
  if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - ('a' - 'A'));
  return key == 'Y';
}

void OpenFiles() {
  console::Check(MessageFile.OpenReadWrite(kDataFile), "open", kDataFile);
  console::Check(PackedFile.Create(kPackedFile), "create", kPackedFile);
}

void PackEntries() {
  for (;;) {
    std::size_t filled = 0;
    while (filled < g_read_block.size()) {
      std::size_t got = 0;
      console::Check(
          MessageFile.ReadSome(g_read_block.data() + filled, g_read_block.size() - filled, &got),
          "read", kDataFile);
      if (got == 0) break;
      filled += got;
    }
    const std::size_t whole = filled - filled % kShortMsgRecSize;
    std::size_t kept = 0;
    for (std::size_t at = 0; at < whole; at += kShortMsgRecSize) {
      std::memcpy(Entry.data(), g_read_block.data() + at, kShortMsgRecSize);
      if (IsDeleted(Entry)) {
        Increment(RemovedEntries);
      } else {
        std::memcpy(g_write_block.data() + kept, Entry.data(), kShortMsgRecSize);
        kept += kShortMsgRecSize;
      }
      Increment(TotalEntries);
    }
    if (kept > 0)
      console::Check(PackedFile.Write(g_write_block.data(), kept), "write", kPackedFile);
    // A trailing partial entry: the read of that entry runs past the end.
    if (filled != whole) console::Check(files::kDiskReadError, "read", kDataFile);
    if (filled < g_read_block.size()) return;
  }
}

void CloseFiles() {
  console::Check(MessageFile.Close(), "close", kDataFile);
  // The packed file may become the data file: its contents reach the disk
  // before any rename can give it that name.
  console::Check(PackedFile.Sync(), "flush", kPackedFile);
  console::Check(PackedFile.Close(), "close", kPackedFile);
}

void ShowCounts() {
  console::WriteLine();
  console::SetForeground(11);
  console::WriteLine("Purge complete.");
  console::WriteLine("Total records " + std::to_string(TotalEntries));
  RemovedText = std::to_string(RemovedEntries);
  console::SetForeground(14);
  console::WriteLine("Total removed " + RemovedText);
}

void SettleFiles() {
  if (RemovedEntries == TotalEntries) {
    console::SetForeground(12);
    console::WriteLine("The complete file has been purged!");
    // Entries were read and every one was deleted: the empty packed file
    // takes the data file's place like any other pack, so no shortmsg.new
    // is left behind. With no entries at all there is nothing to replace.
    if (TotalEntries == 0) {
      console::Check(files::Erase(kPackedFile), "erase", kPackedFile);
    } else {
      KeepBackup();
      MovePackedIntoPlace();
    }
    return;
  }
  if (RemovedEntries > 0) {
    console::SetForeground(15);
    console::WriteLine("Renaming shortmsg.dat to shortmsg.bak (just in case)");
    KeepBackup();
    console::WriteLine("Renaming temporary file to shortmsg.dat");
    MovePackedIntoPlace();
    console::WriteLine("Erasing temporary file");
  }
  if (RemovedEntries == 0) console::Check(files::Erase(kPackedFile), "erase", kPackedFile);
}

void AppendNote() {
  console::WriteLine();
  console::SetForeground(13);
  console::WriteLine("Now adding note to the end of the data file");
  console::WriteLine("Adding note to Sysop (record number 1) about the purge");
  console::Check(MessageFile.OpenReadWrite(kDataFile), "open", kDataFile);
  datetime::DateTimeRec now;
  datetime::CurrentDateTime(now);
  MakeNote(Entry, RemovedText, datetime::DateTimeToSeconds(now));
  std::int64_t size = 0;
  console::Check(MessageFile.Size(&size), "size of", kDataFile);
  const auto entries = size / static_cast<std::int64_t>(kShortMsgRecSize);
  console::Check(MessageFile.WriteRecord(entries, Entry.data(), Entry.size()), "write", kDataFile);
  console::Check(MessageFile.Sync(), "flush", kDataFile);
  console::Check(MessageFile.Close(), "close", kDataFile);
  console::WriteLine("Note added to file!");
}

void Run() {
  console::ClearScreen();
  ClearCounts();
  if (ConfirmPack()) {
    OpenFiles();
    console::WriteLine("Processing data file to purge deleted entries..stand by");
    PackEntries();
    CloseFiles();
    ShowCounts();
    SettleFiles();
    AppendNote();
  } else {
    console::WriteLine("No packing will be done");
  }
  console::WriteLine();
  console::WriteLine("Program execusion is done");
}

}  // namespace shortmsgpack
