// DOS file semantics on a POSIX file system: DOS path names (backslashes, a
// drive prefix, no regard to case), DOS error numbers, the read-only
// attribute, and a rename that never replaces. Every operation returns a DOS
// error number, 0 for success; callers decide what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/system.h"

namespace files {

enum DosError : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidDrive = 15,
  kLockViolation = 33,    // another program holds a lock for longer than the wait
  kDiskReadError = 100,   // a read that runs past the end of the file
  kDiskWriteError = 101,  // a failed or short write
};

// Not a DOS error: a wait (for a lock, or an interrupted call) given up
// because the cancel check said so. The console turns it into Ctrl-Break.
inline constexpr int kCancelled = 255;

// Called while the layer waits (a lock held elsewhere, a call interrupted by
// a signal); when it returns true the wait ends with kCancelled. The console
// passes its Ctrl-Break test. Null (the default) never cancels.
void SetCancelCheck(bool (*cancelled)());

// How long a lock held by another program is waited for before the call
// fails with kLockViolation. Default 3000 ms.
void SetLockWait(int milliseconds);

// Removes the temporary files of replacements that were begun and not yet
// committed. Async-signal-safe, so the console calls it on every way out,
// signals included.
void RemoveTemporaries();

// Nearest DOS error number for an errno value.
int DosErrorFromErrno(int err);

// A DOS path turned into a POSIX path. Backslashes become slashes, a drive
// prefix "X:" is dropped, and each existing component is matched without
// regard to case (an exact match wins). `error` is 0 when the whole path
// exists, 2 when only the last component is missing (then `path` ends in the
// name as given), 3 when a directory on the way is missing.
struct ResolvedPath {
  std::string path;
  int error = 0;
};
ResolvedPath ResolvePath(std::string_view dos_path);

// True when the named file can be opened for reading and closed again.
// Never reports an error.
bool FileExists(std::string_view dos_path);

// Files the programs read must be regular files: anything else (a FIFO, a
// device, a socket) could block a read for ever or never end, so it is
// treated as a file that is not there (2), at once. A directory gives 5.
// Files the programs write in place (host data files) must moreover be the
// file's only name: a symbolic link, or a file with a second hard link, is
// refused with 5, so a write never lands in another file's data.

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();  // closes, ignoring errors

  int OpenRead(std::string_view dos_path);  // existing regular file, read only
  // Existing regular file with no other name; read-only attribute gives 5.
  int OpenReadWrite(std::string_view dos_path);
  // Creates the file, or empties it when it exists (in any case of its name).
  // A read-only existing file gives 5 and is left as it was, and so does a
  // name that is a link or anything but a regular file of one name.
  int Create(std::string_view dos_path);
  // Creates a new file; a name that exists in any case, whatever it is, gives
  // 5. Never follows a link.
  int CreateExclusive(std::string_view dos_path);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }  // the POSIX path opened

  // Reads exactly n bytes at the file position; fewer available gives 100.
  int Read(void* buffer, std::size_t n);
  // Reads up to n bytes; *got receives the count (0 at the end).
  int ReadSome(void* buffer, std::size_t n, std::size_t* got);
  // Writes all n bytes at the file position; anything less gives 101.
  int Write(const void* buffer, std::size_t n);
  int Seek(std::int64_t position);
  int Position(std::int64_t* position) const;
  int Size(std::int64_t* size) const;
  // Record access: record n of `size` bytes starts at byte n * size.
  int ReadRecord(std::int64_t n, void* buffer, std::size_t size);
  int WriteRecord(std::int64_t n, const void* buffer, std::size_t size);
  int Sync();      // data and metadata to disk (fsync)
  int DataSync();  // data to disk (fdatasync): what an in-place save needs
  int Close();     // reports the close's own error

  // Byte-range locks owned by this open file (open-file-description locks,
  // which also conflict with other programs' record locks). `length` 0 means
  // from `start` to any end the file may grow to. A lock held elsewhere is
  // waited for (see SetLockWait), then the call fails with 33.
  enum class LockKind { kShared, kExclusive };
  int Lock(std::int64_t start, std::int64_t length, LockKind kind);
  int Unlock(std::int64_t start, std::int64_t length);
  // True when another open file holds a lock that conflicts with an
  // exclusive lock of these bytes. Takes nothing and never waits. When
  // given, `*holder` receives the process holding it, or -1 when the
  // system does not say.
  bool LockedElsewhere(std::int64_t start, std::int64_t length, long* holder = nullptr) const;
  // Waits while the file stays at `size` bytes, for up to `milliseconds`,
  // for a file another program may be appending to; `*grew` tells whether
  // it grew in that time.
  int WaitForGrowth(std::int64_t size, int milliseconds, bool* grew) const;
  // From now on every write goes to the end of the file as it is at that
  // moment, in one step, so bytes another program appends are never
  // overwritten. The file position of reads is not affected.
  int AppendWrites();

  // Gives this file the owner, group and permission bits of `other`, so a
  // file that replaces another keeps the board's ownership. A change of
  // owner that is not permitted (not root) is skipped.
  int CopyOwnerAndMode(const File& other);
  // True when `dos_path` names this very file (same device and inode) now.
  bool IsNamed(std::string_view dos_path) const;

 private:
  friend class Replacement;
  int Adopt(int fd, std::string path);  // takes an opened descriptor; 0

  int fd_ = -1;
  std::int64_t position_ = 0;
  std::string path_;
};

