// SMPACK's main sequence, the pack pass and the note.
#include "shortmsgpack/shortmsgpack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "console/ascii.h"
#include "console/colours.h"
#include "console/console.h"
#include "datetime/datetime.h"
#include "files/dospath.h"
#include "files/errors.h"
#include "files/locks.h"
#include "files/names.h"
#include "files/record.h"
#include "files/system.h"

namespace shortmsgpack {
namespace {

using files::File;

// The pass moves entries a block at a time, so a pack costs a few system
// calls per block rather than two per entry. Each block's kept entries are
// written before the next read, so whatever stops the pass, shortmsg.new
// holds every entry kept before that point. The blocks are scratch space
// only: nothing is handed from one step to the next through them.
constexpr std::size_t kBlockEntries = 400;
std::array<std::uint8_t, kBlockEntries * kShortMsgRecSize> g_read_block;
std::array<std::uint8_t, kBlockEntries * kShortMsgRecSize> g_write_block;

// A writer appending to shortmsg.dat finishes an entry within this time:
// a file that has not changed for this long has no entry half written.
constexpr int kSettleMs = 5;
// A file that never stops changing is not waited for beyond this.
constexpr std::int64_t kSettleLimitMs = 1000;

constexpr std::string_view kBackupPlace = "shortmsg.dat to shortmsg.bak";
constexpr std::string_view kReplacePlace = "shortmsg.new to shortmsg.dat";

void Increment(std::int16_t& count) { count = static_cast<std::int16_t>(count + 1); }

std::int64_t SizeOf(const File& file, std::string_view name) {
  std::int64_t size = 0;
  console::Check(file.Size(&size), "size of", name);
  return size;
}

// A packer keeps shortmsg.new locked for as long as it runs, and nothing
// else makes that file, so a locked shortmsg.new means a pack is at work.
bool PackerAtWork() {
  File other;
  return other.OpenRead(kPackedFile) == files::kOk && other.LockedElsewhere(0, 0);
}

// Another packer keeps the data file open only while it waits for the lock
// this run holds, or stops at the packer's checks: not a writer to wait for.
bool IsPacker(const File::Writer& w) { return w.command == "smpack" || w.command == "sysopkit"; }

// Waits while other processes hold the data file open for writing, unless
// the sysop packs beside them; 33 naming them when they stay. Looked at
// before the lock is taken: a host that waits for the lock with the file
// open would otherwise hold this run up until it gives up. A writer that
// stays and also holds a lock is told as the lock it holds, as when the
// lock is met first.
void WaitForOtherWriters(PackState& s) {
  if (s.PackBesideWriters) return;
  std::vector<File::Writer> writers;
  const int error = s.MessageFile.WaitForOtherWriters(&writers, IsPacker);
  if (error != files::kLockViolation) {
    console::Check(error, "lock", kDataFile);
    return;
  }
  if (s.MessageFile.LockedElsewhere(0, 0)) console::Check(error, "lock", kDataFile);
  console::Check(s.MessageFile.Lock(0, 0, File::LockKind::kExclusive), "lock", kDataFile);
  std::string why = "open for writing by";
  for (std::size_t i = 0; i < writers.size(); ++i) {
    why += i == 0 ? " pid " : ", pid ";
    why += std::to_string(writers[i].pid) + " (" + files::PrintableName(writers[i].command) + ")";
  }
  console::FailedBecause(error, "lock", kDataFile, why);
}

// Opens shortmsg.dat and takes the whole of it, to any end it may grow to.
// The host may lock it for a moment; a second packer is told apart by its
// locked shortmsg.new and stops this run at once. When a pack finished while
// this one waited, the file opened is its old one, now the backup: the
// packed file that took the name is opened instead.
void LockDataFile(PackState& s) {
  for (;;) {
    int error = s.MessageFile.OpenReadWrite(kDataFile);
    // Between a packer's backup link and its rename the data file has two
    // names and is refused: another pack is at work, which its locked
    // shortmsg.new shows, or has just given its packed file the name, which
    // then opens. Either way a pack ran at the same time as this one.
    if (error == files::kAccessDenied) {
      if (PackerAtWork() || s.MessageFile.OpenReadWrite(kDataFile) == files::kOk)
        error = files::kLockViolation;
    }
    console::Check(error, "open", kDataFile);
    if (PackerAtWork()) console::Check(files::kLockViolation, "lock", kDataFile);
    WaitForOtherWriters(s);
    console::Check(s.MessageFile.Lock(0, 0, File::LockKind::kExclusive), "lock", kDataFile);
    if (s.MessageFile.IsNamed(kDataFile)) return;
  }
}

// Waits while `file` stays at `size` bytes, up to the settling time; true
// when it grew in that time.
bool GrowsWithinSettleTime(const File& file, std::string_view name, std::int64_t size) {
  bool grew = false;
  console::Check(file.WaitForGrowth(size, kSettleMs, &grew), "read", name);
  return grew;
}

// Keeps the data file as shortmsg.bak, never replacing an existing backup.
// A hard link leaves shortmsg.dat in place; only where the file system has
// no hard links is the data file renamed instead, which refuses to replace
// too. The error of a backup name that exists is returned when
// `may_decline`, changing nothing; any other failure ends the run as it
// stands.
int KeepBackup(PackState& s, bool may_decline = false) {
  bool no_links = false;
  files::FileStatus data{};
  console::Check(s.MessageFile.Status(&data), "open", kDataFile);
  const std::string backup_path = files::ResolvePath(kBackupFile).path;
  const std::string data_path = files::ResolvePath(kDataFile).path;
  int error;
  {
    // Until the packed file has the data file's name, every way out that
    // the run survives takes the second name away again: the name and its
    // undo are made with signals held back, so none comes between them.
    files::SignalsBlocked blocked;
    error = files::LinkNoReplace(kDataFile, kBackupFile, &no_links);
    if (error == files::kOk)
      s.BackupUndo = files::AddPendingExtraName(backup_path, data.device, data.inode);
  }
  if (error == files::kOk) {
    s.BackupIsLink = true;
    return files::kOk;
  }
  const files::ResolvedPath backup = files::ResolvePath(kBackupFile);
  const bool backup_exists = backup.error != files::kFileNotFound;
  if (may_decline && backup_exists && error == files::kAccessDenied) return error;
  // The usual cause: last night's backup is still there, under any case.
  if (error == files::kAccessDenied && backup.error == files::kOk)
    console::FailedBecause(error, "rename", kBackupPlace, files::AlreadyExists(backup.path));
  if (!no_links || backup_exists) console::Check(error, "rename", kBackupPlace);
  s.BackupIsLink = false;
  {
    // The data file has no name of its own until the packed file takes it:
    // a way out before that gives the old file its name back.
    files::SignalsBlocked blocked;
    error = files::Rename(kDataFile, kBackupFile);
    if (error == files::kOk)
      s.BackupUndo = files::AddPendingMove(backup_path, data_path, data.device, data.inode);
  }
  if (may_decline && error == files::kAccessDenied &&
      files::ResolvePath(kBackupFile).error != files::kFileNotFound)
    return error;
  console::Check(error, "rename", kBackupPlace);
  return files::kOk;
}

// Copies the whole entries the old data file holds beyond what the packed
// file has taken of it, up to `size`, to the end of the packed file.
void CopyNewEntries(PackState& s, std::int64_t size) {
  constexpr auto kRec = static_cast<std::int64_t>(kShortMsgRecSize);
  for (;;) {
    const std::int64_t whole = (size - s.PassedSize) / kRec * kRec;
    if (whole <= 0) return;
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(whole, static_cast<std::int64_t>(g_read_block.size())));
    console::Check(s.MessageFile.Seek(s.PassedSize), "read", kBackupFile);
    console::Check(s.MessageFile.Read(g_read_block.data(), n), "read", kBackupFile);
    console::Check(s.PackedFile.Write(g_read_block.data(), n), "write", kDataFile);
    s.PassedSize += static_cast<std::int64_t>(n);
  }
}

// Whether a process other than a packer still holds the old file open for
// writing: a host that opened shortmsg.dat by name just before the rename,
// whose entry may reach the old file at any moment, however long the
// machine keeps it from running. Beside writers the sysop let be, which
// may never close the file, nobody is waited for.
bool OldFileOpenElsewhere(const PackState& s) {
  if (s.PackBesideWriters) return false;
  std::vector<File::Writer> writers = s.MessageFile.OtherWriters();
  std::erase_if(writers, IsPacker);
  return !writers.empty();
}

// A writer that opened shortmsg.dat just before the rename still writes into
// the old file. Whatever reached the old file after the pass is copied to
// the end of the new one, until the old file has stayed the same for the
// settling time and no other process holds it open for writing any more.
// When nothing was added since the lock was taken and nobody has the old
// file open, no writer was at work and there is nothing to wait for.
void CarryLateEntries(PackState& s) {
  // A host that opened the old file and waits for its lock gets it now and
  // writes its entry where it can be carried over; the packed file stays
  // locked, so such a host's next entry waits for the note.
  console::Check(s.MessageFile.Unlock(0, 0), "unlock", kBackupFile);
  std::int64_t size = SizeOf(s.MessageFile, kBackupFile);
  // At once, before the look for writers: an entry that has already
  // reached the old file goes in ahead of what the host writes next.
  CopyNewEntries(s, size);
  if (size == s.OpenedSize && s.PassedSize == s.OpenedSize && !OldFileOpenElsewhere(s)) {
    // Looked at again after the look for writers, which takes a while.
    if (s.PackBesideWriters || SizeOf(s.MessageFile, kBackupFile) == size) return;
  }
  const std::int64_t limit = files::MonotonicMs() + kSettleLimitMs;
  for (;;) {
    CopyNewEntries(s, size);
    const bool settled =
        !GrowsWithinSettleTime(s.MessageFile, kBackupFile, size) && !OldFileOpenElsewhere(s);
    // Looked at after the look for writers: what one wrote before it closed
    // the file is in it by now.
    const std::int64_t now = SizeOf(s.MessageFile, kBackupFile);
    if ((settled && now == size) || files::MonotonicMs() >= limit) {
      CopyNewEntries(s, now);
      break;
    }
    size = now;
  }
  // A partial entry that stayed partial: its read runs past the end.
  if (SizeOf(s.MessageFile, kBackupFile) != s.PassedSize)
    console::Check(files::kDiskReadError, "read", kBackupFile);
}

// Gives the packed file the data file's name, carries over what still
// reached the old file, and makes the change durable.
void MovePackedIntoPlace(PackState& s) {
  // Entries appended since the pass go in first, in the order written,
  // leaving only those of the last moment to be carried.
  CopyNewEntries(s, SizeOf(s.MessageFile, kBackupFile));
  if (s.BackupIsLink) {
    console::Check(files::RenameReplacing(kPackedFile, kDataFile), "rename", kReplacePlace);
  } else {
    console::Check(files::Rename(kPackedFile, kDataFile), "rename", kReplacePlace);
  }
  s.Replaced = true;
  files::DropPending(std::exchange(s.BackupUndo, nullptr));
  // At once, before the host can append to the new file.
  CarryLateEntries(s);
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

void ClearCounts(PackState& s) {
  s.TotalEntries = 0;
  s.RemovedEntries = 0;
}

bool ConfirmPack() {
  console::WriteLine("Are you sure you wish to pack (remove deleted entries)");
  console::WriteLine("your shortmsg.dat file?  Press Y to continue or any other");
  console::WriteLine("to abort the packing");
  console::WaitForKey();
  return console::UpCase(console::ReadKey()) == 'Y';
}

void RepairDoubleName() {
  // A pack at work is between its backup and its rename: its own business.
  if (PackerAtWork()) return;
  bool removed = false;
  console::Check(files::RemoveExtraName(kBackupFile, kDataFile, &removed), "erase", kBackupFile);
  if (removed) {
    files::Notice(
        "shortmsg.bak was a second name of shortmsg.dat, left by an interrupted pack; removed "
        "that name (the messages are all in shortmsg.dat)");
  }
}

int BackupRefusal(long total, long removed, std::string* existing) {
  if (removed == 0 || removed == total) return files::kOk;
  const files::ResolvedPath backup = files::ResolvePath(kBackupFile);
  if (backup.error != files::kOk || files::IsExtraName(kBackupFile, kDataFile)) return files::kOk;
  *existing = backup.path;
  return files::kAccessDenied;
}

void OpenFiles(PackState& s) {
  RepairDoubleName();
  LockDataFile(s);
  // Whatever stands under the packed file's name is left over from an
  // earlier run or put there by someone else. What a create must not open
  // (a link, a FIFO, a device, a socket) goes, and so does a file the
  // create would empty; a read-only file or a directory cannot be created
  // over and stops the run with 5, as a DOS create does. The packed file is
  // made new, so no write follows a link or lands in another file's data.
  // Locked, it makes a second packer wait on it once it has become the
  // data file.
  bool stale = false;
  console::Check(files::ClearForCreate(kPackedFile, &stale), "create", kPackedFile);
  if (stale) files::Notice("removed the shortmsg.new an earlier pack left");
  console::Check(s.PackedFile.CreateExclusive(kPackedFile), "create", kPackedFile);
  console::Check(s.PackedFile.Lock(0, 0, File::LockKind::kExclusive), "lock", kPackedFile);
  // The packed file may replace the data file: it belongs to the board's
  // owner with the board's permissions from the start.
  console::Check(s.PackedFile.CopyOwnerAndMode(s.MessageFile), "create", kPackedFile);
  // Entries the host appends meanwhile are never overwritten by ours.
  console::Check(s.PackedFile.AppendWrites(), "create", kPackedFile);
  console::Check(s.MessageFile.AppendWrites(), "open", kDataFile);
  s.OpenedSize = SizeOf(s.MessageFile, kDataFile);
}

void PackEntries(PackState& s) {
  std::size_t filled = 0;  // bytes in the read block; a partial entry at most between reads
  std::int64_t read = 0;   // bytes of shortmsg.dat read so far
  for (;;) {
    std::size_t got = 0;
    console::Check(
        s.MessageFile.ReadSome(g_read_block.data() + filled, g_read_block.size() - filled, &got),
        "read", kDataFile);
    filled += got;
    read += static_cast<std::int64_t>(got);
    if (got != 0 && filled < g_read_block.size()) continue;

    const std::size_t whole = filled - filled % kShortMsgRecSize;
    std::size_t kept = 0;
    for (std::size_t at = 0; at < whole; at += kShortMsgRecSize) {
      std::memcpy(s.Entry.data(), g_read_block.data() + at, kShortMsgRecSize);
      if (IsDeleted(s.Entry)) {
        Increment(s.RemovedEntries);
      } else {
        std::memcpy(g_write_block.data() + kept, s.Entry.data(), kShortMsgRecSize);
        kept += kShortMsgRecSize;
      }
      Increment(s.TotalEntries);
    }
    if (kept > 0)
      console::Check(s.PackedFile.Write(g_write_block.data(), kept), "write", kPackedFile);
    std::memmove(g_read_block.data(), g_read_block.data() + whole, filled - whole);
    filled -= whole;
    if (got != 0) continue;
    if (filled == 0) break;
    // A trailing partial entry: one still being written completes within
    // the settling time; otherwise the read of that entry runs past the end.
    if (!GrowsWithinSettleTime(s.MessageFile, kDataFile, read))
      console::Check(files::kDiskReadError, "read", kDataFile);
  }
  s.PassedSize = read;
  // The packed file may become the data file: its contents reach the disk
  // before any rename can give it that name.
  console::Check(s.PackedFile.Sync(), "flush", kPackedFile);
}

void ShowCounts(PackState& s) {
  console::WriteLine();
  console::SetForeground(console::kLightCyan);
  console::WriteLine("Purge complete.");
  console::WriteLine("Total records " + std::to_string(s.TotalEntries));
  s.RemovedText = std::to_string(s.RemovedEntries);
  console::SetForeground(console::kYellow);
  console::WriteLine("Total removed " + s.RemovedText);
}

void SettleFiles(PackState& s) {
  if (s.RemovedEntries == s.TotalEntries) {
    console::SetForeground(console::kLightRed);
    console::WriteLine("The complete file has been purged!");
    // Entries were read and every one was deleted: the empty packed file
    // takes the data file's place like any other pack, so no shortmsg.new
    // is left behind. With no entries at all there is nothing to replace.
    // An old backup that must not be replaced leaves the other outcome the
    // screen and the note allow: nothing renamed or erased, the empty
    // shortmsg.new left as it is, and the note appended to the data file.
    if (s.TotalEntries == 0) {
      console::Check(files::Erase(kPackedFile), "erase", kPackedFile);
    } else if (KeepBackup(s, true) == files::kOk) {
      MovePackedIntoPlace(s);
    }
    return;
  }
  if (s.RemovedEntries > 0) {
    console::SetForeground(console::kWhite);
    console::WriteLine("Renaming shortmsg.dat to shortmsg.bak (just in case)");
    KeepBackup(s);
    console::WriteLine("Renaming temporary file to shortmsg.dat");
    MovePackedIntoPlace(s);
    // The packer's screen shows this line; the rename above has already
    // taken the temporary file away, so nothing is left to erase.
    console::WriteLine("Erasing temporary file");
  }
  if (s.RemovedEntries == 0) console::Check(files::Erase(kPackedFile), "erase", kPackedFile);
}

void AppendNote(PackState& s) {
  console::WriteLine();
  console::SetForeground(console::kLightMagenta);
  console::WriteLine("Now adding note to the end of the data file");
  console::WriteLine("Adding note to Sysop (record number 1) about the purge");
  // The file that bears the data file's name now, still open and locked:
  // the packed file once it has replaced the data file, else the data file.
  File& data = s.Replaced ? s.PackedFile : s.MessageFile;
  datetime::DateTimeRec now;
  datetime::CurrentDateTime(now);
  MakeNote(s.Entry, s.RemovedText, datetime::DateTimeToSeconds(now));
  // The note goes after the last entry, never into one another program is
  // still writing: a partial entry at the end is waited for, and one that
  // stays partial is a read past the end.
  const std::int64_t limit = files::MonotonicMs() + kSettleLimitMs;
  for (std::int64_t size = SizeOf(data, kDataFile);
       size % static_cast<std::int64_t>(kShortMsgRecSize) != 0; size = SizeOf(data, kDataFile)) {
    if (!GrowsWithinSettleTime(data, kDataFile, size) || files::MonotonicMs() >= limit)
      console::Check(files::kDiskReadError, "read", kDataFile);
  }
  console::Check(data.Write(s.Entry.data(), s.Entry.size()), "write", kDataFile);
  console::Check(data.Sync(), "flush", kDataFile);
  console::WriteLine("Note added to file!");
}

void CloseFiles(PackState& s) {
  console::Check(s.MessageFile.Close(), "close", s.Replaced ? kBackupFile : kDataFile);
  console::Check(s.PackedFile.Close(), "close", s.Replaced ? kDataFile : kPackedFile);
}

bool PackBesideWritersSetting() {
  const char* v = std::getenv("SYSOPKIT_PACK_BESIDE_WRITERS");
  return v != nullptr && std::string_view(v) == "1";
}

void Run() {
  PackState s;
  console::ClearScreen();
  ClearCounts(s);
  if (ConfirmPack()) {
    OpenFiles(s);
    console::WriteLine("Processing data file to purge deleted entries..stand by");
    PackEntries(s);
    ShowCounts(s);
    SettleFiles(s);
    AppendNote(s);
    CloseFiles(s);
  } else {
    console::WriteLine("No packing will be done");
  }
  console::WriteLine();
  console::WriteLine("Program execusion is done");
}

}  // namespace shortmsgpack
