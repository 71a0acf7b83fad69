// The file layer's one way to the operating system: every call the layer
// makes on files, names and directories goes through the System installed
// here. The default passes each call straight to POSIX; tests and fuzz
// targets install an in-memory one (files/memory_system.h) that can make any
// call fail. Calls work on descriptors, not on single bytes: readers fetch
// blocks, so the price of the indirection is one call per block.
//
// Every call returns 0 or the errno value of its failure. An implementation
// may instead fail a call with a DOS error of its choosing, given as the
// negative of the DOS number (see InjectedError); the layer hands such an
// error on to its caller as it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace files {

// A DOS error given in place of an errno value.
constexpr int InjectedError(int dos_error) { return -dos_error; }

// What the layer needs to know of a file (from lstat, stat or fstat).
struct FileStatus {
  unsigned mode = 0;  // type and permission bits, as st_mode
  unsigned long nlink = 0;
  unsigned uid = 0, gid = 0;
  std::int64_t size = 0;
  std::uint64_t device = 0, inode = 0;
};

class System {
 public:
  // open(2) with O_* flags; `*fd` receives the descriptor.
  virtual int Open(const char* path, int flags, unsigned mode, int* fd) = 0;
  // Creates a new file from a name ending in "XXXXXX", as mkostemp does;
  // the name is completed in place.
  virtual int CreateTemporary(char* name_template, int* fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Read(int fd, void* buffer, std::size_t n, std::size_t* got) = 0;
  virtual int Write(int fd, const void* buffer, std::size_t n, std::size_t* done) = 0;
  virtual int Seek(int fd, std::int64_t position) = 0;
  virtual int Truncate(int fd, std::int64_t size) = 0;
  virtual int Sync(int fd) = 0;
  // The file's data (and the size, when it changed) to disk, as fdatasync.
  virtual int DataSync(int fd) = 0;
  // Starts writing the bytes from `start` on (`length` 0: to the end) to
  // disk without waiting for them, as sync_file_range with
  // SYNC_FILE_RANGE_WRITE, so that a later Sync has less to wait for. A
  // hint: it guarantees nothing.
  virtual int StartWriteback(int fd, std::int64_t start, std::int64_t length) = 0;
  // Lets the system forget the cached pages of the bytes from `start` on
  // (`length` 0: to the end), as posix_fadvise with POSIX_FADV_DONTNEED
  // (pages not yet on disk are started on their way and kept). A hint: the
  // file's data is unchanged.
  virtual int DropCache(int fd, std::int64_t start, std::int64_t length) = 0;
  // Turns off O_NONBLOCK of an open descriptor.
  virtual int ClearNonBlocking(int fd) = 0;
  // Turns on O_APPEND of an open descriptor.
  virtual int SetAppend(int fd) = 0;
  virtual int StatOpen(int fd, FileStatus* st) = 0;
  // stat(2) when `follow`, lstat(2) otherwise.
  virtual int StatPath(const char* path, bool follow, FileStatus* st) = 0;
  virtual int ChangeOwner(int fd, unsigned uid, unsigned gid) = 0;
  virtual int ChangeMode(int fd, unsigned mode) = 0;
  // A byte-range lock (F_RDLCK, F_WRLCK or F_UNLCK) set without waiting;
  // `open_file` picks open-file-description locks over classic ones.
  virtual int SetLock(int fd, bool open_file, int type, std::int64_t start,
                      std::int64_t length) = 0;
  // Whether a lock of `type` on the bytes would conflict with one held
  // elsewhere (F_GETLK); `*conflict` receives the answer and, when given,
  // `*holder` the process that holds the conflicting lock, -1 when the
  // system does not say (open-file-description locks).
  virtual int TestLock(int fd, bool open_file, int type, std::int64_t start, std::int64_t length,
                       bool* conflict, long* holder) = 0;
  // flock(2) with LOCK_SH, LOCK_EX or LOCK_UN, never waiting.
  virtual int Flock(int fd, int operation) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
  // A rename that fails with EEXIST rather than replace; EINVAL or ENOSYS
  // where the file system cannot promise that.
  virtual int RenameNoReplace(const char* from, const char* to) = 0;
  virtual int Link(const char* from, const char* to) = 0;
  virtual int Unlink(const char* path) = 0;
  virtual int RemoveDirectory(const char* path) = 0;
  // Calls `each` with every entry name of the directory, "." and ".."
  // included.
  virtual int ListDirectory(const char* path, void (*each)(void* context, const char* name),
                            void* context) = 0;
  // The process's file creation mask, unchanged.
  virtual unsigned CreationMask() = 0;
  // The clock and the pause of the layer's waits (for a lock, for a file
  // to grow): a file system in memory, which nothing else writes while the
  // program waits, may let its waits pass at once.
  virtual std::int64_t MonotonicNs() = 0;
  virtual void Pause(std::int64_t nanoseconds) = 0;

 protected:
  // Never deleted through this interface. Not virtual, so the POSIX one has
  // nothing to destroy and still serves the destructors of files that are
  // closed at exit.
  ~System() = default;
};

// The POSIX implementation, installed from the start.
System& PosixSystem();
// The System every call of the layer goes through now.
System& CurrentSystem();
// Makes `system` (null: the POSIX one) the one the layer uses, and returns
// the one used before. Install only while the layer has no file open: a
// descriptor belongs to the System that opened it.
System* InstallSystem(System* system);

}  // namespace files
