// The File: one open DOS file on POSIX, read and written at a position,
// record by record or in runs of bytes. Every operation returns a DOS error
// number (files/doserror.h), 0 for success; callers decide what a failure
// means. Its locks and waits are in files/locks.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/doserror.h"

namespace files {

struct FileStatus;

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
  // Creates the file, or empties the existing one (in any case of its name)
  // and writes it in place: a reader may see it empty or half written. A
  // read-only existing file gives 5 and is left as it was, and so does a
  // name that is a link or anything but a regular file of one name. A file
  // that must appear whole is written through a Replacement instead.
  int CreateInPlace(std::string_view dos_path);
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
  int Size(std::int64_t* size) const;
  // Record access: record n of `size` bytes starts at byte n * size.
  int ReadRecord(std::int64_t n, void* buffer, std::size_t size);
  int WriteRecord(std::int64_t n, const void* buffer, std::size_t size);
  int Sync();      // data and metadata to disk (fsync)
  int DataSync();  // data to disk (fdatasync): what an in-place save needs
  // Starts the bytes from `start` to `start + length` on their way to disk
  // without waiting, so that a long file's final Sync waits only for its
  // last part. A hint: nothing is reported, and only Sync promises.
  void StartWriteback(std::int64_t start, std::int64_t length);
  // Lets the system forget the cached pages of those bytes. A hint, as above.
  void DropCachedPages(std::int64_t start, std::int64_t length);
  int Close();  // reports the close's own error

  // Byte-range locks and waits, in files/locks.cpp. Locks are owned by this
  // open file (open-file-description locks, which also conflict with other
  // programs' record locks). `length` 0 means from `start` to any end the
  // file may grow to. A lock held elsewhere is waited for (see SetLockWait),
  // then the call fails with 33. Programs that lock whole files with flock
  // are honoured too: a flock held elsewhere that conflicts with the kind of
  // lock asked for is waited for the same way, the range let go meanwhile.
  enum class LockKind { kShared, kExclusive };
  int Lock(std::int64_t start, std::int64_t length, LockKind kind);
  int Unlock(std::int64_t start, std::int64_t length);
  // True when another open file holds a lock that conflicts with an
  // exclusive lock of these bytes. Takes nothing and never waits. When
  // given, `*holder` receives the process holding it, or -1 when the
  // system does not say.
  bool LockedElsewhere(std::int64_t start, std::int64_t length, long* holder = nullptr) const;
  // 0 when no other open file holds a flock that conflicts with `kind`;
  // EWOULDBLOCK when one does, or a DOS error the System gave (negative).
  int FlockHeldElsewhere(LockKind kind) const;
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
  int Status(FileStatus* st) const;  // fstat

  // Other processes that hold this file open for writing, as far as /proc
  // shows them (other users' processes may not be visible).
  struct Writer {
    int pid = 0;
    std::string command;  // as /proc/PID/comm has it
  };
  std::vector<Writer> OtherWriters() const;
  // Waits, as for a lock (see SetLockWait), until no other process holds
  // this file open for writing, those `ignored` picks out left aside; 33
  // with `*writers` set to those still there when the wait ends. In
  // files/locks.cpp.
  int WaitForOtherWriters(std::vector<Writer>* writers,
                          bool (*ignored)(const Writer&) = nullptr) const;

 private:
  friend class Replacement;
  int Adopt(int fd, std::string path);  // takes an opened descriptor; 0

  int fd_ = -1;
  std::int64_t position_ = 0;
  std::string path_;
};

// Opens a POSIX path (O_CLOEXEC added), trying an interrupted open again
// unless the cancel check says stop; `*fd` receives the descriptor.
int OpenPosix(const std::string& path, int flags, unsigned mode, int* fd);

// The read-only attribute: no write permission bit at all. Root's ability
// to write anyway does not count.
bool IsReadOnly(const FileStatus& st);

// What stands under a POSIX name that is about to be replaced or emptied: 0
// when it is a regular file of one name that is not read-only (`*exists`
// set, `*st` filled) or nothing at all, else its DOS error (5 for anything
// else there).
int CheckReplaceable(const std::string& path, FileStatus* st, bool* exists);

}  // namespace files