// A new file beside a target name that takes the target's place in one
// rename when committed: readers see the old file or the whole new one, and
// a failure before the commit leaves the old file as it was. The new file
// keeps the replaced file's owner, group and permission bits. A target that
// is a link, a directory or anything but a regular file is refused with 5,
// and so is a read-only one. Where no new file may be made in the directory
// but the target is a regular file of one name that may be written, the
// target itself is emptied and written, and the commit flushes it.
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();  // abandons an uncommitted replacement

  // Creates the new file, open for writing in `file`.
  int Begin(std::string_view dos_path, File* file);
  // Flushes and closes `file`, then renames it over the target and flushes
  // the directory.
  int Commit(File* file);
  // Closes `file` and removes the new file; the target stays as it was.
  void Abandon(File* file);

  const std::string& target() const { return target_; }  // the POSIX path

 private:
  // Opens the target itself for writing and empties it, when it is still
  // the regular file of one name `seen` describes.
  int OpenInPlace(const FileStatus& seen, int* fd);

  std::string target_;
  std::string temp_;
  bool replaces_ = false;  // the target exists
  bool in_place_ = false;  // the target itself is being written
  unsigned target_uid_ = 0, target_gid_ = 0, target_mode_ = 0;
  int slot_ = -1;  // in the table RemoveTemporaries reads
};

// Renames a closed file. Fails with 5 and changes nothing when a file of the
// new name exists in any case; there is no moment at which it could replace.
int Rename(std::string_view old_dos_path, std::string_view new_dos_path);
// Makes `new_dos_path` a second name (hard link) of an existing file, never
// replacing: 5 when the new name exists in any case. Where the file system
// has no hard links the result is 5 as well and `*no_links` (when given) is
// set, so a caller can fall back to another way; other failures leave it
// false.
int LinkNoReplace(std::string_view existing_dos_path, std::string_view new_dos_path,
                  bool* no_links = nullptr);
// Renames over an existing target in one atomic step (POSIX rename).
int RenameReplacing(std::string_view old_dos_path, std::string_view new_dos_path);
int Erase(std::string_view dos_path);
// Removes whatever stands under the name (a file of any kind, a link itself,
// an empty directory) without following links; 0 also when nothing is there.
int RemoveAny(std::string_view dos_path);
// Makes way for a file to be created under the name as DOS would create
// it: what a create must never open is removed without being followed (a
// symbolic link, a file with a second hard link, a FIFO, a device, a
// socket), and so is a writable regular file, which a create would empty.
// A read-only file or a directory gives 5 and stays. 0 also when nothing is
// there.
int ClearForCreate(std::string_view dos_path);
// Flushes the directory holding the named file, so renames survive a crash.
int SyncDirectoryOf(std::string_view dos_path);

}  // namespace files
